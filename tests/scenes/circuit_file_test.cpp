/*
 * Holds the circuit file reader to what it accepts and what it refuses. Text goes to ParseCircuit
 * with a name to blame, and the tests look at the circuit or the error that comes back. The
 * refusals damage a copy of one good fixture and look for that fault in the message, so they prove
 * something only while the fixture itself reads. Its counts matter too: two cases take a single
 * item away and expect the rest to be too few.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "scenes/circuits/circuit_file.h"

namespace torvex::circuits {
namespace {

using nlohmann::json;

// A fixture that cannot be opened gives empty text here rather than a failure, so the fault shows
// up later, where the text is parsed.
std::string FixtureText() {
    std::ifstream in(TORVEX_FIXTURES_DIR "/circuits/tiny.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CircuitFileTest, TheFixtureReads) {
    auto read = ParseCircuit(FixtureText(), "tiny.json");
    ASSERT_TRUE(read) << read.error();
    const CircuitData& c = *read;
    EXPECT_EQ(c.scene, "TinyCircuit");
    EXPECT_TRUE(c.clockwise);
    // Eight is also the least the reader takes: the "too few control points" case erases one and
    // counts on seven being refused, so a fixture with more points would break it.
    EXPECT_EQ(c.controlPoints.size(), 8u);
    EXPECT_EQ(c.pit.side, -1);
    EXPECT_FALSE(c.nodes.empty());
    // Spare speeds would pass here, but the case that erases one speed needs exactly as many
    // speeds as nodes, or enough would be left.
    EXPECT_GE(c.nodeSpeeds.size(), c.nodes.size());
}

TEST(CircuitFileTest, WritingAndReadingBackGivesTheSameCircuit) {
    auto first = ParseCircuit(FixtureText(), "tiny.json");
    ASSERT_TRUE(first);
    auto again = ParseCircuit(CircuitToJson(*first), "again.json");
    ASSERT_TRUE(again) << again.error();
    const CircuitData &a = *first, &b = *again;
    EXPECT_EQ(CircuitToJson(a), CircuitToJson(b));
    // Equal texts alone could hide digits lost in the first writing, since the rounded values
    // would then write out the same again; comparing the numbers themselves catches that.
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(a.nodeSpeeds, b.nodeSpeeds);
}

TEST(CircuitFileTest, AMalformedFileIsRefusedWithOneLineNamingFileAndFault) {
    // The values past 32 bits are chosen to look right once cut: 4294967297 would become format 1,
    // 4294967336 a speed of 40, and -4294967290 the number 6.
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        const char* fault;  // expected in the message
    } cases[] = {
        {"no nodes", [](json& j) { j["nodes"] = json::array(); }, "no nodes"},
        {"fewer speeds than nodes", [](json& j) { j["node_speeds"].erase(j["node_speeds"].begin()); }, "fewer node speeds"},
        {"a gate missing", [](json& j) { j["gates_m"].erase("S2"); }, "'gates_m.S2'"},
        {"gates out of order", [](json& j) { std::swap(j["gates_m"]["S1"], j["gates_m"]["S2"]); }, "order"},
        {"a gate off the lap", [](json& j) { j["gates_m"]["S1"] = 1e6; }, "outside the lap"},
        {"a speed not whole m/s", [](json& j) { j["node_speeds"][0] = 12.5; }, "whole m/s"},
        {"a node off the road", [](json& j) { j["nodes"][3][1] = 7.0; }, "node 3 lies off the road"},
        {"a node not a pair", [](json& j) { j["nodes"][2] = json::array({1.0}); }, "node 2"},
        {"too few control points", [](json& j) { j["control_points"].erase(j["control_points"].begin()); }, "at least 8"},
        {"repeated control point", [](json& j) { j["control_points"][1] = j["control_points"][0]; }, "coincide"},
        {"a non-number in a point", [](json& j) { j["control_points"][4][0] = "east"; }, "control point 4"},
        {"no road widths", [](json& j) { j.erase("road"); }, "'road'"},
        {"negative width", [](json& j) { j["road"]["width_m"] = -10; }, "'road.width_m'"},
        {"pit on no side", [](json& j) { j["pit"]["side"] = "middle"; }, "'pit.side'"},
        {"box outside the lane", [](json& j) { j["pit"]["box_m"] = j["pit"]["entry_m"].get<double>() - 20; }, "pit box"},
        {"unknown format", [](json& j) { j["format"] = 2; }, "'format'"},
        {"no direction", [](json& j) { j["direction"] = "widdershins"; }, "'direction'"},
        // Nothing read the direction: points against it loaded, and the race ran backwards.
        {"points run against the direction",
         [](json& j) {
             // The points stay where they are and only their order turns round, while 'direction'
             // still says clockwise.
             auto& p = j["control_points"];
             std::reverse(p.begin(), p.end());
         },
         "the control points run anticlockwise, but 'direction' says clockwise"},
        {"the direction against the points", [](json& j) { j["direction"] = "anticlockwise"; },
         "the control points run clockwise, but 'direction' says anticlockwise"},
        {"not an object", [](json& j) { j = json::array({1, 2}); }, "not a JSON object"},
        // Absurd but finite numbers once aborted the game or ran it out of memory as the road was
        // built; integers were cut to 32 bits, so 4294967302 loaded as circuit 6.
        {"a road 1e20 m wide", [](json& j) { j["road"]["width_m"] = 1e20; }, "'road.width_m' must be from"},
        {"a road 1e6 m wide", [](json& j) { j["road"]["width_m"] = 1e6; }, "'road.width_m' must be from"},
        {"kerbs 1e6 m wide", [](json& j) { j["road"]["kerb_m"] = 1e6; }, "'road.kerb_m'"},
        {"run-off 1e9 m wide", [](json& j) { j["road"]["runoff_m"] = 1e9; }, "'road.runoff_m'"},
        {"a pit lane 1e7 m wide", [](json& j) { j["pit"]["width_m"] = 1e7; }, "'pit.width_m'"},
        {"a point 1e39 m high", [](json& j) { j["control_points"][2][1] = 1e39; }, "control point 2 lies outside"},
        {"a point at x = 1e7", [](json& j) { j["control_points"][5][0] = 1e7; }, "control point 5 lies outside"},
        {"points far apart", [](json& j) { j["control_points"][3][2] = 2900.0; }, "more than 500 m apart"},
        {"a spline of repeated points",
         [](json& j) {
             // Even points sit at z = 0 and odd ones at z = 100, so no two neighbours coincide,
             // not even the eighth and the first, and none are over 500 m apart. Only the check on
             // the curve itself can refuse this one.
             for (size_t i = 0; i < j["control_points"].size(); ++i)
                 j["control_points"][i] = i % 2 ? json::array({0.0, 0.0, 100.0}) : json::array({0.0, 0.0, 0.0});
         },
         "turns back on itself"},
        {"a number past 32 bits", [](json& j) { j["number"] = 4294967302ull; }, "'number'"},
        {"a negative number past 32 bits", [](json& j) { j["number"] = -4294967290ll; }, "'number'"},
        {"a format past 32 bits", [](json& j) { j["format"] = 4294967297ull; }, "'format'"},
        {"a speed past 32 bits", [](json& j) { j["node_speeds"][1] = 4294967336ull; }, "'node_speeds'"},
        {"a speed of 0", [](json& j) { j["node_speeds"][1] = 0; }, "'node_speeds'"},
    };
    const json good = json::parse(FixtureText());
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one fault cannot be what refuses the next.
        json j = good;
        c.spoil(j);
        auto read = ParseCircuit(j.dump(), "bad.json");
        ASSERT_FALSE(read) << c.what;
        const std::string& error = read.error();
        // rfind from position 0 can match only at the very start, so this tests the prefix.
        EXPECT_EQ(error.rfind("circuit file bad.json: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
}

// A key written twice was taken, the last one winning: a file that says two things is refused.
TEST(CircuitFileTest, AKeyTwiceInOneObjectIsRefused) {
    const std::string good = FixtureText();
    struct Case {
        const char* what;
        // The repeat is spliced in as text because a json object holds a key only once.
        std::string from, to;
        const char* key;
    } cases[] = {
        {"at the top", "{", "{\"number\": 7, ", "number"},
        {"inside the road", "\"road\": {", "\"road\": {\"width_m\": 30, ", "width_m"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        // Replaces the first match only, which for "{" is the file's outermost brace. The fixture
        // must spell "road": { with exactly this spacing, or find returns npos and replace throws.
        text.replace(text.find(c.from), c.from.size(), c.to);
        auto read = ParseCircuit(text, "twice.json");
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error(), "circuit file twice.json: the key '" + std::string(c.key) + "' appears twice in one object")
            << c.what;
    }
    // The same name in two different objects is no repeat.
    EXPECT_TRUE(ParseCircuit(good, "tiny.json"));
}

TEST(CircuitFileTest, UnreadableOrBrokenTextIsRefusedToo) {
    auto cut = ParseCircuit("{\"format\": 1,", "cut.json");
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), "circuit file cut.json: not valid JSON");
    // No separate name is passed here, so the message carries the path as given.
    auto missing = LoadCircuitFile("/nonexistent/circuit.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "circuit file /nonexistent/circuit.json: cannot be read");
}

}  // namespace
}  // namespace torvex::circuits
