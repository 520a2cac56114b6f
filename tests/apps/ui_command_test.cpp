/*
 * Plays scripted journeys through the game's menus by passing steps such as wait, press, type and
 * expect to UiCommand, then checks the status and the report or error line. Steps run in order
 * from the splash screen, and every call to Ui starts a new journey, so a longer one repeats the
 * earlier steps. Status 3 stands for a step that could not be done during the run, and status 2
 * for arguments or settings refused at the start. Tests that go online use a fake web service,
 * named through a settings file or the environment, and inspect the requests it received.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/sim/ui_command.h"
#include "core/circuit_catalogue.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/temp_dir.h"
#include "support/fake_race_web.h"

namespace torvex::sim {
namespace {

struct Outcome {
    int status;
    std::string out, err;
};

// Adds nothing to the arguments, unlike the race tests' helper: a test that needs a particular
// store or settings file has to name it.
Outcome Ui(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = UiCommand(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(UiCommand, AJourneyReportsWhereItEndedAsJson) {
    // The first wait lets the splash give way to the main menu; a press made at once is refused,
    // as a later test shows.
    Outcome r = Ui({"--json", "wait:2.1", "press:Play", "press:Race", "expect:SelectCar"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["scenes"], (nlohmann::json{"Splash", "MainMenu", "MenuRaces", "SelectCar"}));
    EXPECT_EQ(j["scene"], "SelectCar");
    const auto buttons = j["buttons"].get<std::vector<std::string>>();
    // Looks for each name separately, so other buttons may be present and their order does not
    // matter.
    for (const char* h : {"NextCar", "BackCar", "selectYearEvent", "Next", "Back", "GetCoins", "GetGift"})
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), h), buttons.end()) << h;
    EXPECT_EQ(std::find(buttons.begin(), buttons.end(), "Buy"), buttons.end()) << "car 1 is owned";
    const auto texts = j["texts"].get<std::vector<std::string>>();
    // Must be fatal, because the next check takes the first two elements through begin() + 2.
    ASSERT_GE(texts.size(), 2u);
    // Top to bottom: the balance in the top corner, then the title below it.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 2), (std::vector<std::string>{"0", "Garage"}));
    // Nothing on the command line sets this; it comes from pressing Race in the menu.
    EXPECT_EQ(j["prefs"]["TipoCarrera"], 1);
}

// A store written by an older build or another tool may hold any bytes in a text; the report
// still comes out, in both forms, with U+FFFD where the bytes were not UTF-8.
TEST(UiCommand, AStoredTextThatIsNotUtf8IsReportedWithReplacementCharacters) {
    test::TempDir dir;
    const std::string path = dir.File("prefs.db");
    // Neither byte can occur in UTF-8, so each becomes its own replacement character and two are
    // expected after "An".
    test::OpenStore(path).SetString("CHALLENGE_USERNAME", "An\xff\xfe");
    Outcome r = Ui({"--prefs", path, "--json", "wait:0.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["prefs"]["CHALLENGE_USERNAME"], "An\uFFFD\uFFFD");
    // The same store again without --json, since the plain report has to cope with those bytes as
    // well.
    Outcome plain = Ui({"--prefs", path, "wait:0.5"});
    EXPECT_EQ(plain.status, 0) << plain.err;
}

TEST(UiCommand, AStepThatCannotBeDoneStopsTheRunAndSaysWhatWasPossible) {
    // The last step in each case is the one that fails, which lets the loop work out the step
    // number from the length of the list.
    struct Case {
        std::vector<std::string> steps;
        const char* says;
    } cases[] = {
        {{"press:Play"}, "no button 'Play' to press; there are: none"},  // still the splash
        {{"wait:2.1", "press:Buy"}, "there are: Play, Options, Quit"},
        {{"wait:2.1", "race"}, "no race here"},
        {{"expect:MainMenu"}, "the active scene is Splash"},
    };
    for (const auto& c : cases) {
        Outcome r = Ui(c.steps);
        // Tells a step that failed during the run from malformed arguments, which give 2.
        EXPECT_EQ(r.status, 3) << c.says;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Steps count from 1: for wait:2.1 followed by press:Buy the message must contain "step
        // 2".
        EXPECT_NE(r.err.find("step " + std::to_string(c.steps.size())), std::string::npos) << r.err;
    }
}

TEST(UiCommand, TheHouseAdvertShowsOnlyWhenAskedForAndTakesTheScreenUntilClosed) {
    // The same journey is run without and with --ads, so the advert is the only difference between
    // success and refusal.
    Outcome plain = Ui({"wait:2.5", "press:Play"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    Outcome blocked = Ui({"--ads", "wait:2.5", "press:Play"});
    EXPECT_EQ(blocked.status, 3);
    EXPECT_NE(blocked.err.find("there are: CloseAdvert"), std::string::npos) << blocked.err;
    // Once the advert is closed, the press that was refused above works and the journey goes on.
    Outcome closed = Ui({"--ads", "--json", "wait:2.5", "press:CloseAdvert", "press:Play", "expect:MenuRaces"});
    EXPECT_EQ(closed.status, 0) << closed.err;
}

/// A settings file naming `service`, for --settings.
std::string SettingsFileFor(const test::FakeRaceWeb& service, const std::string& more = "") {
    // Its own name: other tests, here or in another build's run, write theirs at the same time.
    const std::string path = ::testing::TempDir() + "/ui_command_settings_" + std::to_string(::getpid()) + ".conf";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(path) << service.SettingsFileText() << more;
    return path;
}

/// A UDP port free at the moment of asking (the system's choice).
uint16_t FreeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    // The port stays zero from the initializer, which asks the system to choose one at bind;
    // getsockname then reads the choice back into the same structure.
    a.sin_family = AF_INET;
    socklen_t size = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        ADD_FAILURE() << "no UDP port";
    // Closing releases the port for the command to use, but nothing reserves it in the meantime.
    if (fd >= 0) ::close(fd);
    // The socket structure holds the port in network byte order, so it has to be converted before
    // it is written out as a number.
    return ntohs(a.sin_port);
}

TEST(UiCommand, AnOnlineRaceIsHostedFromTheLobbyAndRegisteredWithTheService) {
    test::FakeRaceWeb service;
    // The reply ends in a newline, yet the address registered below must not contain it.
    service.SetReply("/ip", test::Reply::With(200, "203.0.113.5\n"));
    const std::string settings = SettingsFileFor(service, "ip_echo_url = " + service.BaseUrl() +
                                                              "ip\nmultiplayer_port = " + std::to_string(FreeUdpPort()) +
                                                              "\n");
    // The space and the apostrophe in the room name check that typed text survives form encoding;
    // the decoded request must give back exactly "Ana's room". The final wait leaves time for
    // hosting, registering and joining.
    std::vector<std::string> steps = {"--settings", settings, "--json", "wait:2.1", "press:Play", "press:Multiplayer",
                                      "expect:MenuMulti", "press:RaceMulti", "expect:TestOnline",
                                      "type:nameServerInput=Ana's room", "press:Host", "wait:1"};
    Outcome hosted = Ui(steps);
    ASSERT_EQ(hosted.status, 0) << hosted.err;
    auto j = nlohmann::json::parse(hosted.out);
    EXPECT_EQ(j["scene"], "1-ARG_Online") << "joined, the game goes on in the online race";
    const auto buttons = j["buttons"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Disconnect"), buttons.end()) << j["buttons"];
    const auto texts = j["texts"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Players: 1"), texts.end()) << j["texts"];
    // Read before the second journey below, which hosts again and could add another registration.
    auto registered = service.RequestsTo("/api/server");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(test::DecodeForm(registered[0].body),
              (test::HeaderList{{"ip", "203.0.113.5"}, {"name", "Ana's room"}, {"owner", "unknow"}, {"track", "ARG"}}));

    // Replays the whole journey with two more steps, hosting again on the same port from the same
    // settings file, and must end up back in the multiplayer menu.
    steps.insert(steps.end(), {"press:Disconnect", "expect:MenuMulti"});
    Outcome left = Ui(steps);
    ASSERT_EQ(left.status, 0) << left.err;
}

TEST(UiCommand, AChallengeIsJoinedByTypingANameAgainstTheServiceTheSettingsName) {
    test::FakeRaceWeb service;
    const std::string settings = SettingsFileFor(service);
    // Kept as a common prefix: the first run stops at the challenge screen to inspect it, and the
    // second repeats these steps and goes on to race.
    const std::vector<std::string> toChallenge = {"--settings", settings, "--json", "wait:2.1", "press:Play",
                                                  "press:Multiplayer", "expect:MenuMulti", "press:ChallengeMode",
                                                  "type:username=Ana Bo"};
    Outcome there = Ui(toChallenge);
    ASSERT_EQ(there.status, 0) << there.err;
    auto j = nlohmann::json::parse(there.out);
    EXPECT_EQ(j["scene"], "Challenge");
    EXPECT_EQ(j["inputs"], (nlohmann::json{{"username", "Ana Bo"}}));
    const auto texts = j["texts"].get<std::vector<std::string>>();
    for (const char* shown : {"Name: Winter Cup", "Track: MonacoGP", "1:5.500", "Ana - 4821", "Ana Bo"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << shown;
    // The loading text must be gone, which shows that the reply had arrived and replaced it.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Loading the challenge…"), texts.end());
    // Collected before the second run, so the count of one belongs to the first visit alone.
    auto asked = service.RequestsTo("/api/challenge/data");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Header("Authorization"), test::kFakeApiKey);

    std::vector<std::string> join = toChallenge;
    // Takes the scene name from the catalogue, as the service's name for a track need not be the
    // scene's.
    const std::string monaco(CircuitCatalogue::ByChallengeTrack("MonacoGP")->scene);
    join.insert(join.end(), {"press:Join", "expect:" + monaco, "race"});  // endless: the bot's longest drive
    Outcome joined = Ui(join);
    ASSERT_EQ(joined.status, 0) << joined.err;
    auto k = nlohmann::json::parse(joined.out);
    EXPECT_EQ(k["prefs"]["TipoCarrera"], 6);
    EXPECT_EQ(k["prefs"]["CHALLENGE_USERNAME"], "Ana Bo");
    EXPECT_EQ(k["prefs"]["CHALLENGE_TRACK"], "MonacoGP");
    EXPECT_EQ(k["prefs"]["CHALLENGE_ID"], "Winter Cup");
    // Every lap the bot drove went to the service as the player's.
    auto laps = service.RequestsTo("/api/challenge");
    // At least two, so that the loop below compares more than a single lap.
    ASSERT_GE(laps.size(), 2u);
    for (const auto& lap : laps) {
        EXPECT_EQ(lap.Header("Authorization"), test::kFakeApiKey);
        auto form = test::DecodeForm(lap.body);
        // The fields are read by position below, so their number is checked first and a change in
        // their order fails the test.
        ASSERT_EQ(form.size(), 5u);
        EXPECT_EQ(form[0], (std::pair<std::string, std::string>{"challenge_id", "Winter Cup"}));
        EXPECT_EQ(form[2], (std::pair<std::string, std::string>{"username", "Ana Bo"}));
        // The id is not known in advance, so it is compared with the one the run saved in the
        // store.
        EXPECT_EQ(form[3].second, k["prefs"]["CHALLENGE_USER_ID"].get<std::string>());
    }
}

TEST(UiCommand, TheEnvironmentNamesTheServiceOverTheSettingsFile) {
    test::FakeRaceWeb service;
    // The file names this server and the environment names the working one, so the challenge can
    // appear only if the environment wins.
    test::DownServer down;
    const std::string path = ::testing::TempDir() + "/ui_command_down_" + std::to_string(::getpid()) + ".conf";
    std::ofstream(path) << "raceweb_url = " << down.Url("/") << "\napi_key = " << test::kFakeApiKey << "\n";
    ::setenv("TORVEX_RACEWEB_URL", service.BaseUrl().c_str(), 1);
    Outcome r = Ui({"--settings", path, "--json", "wait:2.1", "press:Play", "press:Multiplayer", "press:ChallengeMode",
                    "expect:Challenge"});
    ::unsetenv("TORVEX_RACEWEB_URL");
    // Checked after the variable has been unset, because a fatal failure returns at once and would
    // leave it set for later tests.
    ASSERT_EQ(r.status, 0) << r.err;
    const auto texts = nlohmann::json::parse(r.out)["texts"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Name: Winter Cup"), texts.end());
    auto asked = service.RequestsTo("/api/challenge/data");
    ASSERT_EQ(asked.size(), 1u);
    // The address came from the environment and the key from the file, so one overridden setting
    // must not discard the rest of the file.
    EXPECT_EQ(asked[0].Header("Authorization"), test::kFakeApiKey) << "the key from the file";
}

TEST(UiCommand, TypingWhereThereIsNoSuchInputStopsTheRunAndNamesTheInputsThere) {
    test::FakeRaceWeb service;
    const std::string settings = SettingsFileFor(service);
    struct Case {
        std::vector<std::string> steps;
        const char* says;
    } cases[] = {
        {{"wait:2.1", "type:username=Ana"}, "no text input 'username' to type in; there are: none"},
        {{"wait:2.1", "press:Play", "press:Multiplayer", "press:ChallengeMode", "type:nickname=Ana"},
         "no text input 'nickname' to type in; there are: username"},
    };
    for (const auto& c : cases) {
        // The settings option comes before the steps but is not counted as one: in the first case
        // type:username=Ana is the fourth argument and must still be reported as step 2.
        std::vector<std::string> args = {"--settings", settings};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        Outcome r = Ui(args);
        EXPECT_EQ(r.status, 3) << c.says;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Expects the failing step's own text in brackets after its number, as in "step 2
        // (type:username=Ana)".
        EXPECT_NE(r.err.find("step " + std::to_string(c.steps.size()) + " (" + c.steps.back() + ")"), std::string::npos)
            << r.err;
    }
}

// A pipe named as the settings file once hung the run: opening it waited for a writer.
TEST(UiCommand, ASettingsFileThatIsNoRegularFileIsRefusedWithoutOpeningIt) {
    test::TempDir dir;
    const std::string pipe = dir.File("settings.fifo");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A path that exists but is the wrong kind and a path that does not exist must get different
    // messages.
    struct Case {
        const char* what;
        std::string path;
        const char* says;
    } cases[] = {
        {"a pipe", pipe, "is not a regular file"},
        {"a folder", dir.path().string(), "is not a regular file"},
        {"nothing there", dir.File("missing.conf"), "no settings file"},
    };
    for (const Case& c : cases) {
        // The step itself is valid, so a refusal can only be due to the settings path.
        Outcome r = Ui({"--settings", c.path, "wait:0.1"});
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
    }
}

TEST(UiCommand, MalformedStepsAreRefusedBeforeAnythingRuns) {
    // The first element spells out its type because a range-for cannot deduce one from nested
    // braces alone. The list covers missing values, a time that is no number, a negative one, an
    // unknown step, typing with no "=" or no input name, and a settings file that does not exist.
    for (std::vector<std::string> args : {std::vector<std::string>{"press:"}, {"wait:soon"}, {"wait:-1"}, {"jump"},
                                          {"--seed"}, {"--prefs", ""}, {"type:username"}, {"type:=Ana"},
                                          {"--settings", "/nonexistent/settings.conf", "wait:1"}}) {
        Outcome r = Ui(args);
        // Status 2, not 3: the refusal must come from reading the arguments, before any step is
        // tried.
        EXPECT_EQ(r.status, 2) << args.front();
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace torvex::sim
