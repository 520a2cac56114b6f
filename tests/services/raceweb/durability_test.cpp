// A lap the service acknowledged (answered 200) is in the store after the service is killed
// with SIGKILL while reports are in flight, and the service starts again on that store.
// (Run over both stores by the instantiation in program_test.cpp.)

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "raceweb/lap_lengths.h"
#include "services/raceweb/program_fixture.h"
#include "services/raceweb/test_client.h"

namespace torvex::test {
namespace {

using raceweb::Fetch;
using raceweb::HttpReply;

// The main thread kills the service once it sees this many laps acknowledged. More can arrive
// between that check and the signal, so the count is later checked as a minimum.
constexpr int kAcknowledgedBeforeKill = 100;
// A client waits for its answer before it sends the next report, so at most six reports are in
// flight when the signal lands.
constexpr int kClients = 6;

using Driven = std::tuple<std::string, std::string, int64_t>;  // username, user number, time (ms)

TEST_P(RacewebProgram, NoAcknowledgedLapIsLostToAKill) {
    std::string key = AddKey("game");
    ASSERT_FALSE(key.empty());
    ASSERT_EQ(Run({"challenge", "set", "--id", "Kill", "--track", "MonacoGP"}).status, 0);
    // A report turned away by a rate limit would count as a refusal and fail the test, so the
    // limits are set far above the 60,000 reports the clients can send.
    Serve({"--rate-burst", "1000000", "--rate-per-second", "1000000"});
    ASSERT_FALSE(address_.empty()) << Served().err;

    const int64_t minMs = *raceweb::MinLapMs("MonacoGP");
    std::mutex mutex;
    std::set<Driven> acknowledged;
    std::vector<std::string> refusals;  // any answer but 200 while the service runs
    std::atomic<int64_t> next = 0;
    std::atomic<bool> stop = false;
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client) {
        // The client number is copied because the loop variable moves on. The rest is captured by
        // reference, so those locals must outlive the threads, which are joined below.
        clients.emplace_back([&, client] {
            // One driver per report: username by client, user number by its count.
            for (int count = 0; count < 10'000 && !stop; ++count) {
                char number[8];
                std::snprintf(number, sizeof number, "%04d", count);
                // The shared counter gives each report its own time, whichever client sends it:
                // minMs, minMs + 1 and so on.
                Driven lap{"c" + std::to_string(client), number, minMs + next++};
                HttpReply reply = Fetch("POST", Url("/api/challenge"),
                                        "challenge_id=Kill&track=MonacoGP&username=" + std::get<0>(lap) +
                                            "&user_number=" + std::get<1>(lap) + "&time=" + std::to_string(std::get<2>(lap)),
                                        {"Authorization: " + key});
                // Taken only after the answer is in, so the clients' requests can overlap.
                std::lock_guard lock(mutex);
                if (reply.status == 200) {
                    acknowledged.insert(lap);
                    continue;
                }
                // 0: the connection died with the service.
                if (reply.status != 0) refusals.push_back(std::to_string(reply.status) + " " + reply.body);
                // A lap whose connection died is not recorded: the store may hold it or not, and
                // the test accepts both.
                return;
            }
        });
    }
    bool enough = false;
    for (int i = 0; i < 6000 && !enough; ++i) {  // generous: up to 60 s
        {
            std::lock_guard lock(mutex);
            enough = acknowledged.size() >= kAcknowledgedBeforeKill || !refusals.empty();
        }
        if (!enough) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(serve_, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(serve_, &status, 0), serve_);
    // The process is reaped, so TearDown must not signal or wait for that number again.
    serve_ = -1;
    stop = true;
    // After the joins no client touches the shared sets, so they are read without the mutex.
    for (std::thread& client : clients) client.join();
    EXPECT_TRUE(refusals.empty()) << refusals.front();
    ASSERT_GE(acknowledged.size(), static_cast<std::size_t>(kAcknowledgedBeforeKill));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the service ended by itself";
    RecordProperty("acknowledged", static_cast<int>(acknowledged.size()));
    RecordProperty("sent", static_cast<int>(next.load()));

    std::unique_ptr<raceweb::Storage> store = OpenAgain();
    ASSERT_NE(store, nullptr);
    // Six clients with up to 10,000 drivers each make at most 60,000 rows, so the limit cuts
    // nothing. With one lap per driver, the best laps are also all the laps.
    Result<std::vector<raceweb::Lap>> laps = store->BestLaps("Kill", 1'000'000);
    ASSERT_TRUE(laps) << laps.error();
    std::set<Driven> stored;
    for (const raceweb::Lap& lap : *laps) stored.insert({lap.username, lap.userNumber, lap.timeMs});
    int64_t fastestAcknowledgedMs = raceweb::kMaxLapMs;
    for (const Driven& lap : acknowledged) {
        fastestAcknowledgedMs = std::min(fastestAcknowledgedMs, std::get<2>(lap));
        EXPECT_TRUE(stored.count(lap)) << "acknowledged lap " << std::get<0>(lap) << " " << std::get<1>(lap) << " "
                                       << std::get<2>(lap) << " lost";
    }
    // Laps stored just before the kill but never answered can make the stored set larger.
    EXPECT_GE(stored.size(), acknowledged.size());
    ASSERT_FALSE(laps->empty());

    // The service comes back on the same store and serves its record.
    Serve();
    ASSERT_FALSE(address_.empty()) << Served().err;
    HttpReply data = Fetch("GET", Url("/api/challenge/data"), "", {"Authorization: " + key});
    ASSERT_EQ(data.status, 200) << data.body << data.error;
    nlohmann::json record = nlohmann::json::parse(data.body, nullptr, false);
    ASSERT_TRUE(record.is_object()) << data.body;
    EXPECT_EQ(record.value("time", ""), std::to_string(laps->front().timeMs)) << data.body;
    EXPECT_EQ(record.value("username", ""), laps->front().username) << data.body;
    // A lap stored but not acknowledged may be the fastest, so the record can be below the fastest
    // acknowledged time but not above it.
    EXPECT_LE(laps->front().timeMs, fastestAcknowledgedMs);
}

}  // namespace
}  // namespace torvex::test
