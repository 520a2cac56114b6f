// The game against the real service, on SQLite and on PostgreSQL: torvex-sim ui goes to the
// challenge screen, which shows what the service holds, joins it with a typed name, the bot
// drives, and the laps the game reports move the record that the screen and the results page
// then show.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/sim/ui_command.h"
#include "core/circuit_catalogue.h"
#include "raceweb/lap_lengths.h"
#include "services/raceweb/program_fixture.h"
#include "services/raceweb/test_client.h"

namespace torvex::test {
namespace {

using raceweb::Fetch;
using raceweb::HttpReply;

using GameAgainstTheService = RacewebProgram;

/// `torvex-sim ui --json STEPS...`: its JSON, or a failure naming what it printed.
nlohmann::json Ui(const std::vector<std::string>& steps) {
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), steps.begin(), steps.end());
    std::ostringstream out, err;
    const int status = sim::UiCommand(args, out, err);
    EXPECT_EQ(status, 0) << err.str();
    nlohmann::json json = nlohmann::json::parse(out.str(), nullptr, false);
    return json.is_object() ? json : nlohmann::json::object();
}

bool Shows(const nlohmann::json& snapshot, const std::string& text) {
    for (const auto& t : snapshot.value("texts", nlohmann::json::array()))
        if (t.is_string() && t.get<std::string>() == text) return true;
    return false;
}

TEST_P(GameAgainstTheService, ChallengeFetchedJoinedAndItsRecordMovedByTheGamesLaps) {
    const std::string key = AddKey("game");
    ASSERT_EQ(key.size(), 36u) << key;
    ASSERT_EQ(Run({"challenge", "set", "--id", "Game night", "--track", "MonacoGP"}).status, 0);
    Serve();
    ASSERT_FALSE(address_.empty()) << Served().err;
    ::setenv("TORVEX_RACEWEB_URL", Url("/").c_str(), 1);
    ::setenv("TORVEX_API_KEY", key.c_str(), 1);
    ::setenv("TORVEX_CHALLENGE_RESULTS_URL", Url("/results").c_str(), 1);

    const std::vector<std::string> toChallenge = {"wait:2.1", "press:Play", "press:Multiplayer", "press:ChallengeMode",
                                                  "expect:Challenge"};
    nlohmann::json before = Ui(toChallenge);
    EXPECT_TRUE(Shows(before, "Name: Game night")) << before["texts"];
    EXPECT_TRUE(Shows(before, "Track: MonacoGP")) << before["texts"];
    EXPECT_TRUE(Shows(before, "0:0.000")) << "no lap yet: " << before["texts"];

    std::vector<std::string> drive = toChallenge;
    const std::string monaco(CircuitCatalogue::ByChallengeTrack("MonacoGP")->scene);
    drive.insert(drive.end(), {"type:username=Ana", "press:Join", "expect:" + monaco, "race"});
    nlohmann::json raced = Ui(drive);
    const std::string number = raced["prefs"].value("CHALLENGE_USER_ID", "");
    ASSERT_EQ(number.size(), 4u) << raced["prefs"];

    HttpReply data = Fetch("GET", Url("/api/challenge/data"), "", {"Authorization: " + key});
    ASSERT_EQ(data.status, 200) << data.body << data.error;
    nlohmann::json record = nlohmann::json::parse(data.body);
    EXPECT_EQ(record.value("username", ""), "Ana") << record;
    EXPECT_EQ(record.value("user_number", ""), number) << record;
    const long long best = std::atoll(record.value("time", "0").c_str());
    EXPECT_GE(best, *raceweb::MinLapMs("MonacoGP")) << record;
    EXPECT_LT(best, 5 * 60 * 1000) << "a lap of Monaco by the bot: " << record;

    // Back on the challenge screen, the record is the game's own lap.
    nlohmann::json after = Ui(toChallenge);
    EXPECT_TRUE(Shows(after, "Ana - " + number)) << after["texts"];
    char shown[32];
    std::snprintf(shown, sizeof shown, "%lld:%.3f", best / 60000, static_cast<double>(best % 60000) / 1000.0);
    EXPECT_TRUE(Shows(after, shown)) << shown << " in " << after["texts"];

    HttpReply page = Fetch("GET", Url("/results"));
    EXPECT_EQ(page.status, 200) << page.error;
    EXPECT_NE(page.body.find("<td>Ana</td><td>" + number + "</td>"), std::string::npos) << page.body;

    for (const char* name : {"TORVEX_RACEWEB_URL", "TORVEX_API_KEY", "TORVEX_CHALLENGE_RESULTS_URL"}) ::unsetenv(name);
}

INSTANTIATE_TEST_SUITE_P(Stores, GameAgainstTheService, BothStores(),
                         [](const testing::TestParamInfo<std::string>& store) { return store.param; });

}  // namespace
}  // namespace torvex::test
