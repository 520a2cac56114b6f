// Replays sent for challenge laps, over HTTP on 127.0.0.1: queued off the request threads and
// refused at once when the queue or the caller's allowance is used up, their verdicts shown,
// the record counting only verified laps when the operator asks, and its replay downloaded.
// The checks here are the test's own, held at a gate; lap_check_test.cpp runs the real one.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>

#include "platform/engine/base64.h"
#include "services/raceweb/server_fixture.h"

namespace torvex::raceweb {
namespace {

/// A lap report of "Week 1" with a replay whose bytes are `replay`: the test's check refuses
/// bytes beginning "bad:" with the rest as its reason.
std::string ReplayForm(const std::string& username, int64_t timeMs, const std::string& replay) {
    // Base64 can hold plus, slash and equals signs, and a form decoder would read a bare plus as a
    // space, so each of the three is percent-escaped. For example "x" encodes to "eA==" and is
    // sent as "eA%3D%3D".
    std::string text = EncodeBase64(replay), escaped;
    for (char c : text) escaped += c == '+' ? "%2B" : c == '/' ? "%2F" : c == '=' ? "%3D" : std::string(1, c);
    // The username is pasted in as it stands, so a caller passes one already fit for a form. The
    // replay comes last, which lets a test append characters to it by adding to the returned
    // string. "Week+1" decodes to the "Week 1" that SetUp stores.
    return "challenge_id=Week+1&track=MonacoGP&username=" + username + "&user_number=4321&time=" +
           std::to_string(timeMs) + "&replay=" + escaped;
}

// Runs the service with a replay check that the test can hold still. The check runs on the
// verifier's workers and shares open_ and checking_ with the test thread through one mutex and one
// condition variable. A test calls Serve first, may Shut the gate before sending, and has to Open
// it before waiting for the verifier to go idle.
class ReplayRoutes : public ServiceOnLoopback {
protected:
    // Only the store is prepared here. No server runs until the test calls Serve, because each
    // test picks its own limits.
    void SetUp() override {
        ASSERT_TRUE(store_.AddKey("game", HashApiKey(kGameKey), now_));
        ASSERT_TRUE(store_.SetChallenge({"Week 1", "MonacoGP"}, now_));
    }
    void TearDown() override {
        // The gate opens first, since a check still held there would never return. The server is
        // then dropped here and not left to the base class: the check uses the gate members, which
        // belong to this class and are destroyed before the base's server_.
        Open();
        server_.reset();
    }

    /// Serves with `verify` limits; the checks wait at the gate while it is shut.
    void Serve(VerifyLimits verify, bool verifiedOnly = false) {
        ServerOptions options = TestOptions();
        options.verify = verify;
        options.verifiedOnly = verifiedOnly;
        // The check captures this fixture, so it must not run once the gate members are gone;
        // TearDown sees to that.
        options.check = [this](const Lap&, std::string_view replay) -> Status {
            std::unique_lock lock(gateMutex_);
            // Counted under the lock and before the notify, so a test sleeping in WaitChecking
            // wakes to the new number.
            ++checking_;
            gateChanged_.notify_all();
            // The wait gives up the mutex while it sleeps, so the test thread can still call Open.
            // With the gate open the condition already holds and the check passes straight
            // through.
            gateChanged_.wait(lock, [this] { return open_; });
            --checking_;
            // Cutting four characters removes "bad:", so "bad:too slow" is refused with the reason
            // "too slow". Any other bytes are accepted.
            if (replay.starts_with("bad:")) return Fail(std::string(replay.substr(4)));
            return Ok();
        };
        StartServer(options);
    }
    // Nobody waits for the gate to close, so nothing is notified. A check that has already passed
    // goes on to its end.
    void Shut() {
        std::lock_guard lock(gateMutex_);
        open_ = false;
    }
    void Open() {
        std::lock_guard lock(gateMutex_);
        open_ = true;
        // Checks and WaitChecking sleep on the same condition variable, so all are woken; waking
        // one could pick a thread whose condition is still false.
        gateChanged_.notify_all();
    }
    /// Waits until `n` checks wait at the gate.
    void WaitChecking(int n) {
        std::unique_lock lock(gateMutex_);
        // The count must match exactly and there is no time limit, so ask only for a number the
        // workers can reach and hold: with one worker and the gate shut, that is 1.
        gateChanged_.wait(lock, [&] { return checking_ == n; });
    }

