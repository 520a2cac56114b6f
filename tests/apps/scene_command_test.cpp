/*
 * Runs the scene command inside the test process and checks its exit status, output and error
 * text. The cases cover the scene list, a repeatable run, the choice of store and refused
 * arguments. Scene passes its words on unchanged, so a test that wants a particular store has to
 * name it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "apps/sim/scene_command.h"
#include "platform/prefs/temp_dir.h"

namespace torvex::sim {
namespace {

struct Outcome {
    int status;
    std::string out, err;
};

Outcome Scene(std::vector<std::string> args) {
    std::ostringstream out, err;
    int status = SceneCommand(args, out, err);
    return {status, out.str(), err.str()};
}

class SceneCommandTest : public ::testing::Test {
protected:
    // Named by process id alone, so the tests of one process share this path and TearDown clears
    // it between them.
    std::string prefs = (std::filesystem::temp_directory_path() /
                         ("scene-cmd-" + std::to_string(::getpid()) + ".db")).string();
    void TearDown() override { std::filesystem::remove(prefs); }
};

TEST_F(SceneCommandTest, ListNamesTheFixtureOneALine) {
    Outcome r = Scene({"--list"});
    EXPECT_EQ(r.status, 0);
    // The newline in the searched text makes sure the name ends its line.
    EXPECT_NE(r.out.find("TestFixture\n"), std::string::npos);
    EXPECT_TRUE(r.err.empty());
}

TEST_F(SceneCommandTest, RunsTheSceneForTheFramesAskedAndRepeatsForTheSameSeed) {
    Outcome a = Scene({"TestFixture", "--frames", "120", "--seed", "5", "--prefs", prefs});
    // The second run gets the store file the first one used, so the match below also needs that
    // first run to leave nothing in it that changes the output.
    Outcome b = Scene({"TestFixture", "--frames", "120", "--seed", "5", "--prefs", prefs});
    ASSERT_EQ(a.status, 0) << a.err;
    // One physics step per frame: 120 frames give 120 steps.
    EXPECT_NE(a.out.find("TestFixture: 120 frames, 120 physics steps"), std::string::npos) << a.out;
    EXPECT_EQ(a.out, b.out);
}

TEST_F(SceneCommandTest, WithoutPrefsTheSceneRunsOnAThrowawayStore) {
    test::TempDir home;
    test::ScopedEnv data("TORVEX_DATA_DIR", home.File("data"));
    Outcome r = Scene({"TestCircuit", "--frames", "10"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The player's store is not even created, let alone written.
    EXPECT_FALSE(std::filesystem::exists(home.File("data/prefs.db")));
}

TEST_F(SceneCommandTest, ANamedStoreThatCannotBeUsedIsAnError) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("folder.db"));
    // An empty name counts as a named store that cannot be used; it is not the same as leaving
    // --prefs out.
    for (const std::string& store : {dir.File("folder.db"), std::string()}) {
        Outcome r = Scene({"TestFixture", "--frames", "1", "--prefs", store});
        EXPECT_EQ(r.status, 2) << store;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(SceneCommandTest, BadArgumentsGiveOneLineAndStatusTwo) {
    // Each of these is refused before the scene prints anything: the reason goes to the error
    // stream in one line and the output stays empty.
    const std::vector<std::vector<std::string>> cases = {
        {},                                     // no scene
        {"NoSuchScene"},                        // unknown scene
        {"testfixture"},                        // names are case-sensitive
        {"TestFixture", "--frames"},            // option without its value
        {"TestFixture", "--frames", "ten"},     // not a number
        {"TestFixture", "--frames", "-3"},      // out of range
        {"TestFixture", "--speed", "2"},        // unknown option
        {"TestFixture", "Extra"},               // two scene names
        {"--list", "TestFixture"},              // list takes no name
    };
    for (const auto& c : cases) {
        Outcome r = Scene(c);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace torvex::sim
