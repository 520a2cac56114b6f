#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/sim/circuits_command.h"

namespace torvex::sim {
namespace {

struct Outcome {
    int status;
    std::string out, err;
};

Outcome RunCommand(std::vector<std::string> args) {
    std::ostringstream out, err;
    int status = CircuitsCommand(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(CircuitsCommandTest, JsonHasOneObjectPerCircuitWithItsChecks) {
    Outcome r = RunCommand({"--json"});
    ASSERT_EQ(r.status, 0) << r.out;
    auto rows = nlohmann::json::parse(r.out);
    ASSERT_EQ(rows.size(), 29u);
    const std::vector<std::string> keys = {"number", "scene", "length_m", "nodes", "min_radius_m", "road_width_m",
                                           "gates", "drs_length_m", "pit_lane_ok", "nodes_on_road",
                                           "nodes_reachable", "max_miss_m", "ok"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].size(), keys.size());
        for (const auto& k : keys) EXPECT_TRUE(rows[i].contains(k)) << k;
        EXPECT_EQ(rows[i]["number"], static_cast<int>(i) + 1);
        EXPECT_LT(rows[i]["max_miss_m"].get<double>(), 6.0);
    }
    EXPECT_EQ(rows[26]["scene"], "Saudi");
    EXPECT_EQ(rows[26]["nodes"], 104);
    EXPECT_EQ(rows[27]["nodes"], 67);
    EXPECT_EQ(rows[28]["nodes"], 85);
}

TEST(CircuitsCommandTest, MissingFilesFailEveryRowWithoutCrashing) {
    const auto empty = std::filesystem::temp_directory_path() / ("no-circuits-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    ::setenv("TORVEX_DATA_ROOT", empty.c_str(), 1);
    Outcome r = RunCommand({});
    ::unsetenv("TORVEX_DATA_ROOT");
    std::filesystem::remove_all(empty);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("6 Monaco: circuit file " + empty.string() + "/circuits/06-Monaco.json: cannot be read"),
              std::string::npos)
        << r.out;
}

TEST(CircuitsCommandTest, UnknownWordsAreRefused) {
    Outcome r = RunCommand({"--fast"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--fast"), std::string::npos);
}

}  // namespace
}  // namespace torvex::sim