    HttpReply Send(const std::string& username, int64_t timeMs, const std::string& replay = "TORVEXRP lap") {
        return Post("/api/challenge/replay", ReplayForm(username, timeMs, replay));
    }
    // Reports a lap without a replay, with the same challenge, track and user number as
    // ReplayForm, so that a replay sent with the same name and time belongs to this lap.
    HttpReply Report(const std::string& username, int64_t timeMs) {
        return Post("/api/challenge", "challenge_id=Week+1&track=MonacoGP&username=" + username +
                                          "&user_number=4321&time=" + std::to_string(timeMs));
    }
    nlohmann::json Json(const std::string& path) {
        HttpReply reply = Get(path);
        // EXPECT is used because ASSERT can't return from a function that gives a value. The parse
        // is told not to throw, so a bad body gives a discarded value.
        EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
        return nlohmann::json::parse(reply.body, nullptr, false);
    }
    /// Sends, waits for the check, and gives the verdict.
    nlohmann::json Verdict(const std::string& username, int64_t timeMs, const std::string& replay) {
        HttpReply sent = Send(username, timeMs, replay);
        EXPECT_EQ(sent.status, 202) << sent.body;
        // The 202 only says that the replay was queued. Waiting here makes the state final before
        // it is read, and it needs the gate open.
        server_->verifier().WaitIdle();
        return Json("/" + nlohmann::json::parse(sent.body).at("verdict").get<std::string>());
    }

