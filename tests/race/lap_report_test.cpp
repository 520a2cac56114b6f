// Challenge laps reported to a real race web service on 127.0.0.1.

#include <chrono>
#include <map>

#include "support/circuit_context.h"
#include "online/race_web_service.h"
#include "platform/engine/log.h"
#include "platform/settings/settings.h"
#include "support/test_http_server.h"

namespace torvex {
namespace {

using namespace std::chrono_literals;

// Handed to the service through the settings. The tests look for it in the Authorization header
// and make sure that no captured log line contains it.
constexpr const char* kApiKey = "5f0c2a9e-7d41-4b8a-9e36-1c2d3e4f5a6b";

// Runs laps on the circuit against a local HTTP server. A lap starts a report as a runtime
// routine, and http is polled by the frame loop, so a test must keep running frames for requests
// and answers to move. A routine count of zero means that no report is pending.
class LapReports : public testing::CircuitContext {
protected:
    test::TestHttpServer server;
    HttpClient http;
    Settings settings;
    // Declared after http and settings, which it is built from, and before the scope that points
    // at it. Members are destroyed in reverse, so the scope ends first, then the service, then the
    // client.
    std::unique_ptr<RaceWebService> service;
    std::unique_ptr<ScopedRaceWebService> useService;

    void SetUp() override {
        CircuitContext::SetUp();
        Serve(server.Url("/"));
        http.PollEachFrame(rt);
    }
    // Can be called again in mid-test to switch to another address. The settings path doesn't
    // exist, so the values come from the lookup, which holds its own copy of the map.
    void Serve(const std::string& baseUrl) {
        std::map<std::string, std::string> env = {{"TORVEX_RACEWEB_URL", baseUrl}, {"TORVEX_API_KEY", kApiKey}};
        settings = Settings::Load("/nonexistent/settings.conf", [env](const std::string& name) {
            auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        // The old scope refers to the old service, so it has to end before that service is
        // replaced.
        useService.reset();
        service = std::make_unique<RaceWebService>(http, settings);
        useService = std::make_unique<ScopedRaceWebService>(*service);
    }
    // The space and the ampersand in the names would break the form body if they were not escaped.
    // The last value, 65.5 s, is the best time to beat.
    void LoadChallenge() {
        RaceSetup challenge;
        challenge.type = RaceType::Challenge;
        challenge.laps = kEndlessLaps;
        challenge.challenge = {"Winter Cup", "MonacoGP", "Ana & Bo", "4821", 65.5f};
        Load(challenge);
    }
    // One frame lasting the whole lap makes the time exact: 65.5 s is reported as 65500 ms. Cross
    // Finish once beforehand to start timing; that first crossing sends no report.
    void Lap(float seconds) {
        Enter("S2");
        rt.Frame(seconds);
        Enter("Finish");
    }
    /// Frames until `done` or about 10 s of frames; the runtime never blocks on the network.
    template <class F>
    bool FramesUntil(F done) {
        // The sleep gives the network real time between frames. `done` is evaluated once more
        // after the loop, so it must be repeatable without side effects.
        for (int i = 0; i < 2000 && !done(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(5ms);
        }
        return done();
    }
};

TEST_F(LapReports, EveryChallengeLapIsPostedWithTheKeyAndTheFormInOrder) {
    LoadChallenge();
    LogCapture log;
    Enter("Finish");
    Lap(65.5f);
    Lap(70.25f);  // slower than the best: still reported
    // Requests move only as frames run.
    ASSERT_TRUE(FramesUntil([&] { return rt.routineCount() == 0; }));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/api/challenge");
        EXPECT_EQ(r.Header("Authorization"), kApiKey);
        EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    }
    // Keyed by lap time, since the two posts may reach the server in either order. The size check
    // above keeps form[4] in range, and comparing whole lists also fixes the order of the fields.
    std::map<std::string, test::HeaderList> byTime;
    for (const auto& r : requests) {
        auto form = test::DecodeForm(r.body);
        ASSERT_EQ(form.size(), 5u);
        byTime[form[4].second] = form;
    }
    test::HeaderList expected = {{"challenge_id", "Winter Cup"}, {"track", "MonacoGP"}, {"username", "Ana & Bo"},
                                 {"user_number", "4821"}, {"time", "65500"}};
    EXPECT_EQ(byTime["65500"], expected);
    EXPECT_EQ(byTime.count("70250"), 1u);

    EXPECT_TRUE(log.Contains("Report Time: 65500"));
    EXPECT_TRUE(log.Contains("Report Time: 70250"));
    EXPECT_EQ(car->bestLapText(), "1:5.500");  // the stored best was not beaten
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(kApiKey), std::string::npos) << line;
}

TEST_F(LapReports, TheChallengeBestIsShownFromTheStart) {
    LoadChallenge();
    Enter("Finish");
    Frames(1);
    // The seconds are not padded, so 65.5 s reads 1:5.500. The newlines on both sides require it
    // to be a complete line.
    EXPECT_NE(car->time->text.find("\nBest: 1:5.500\n"), std::string::npos) << car->time->text;
}

// Held answers keep the first report open while the second lap ends. Waiting for the server to see
// the first request guarantees the overlap, and two routines then show that a report doesn't
// replace or wait for an earlier one.
TEST_F(LapReports, TwoLapsInFlightBothArrive) {
    server.SetReply(test::Reply::Held("ok"));
    LoadChallenge();
    Enter("Finish");
    Lap(61.0f);
    ASSERT_TRUE(FramesUntil([&] { return server.requests().size() == 1; }));
    Lap(62.0f);  // the first report is still waiting for its answer
    ASSERT_TRUE(FramesUntil([&] { return server.requests().size() == 2; }));
    EXPECT_EQ(rt.routineCount(), 2u);
    server.ReleaseHeld();
    EXPECT_TRUE(FramesUntil([&] { return rt.routineCount() == 0; }));
}

// A failed report must still end its routine and log one failure, whether the connection fails or
// the answer doesn't come. The short timeout lets the silent case finish well inside the limit of
// FramesUntil.
TEST_F(LapReports, AServiceThatIsDownOrSilentCostsTheRaceNothing) {
    struct Case {
        const char* why;
        bool down;
    } cases[] = {{"down", true}, {"never answers", false}};
    for (const auto& c : cases) {
        test::DownServer down;
        Serve(c.down ? down.Url("/") : server.Url("/"));
        server.SetReply(test::Reply::NeverAnswer());
        http.SetTimeout(300ms);
        LoadChallenge();
        LogCapture log;
        Enter("Finish");
        Lap(61.0f);
        long before = rt.time().frameCount;
        ASSERT_TRUE(FramesUntil([&] { return rt.routineCount() == 0; })) << c.why;
        // Checked for the silent server alone, as a failed connection may end within a few frames.
        // With 5 ms sleeps, a 300 ms wait leaves room for far more than ten.
        if (!c.down) {
            EXPECT_GT(rt.time().frameCount - before, 10) << "frames kept running while it waited";
        }
        int failures = 0;
        for (const auto& line : log.lines()) failures += line.find("failed") != std::string::npos;
        EXPECT_EQ(failures, 1) << c.why;
        for (const auto& line : log.lines()) EXPECT_EQ(line.find(kApiKey), std::string::npos) << line;
    }
}

TEST_F(LapReports, ClosingTheGameWithLapsInFlightLogsEachDroppedOne) {
    LoadChallenge();
    Enter("Finish");
    Lap(61.0f);  // answered before the close
    ASSERT_TRUE(FramesUntil([&] { return rt.routineCount() == 0; }));
    server.SetReply(test::Reply::NeverAnswer());
    // Capture starts after the answered lap, so its report line stays out of the comparison. The
    // server's count does include it, which is why three requests are awaited.
    LogCapture log;
    Lap(62.0f);
    Lap(63.5f);
    ASSERT_TRUE(FramesUntil([&] { return server.requests().size() == 3; }));
    // The scope goes before the service it refers to. The dropped lines have to be written during
    // these two resets, because the log is read straight afterwards.
    useService.reset();  // the game closes: its client goes, in the app's order
    service.reset();
    std::vector<std::string> reported, dropped;
    for (const auto& line : log.lines()) {
        // The prefix is 13 characters long, so the rest is the time. Rebuilt as (MonacoGP, 62000
        // ms), it can be compared with the bracketed end of a dropped line.
        if (line.starts_with("Report Time: ")) reported.push_back("(MonacoGP, " + line.substr(13) + " ms)");
        if (line.starts_with("Lap report dropped")) dropped.push_back(line.substr(line.rfind('(')));
    }
    // Keeps two empty lists from passing as equal.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(dropped, reported) << "each unanswered lap named once";
}

TEST_F(LapReports, NothingIsReportedOutsideAChallenge) {
    Load(2);
    Enter("Finish");
    Lap(61.0f);
    // Gives a report started by mistake the frames it would need to reach the server.
    Frames(30);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace torvex
