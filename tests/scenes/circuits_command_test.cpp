/*
 * Calls the circuits command in-process, with string streams for its output, and checks the exit
 * status and text for good data, missing files, spoiled files and an unknown word. The status is 0
 * when every circuit passes, 1 when rows fail and 2 when the arguments are refused. The failure
 * tests steer the command through the TORVEX_DATA_ROOT environment variable, which the whole
 * process shares, so it is set just before the call and unset straight after.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
    // Stops here on failure, since parsing text that is not JSON would throw and hide the
    // command's own message.
    ASSERT_EQ(r.status, 0) << r.out;
    auto rows = nlohmann::json::parse(r.out);
    ASSERT_EQ(rows.size(), 29u);
    const std::vector<std::string> keys = {"number", "scene", "length_m", "nodes", "min_radius_m", "road_width_m",
                                           "gates", "drs_length_m", "pit_lane_ok", "nodes_on_road",
                                           "nodes_reachable", "max_miss_m", "ok"};
    for (size_t i = 0; i < rows.size(); ++i) {
        // Equal sizes plus every key present means exactly these keys, so a field added to the
        // output must be added to the list too.
        EXPECT_EQ(rows[i].size(), keys.size());
        for (const auto& k : keys) EXPECT_TRUE(rows[i].contains(k)) << k;
        // Rows come in circuit order counted from 1, so index 26 below is circuit 27.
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
    // Cleaned up before the checks, which need only the captured text.
    std::filesystem::remove_all(empty);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("6 Monaco: circuit file " + empty.string() + "/circuits/06-Monaco.json: cannot be read"),
              std::string::npos)
        << r.out;
}

// Each of these once aborted the check (exit 134), ran it for minutes past 4 GB, or let the
// file pass as another circuit; now each is its row's one line naming the file and the fault.
TEST(CircuitsCommandTest, AbsurdNumbersInAFileFailItsRowWithOneLine) {
    const auto root = std::filesystem::temp_directory_path() / ("absurd-circuits-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "circuits");
    // Each case edits the parsed file in place and names a piece of the expected message. Monaco's
    // 4294967302 is 2^32 + 6: cut to 32 bits it would read as 6, Monaco's real number, so the
    // range has to be checked before narrowing.
    struct Case {
        const char* file;  // under data/circuits/
        std::function<void(nlohmann::json&)> spoil;
        const char* fault;
    } cases[] = {
        {"01-Australia.json", [](nlohmann::json& j) { j["road"]["width_m"] = 1e20; }, "'road.width_m' must be"},
        {"02-Barhein.json", [](nlohmann::json& j) { j["road"]["width_m"] = 1e6; }, "'road.width_m' must be"},
        {"03-China.json", [](nlohmann::json& j) { j["control_points"][0][1] = 1e39; }, "control point 0 lies outside"},
        {"04-Baku.json",
         [](nlohmann::json& j) {
             // Points alternate between z = 0 and z = 50, so each step runs straight back over the
             // one before.
             for (size_t i = 0; i < j["control_points"].size(); ++i)
                 j["control_points"][i] = {0.0, 0.0, i % 2 ? 50.0 : 0.0};
         },
         "turns back on itself"},
        {"05-España.json", [](nlohmann::json& j) { j["control_points"][3][0] = 1e7; }, "control point 3 lies outside"},
        {"06-Monaco.json", [](nlohmann::json& j) { j["number"] = 4294967302ull; }, "'number'"},
    };
    for (const Case& c : cases) {
        std::ifstream in(std::string(TORVEX_SOURCE_DATA_DIR) + "/circuits/" + c.file);
        nlohmann::json j = nlohmann::json::parse(in);
        c.spoil(j);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the command reads it.
        std::ofstream(root / "circuits" / c.file) << j.dump();
    }
    ::setenv("TORVEX_DATA_ROOT", root.c_str(), 1);
    Outcome r = RunCommand({});
    ::unsetenv("TORVEX_DATA_ROOT");
    std::filesystem::remove_all(root);
    // The directory holds only these six files, so the status alone proves little; the search for
    // each row's message below is the real check.
    EXPECT_EQ(r.status, 1);
    for (const Case& c : cases) {
        const std::string file = (root / "circuits" / c.file).string();
        const size_t at = r.out.find(": circuit file " + file + ": ");
        ASSERT_NE(at, std::string::npos) << c.file << "\n" << r.out;
        const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        EXPECT_NE(line.find(c.fault), std::string::npos) << line;
    }
}

TEST(CircuitsCommandTest, UnknownWordsAreRefused) {
    Outcome r = RunCommand({"--fast"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--fast"), std::string::npos);
}

}  // namespace
}  // namespace torvex::sim