    // Guards open_ and checking_, which the test thread and the verifier's workers both use.
    std::mutex gateMutex_;
    std::condition_variable gateChanged_;
    // Open from the start, so a test that never calls Shut has its replays checked without a wait.
    bool open_ = true;
    int checking_ = 0;
};

TEST_F(ReplayRoutes, AVerifiedReplayMarksItsLapAndARefusedOneSaysWhy) {
    Serve({});
    ASSERT_EQ(Report("Ana", 80000).status, 200);
    ASSERT_EQ(Report("Bo", 79000).status, 200);
    nlohmann::json verified = Verdict("Ana", 80000, "TORVEXRP good");
    EXPECT_EQ(verified.at("state"), "verified");
    EXPECT_EQ(verified.at("reason"), "");
    EXPECT_EQ(verified.at("time"), "80000");
    nlohmann::json refused = Verdict("Bo", 79000, "bad:the lap re-simulated to 1:19.412, not the claimed 1:19.0");
    EXPECT_EQ(refused.at("state"), "refused");
    EXPECT_EQ(refused.at("reason"), "the lap re-simulated to 1:19.412, not the claimed 1:19.0");
    // The first number was never given out. The second begins with a valid one, so it shows that
    // the whole path segment has to be a number.
    EXPECT_EQ(Get("/api/challenge/replay/999").status, 404);
    EXPECT_EQ(Get("/api/challenge/replay/1x").status, 404);
    EXPECT_EQ(Get("/api/challenge/replay/1", {}).status, 401) << "a verdict without the key";

    // The verdict reached the log too, reason and all.
    bool logged = false;
    for (const std::string& line : Log()) logged = logged || line.find("refused: the lap re-simulated") != std::string::npos;
    EXPECT_TRUE(logged);

    // Today's rule: every lap counts, the verified one is marked.
    nlohmann::json results = Json("/api/challenge/results");
    EXPECT_EQ(results.at("verified_only"), false);
    ASSERT_EQ(results.at("laps").size(), 2u);
    // Bo comes first with 79000 against Ana's 80000. The refused replay neither removes the lap
    // nor moves it down.
    EXPECT_EQ(results["laps"][0].at("username"), "Bo");
    EXPECT_EQ(results["laps"][0].at("verified"), false);
    EXPECT_EQ(results["laps"][1].at("verified"), true);
    EXPECT_EQ(Json("/api/challenge/data").at("username"), "Bo");
    HttpReply page = Get("/results", {});
    EXPECT_NE(page.body.find("&#10003; verified"), std::string::npos) << page.body;
}

/// Off (today's rule) and on.
class VerifiedOnly : public ReplayRoutes, public ::testing::WithParamInterface<bool> {};

TEST_P(VerifiedOnly, TheOperatorsSettingMakesTheRecordCountOnlyVerifiedLaps) {
    const bool verifiedOnly = GetParam();
    {
        Serve({}, verifiedOnly);
        ASSERT_EQ(Report("Ana", 80000).status, 200);
        HttpReply fast = Report("Bo", 79000);  // faster, never proved
        // Bo's lap is accepted in both modes, but it is a record at once only when unverified laps
        // count.
        EXPECT_EQ(nlohmann::json::parse(fast.body).at("record"), !verifiedOnly);
        EXPECT_EQ(Json("/api/challenge/data").at("username"), verifiedOnly ? "" : "Bo");
        ASSERT_EQ(Verdict("Ana", 80000, "TORVEXRP good").at("state"), "verified");
        // With the setting on, Ana's slower 80000 holds the record because it is the only verified
        // lap; with it off, Bo's 79000 stays ahead.
        EXPECT_EQ(Json("/api/challenge/data").at("username"), verifiedOnly ? "Ana" : "Bo");
        nlohmann::json results = Json("/api/challenge/results");
        EXPECT_EQ(results.at("verified_only"), verifiedOnly);
        EXPECT_EQ(results.at("laps").size(), verifiedOnly ? 1u : 2u);
        HttpReply page = Get("/results", {});
        EXPECT_EQ(page.body.find("Only laps whose replay") != std::string::npos, verifiedOnly);
        // The angle brackets tie the match to a whole element's text, so "Bo" inside another word
        // doesn't count.
        EXPECT_EQ(page.body.find(">Bo<") != std::string::npos, !verifiedOnly);
    }
}

INSTANTIATE_TEST_SUITE_P(Setting, VerifiedOnly, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "On" : "Off"; });

TEST_F(ReplayRoutes, TheRecordsReplayIsDownloadedWhenItIsVerified) {
    Serve({});
    EXPECT_EQ(Get("/api/challenge/record/replay").status, 404) << "no record yet";
    ASSERT_EQ(Report("Ana", 80000).status, 200);
    HttpReply none = Get("/api/challenge/record/replay");
    EXPECT_EQ(none.status, 404);
    EXPECT_NE(none.body.find("no verified replay"), std::string::npos);
    // The eight letters and all 256 byte values make 264 bytes, zero bytes included, so a step
    // that treated the replay as text would break the comparison below.
    std::string bytes = "TORVEXRP";
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    ASSERT_EQ(Verdict("Ana", 80000, bytes).at("state"), "verified");
    HttpReply replay = Get("/api/challenge/record/replay");
    ASSERT_EQ(replay.status, 200);
    EXPECT_EQ(replay.contentType, "application/octet-stream");
    EXPECT_EQ(replay.body, bytes);
    EXPECT_EQ(Get("/api/challenge/record/replay", {}).status, 401);
}

TEST_F(ReplayRoutes, AFullQueueOrABusyCallerIsRefusedAtOnceAndTheOtherRoutesGoOn) {
    // The rate is wide, so only the queue can refuse here.
    Serve({.queue = 2, .workers = 1, .rate = {100, 100, 100}});
    Shut();
    ASSERT_EQ(Send("Ana", 80000).status, 202);
    // This wait has to come before the next sends: until the worker has taken the first replay, it
    // could still fill one of the two places and the third send might be refused.
    WaitChecking(1);  // one being checked, two more may wait
    ASSERT_EQ(Send("Ana", 80001).status, 202);
    ASSERT_EQ(Send("Ana", 80002).status, 202);
    // One replay is at the gate and two are waiting, so the fourth finds no room.
    HttpReply full = Send("Ana", 80003);
    EXPECT_EQ(full.status, 503);
    EXPECT_EQ(full.Header("Retry-After"), "30");
    EXPECT_NE(full.body.find("too many replays waiting"), std::string::npos);
    // The check is stuck, the queue full: every other route still answers.
    EXPECT_EQ(Get("/api/challenge/data").status, 200);
    EXPECT_EQ(Get("/results", {}).status, 200);
    EXPECT_EQ(Report("Ana", 80000).status, 200);
    Open();
    server_->verifier().WaitIdle();
    // The third accepted replay was the last one waiting, so its verdict shows that the queue was
    // worked off.
    EXPECT_EQ(Json("/api/challenge/replay/3").at("state"), "verified");
    EXPECT_EQ(Send("Ana", 80004).status, 202) << "room again once checked";
    server_->verifier().WaitIdle();

    // Its own allowance per address, apart from the service's.
    server_.reset();
    // A queue of ten can't fill with three sends, so the refusal below comes from the allowance:
    // two at once, then a refill far too slow to give a third. The different Retry-After, 10 and
    // not 30, tells the two refusals apart.
    Serve({.queue = 10, .workers = 1, .rate = {2, 0.001, 100}});
    EXPECT_EQ(Send("Ana", 80000).status, 202);
    EXPECT_EQ(Send("Ana", 80001).status, 202);
    HttpReply busy = Send("Ana", 80002);
    EXPECT_EQ(busy.status, 429);
    EXPECT_EQ(busy.Header("Retry-After"), "10");
    EXPECT_EQ(Get("/api/challenge/data").status, 200) << "the service's own rate untouched";
}

TEST_F(ReplayRoutes, AReplayThatCannotBeTakenIsRefusedAndNothingIsQueued) {
    Serve({});
    ASSERT_EQ(Report("Ana", 80000).status, 200);
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* says;
    } cases[] = {
        {"no replay field", "challenge_id=Week+1&track=MonacoGP&username=Ana&user_number=4321&time=80000", 400,
         "missing field replay"},
        {"not base64", ReplayForm("Ana", 80000, "x") + "%21", 400, "not base64"},
        {"an empty replay", ReplayForm("Ana", 80000, ""), 400, "empty"},
        {"another challenge", "challenge_id=Week+0&track=MonacoGP&username=Ana&user_number=4321&time=80000&replay=QQ%3D%3D",
         409, "not the current challenge"},
        {"a lap faster than the circuit", ReplayForm("Ana", 1000, "r"), 400, "faster than the circuit"},
        {"over a MiB", ReplayForm("Ana", 80000, std::string(800 * 1024, 'r')), 413, "over 1 MiB"},
    };
    // The oversized case is 819200 bytes before encoding, under 1 MiB, but base64 makes them
    // 1092268 characters, over the 1048576 allowed. The limit is therefore on the body as sent.
    for (const Case& c : cases) {
        HttpReply reply = Post("/api/challenge/replay", c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_NE(reply.body.find(c.says), std::string::npos) << c.what << ": " << reply.body;
    }
    // Numbers start at 1, so an unknown 1 proves that none of the cases above was given a verdict.
    EXPECT_EQ(Get("/api/challenge/replay/1").status, 404) << "a refused request queued a replay";
    EXPECT_EQ(Post("/api/challenge/replay", ReplayForm("Ana", 80000, "r"), {}).status, 401);
    // 5000 bytes is over 4096, though the replay route takes far larger bodies. The limit goes
    // with the route.
    EXPECT_EQ(Post("/api/challenge", std::string(5000, 'a')).status, 413) << "the lap report keeps its 4 KiB";
}

}  // namespace
}  // namespace torvex::raceweb
