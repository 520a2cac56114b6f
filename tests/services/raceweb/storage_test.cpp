// The race web store's contract, the same cases on SQLite and on PostgreSQL.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <thread>

#include "raceweb/postgres_storage.h"
#include "services/raceweb/store_fixture.h"
#include "support/scratch_postgres.h"

namespace torvex::test {
namespace {

using raceweb::Challenge;
using raceweb::Lap;
using raceweb::ServerEntry;
using raceweb::Storage;

constexpr raceweb::UnixSeconds kNow = 1'780'000'000;

Lap LapOf(const std::string& challengeId, const std::string& username, int64_t timeMs,
          const std::string& track = "MonacoGP") {
    return {challengeId, track, username, "0042", timeMs, kNow};
}

/// Reports `lap`, failing the test when the store refuses it; gives whether it is the record.
bool Report(Storage& store, const Lap& lap) {
    Result<bool> record = store.ReportLap(lap);
    EXPECT_TRUE(record) << record.error();
    return record && *record;
}

std::vector<std::string> Usernames(const std::vector<Lap>& laps) {
    std::vector<std::string> names;
    for (const Lap& lap : laps) names.push_back(lap.username);
    return names;
}

TEST_P(StoreTest, KeysAreAddedCheckedByHashAndRevoked) {
    ASSERT_TRUE(store_->AddKey("game", "hash-a", kNow));
    ASSERT_TRUE(store_->AddKey("admin", "hash-b", kNow + 1));
    Status taken = store_->AddKey("game", "hash-c", kNow);
    ASSERT_FALSE(taken);
    EXPECT_NE(taken.error().find("game"), std::string::npos) << taken.error();
    EXPECT_FALSE(store_->AddKey("other", "hash-a", kNow)) << "two keys with one secret";

    EXPECT_TRUE(*store_->KeyValid("hash-a"));
    EXPECT_FALSE(*store_->KeyValid("hash-c")) << "the refused key was stored";
    EXPECT_FALSE(*store_->KeyValid("game")) << "a name is not a key";

    EXPECT_TRUE(*store_->RevokeKey("game"));
    EXPECT_FALSE(*store_->RevokeKey("game")) << "revoked twice";
    EXPECT_FALSE(*store_->RevokeKey("nobody"));
    EXPECT_FALSE(*store_->KeyValid("hash-a"));
    EXPECT_TRUE(*store_->KeyValid("hash-b"));

    Result<std::vector<raceweb::KeyInfo>> keys = store_->ListKeys();
    ASSERT_TRUE(keys) << keys.error();
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[0].name, "admin");
    EXPECT_FALSE((*keys)[0].revoked);
    EXPECT_EQ((*keys)[0].created, kNow + 1);
    EXPECT_EQ((*keys)[1].name, "game");
    EXPECT_TRUE((*keys)[1].revoked);
}

TEST_P(StoreTest, ChallengesFollowOneAnotherAndPastOnesKeepTheirWinners) {
    EXPECT_FALSE(store_->CurrentChallenge()->has_value());
    EXPECT_TRUE(store_->PastChallenges(10)->empty());

    ASSERT_TRUE(store_->SetChallenge({"Week 1", "MonacoGP"}, kNow));
    // The same id again changes only its track, and makes no past challenge.
    ASSERT_TRUE(store_->SetChallenge({"Week 1", "SpaGP"}, kNow + 1));
    EXPECT_EQ(store_->CurrentChallenge()->value().track, "SpaGP");
    EXPECT_TRUE(store_->PastChallenges(10)->empty());
    Report(*store_, LapOf("Week 1", "Ana", 71000, "SpaGP"));
    Report(*store_, LapOf("Week 1", "Bo", 70500, "SpaGP"));

    ASSERT_TRUE(store_->SetChallenge({"Week 2", "MonzaGP"}, kNow + 2));
    ASSERT_TRUE(store_->SetChallenge({"Week 3", "MonacoGP"}, kNow + 3));
    Status reused = store_->SetChallenge({"Week 1", "MonacoGP"}, kNow + 4);
    EXPECT_FALSE(reused) << "a past id came back";
    EXPECT_EQ(store_->CurrentChallenge()->value().id, "Week 3");

    Result<std::vector<raceweb::PastChallenge>> past = store_->PastChallenges(10);
    ASSERT_TRUE(past) << past.error();
    ASSERT_EQ(past->size(), 2u);
    EXPECT_EQ((*past)[0].challenge.id, "Week 2");
    EXPECT_FALSE((*past)[0].winner.has_value()) << "nobody drove week 2";
    EXPECT_EQ((*past)[1].challenge.id, "Week 1");
    EXPECT_EQ((*past)[1].challenge.track, "SpaGP");
    ASSERT_TRUE((*past)[1].winner.has_value());
    EXPECT_EQ((*past)[1].winner->username, "Bo");
    EXPECT_EQ((*past)[1].winner->timeMs, 70500);
    EXPECT_EQ(store_->PastChallenges(1)->size(), 1u);
}

TEST_P(StoreTest, TheRecordMovesOnlyOnAFasterLap) {
    ASSERT_TRUE(store_->SetChallenge({"Week 1", "MonacoGP"}, kNow));
    EXPECT_FALSE(store_->BestLap("Week 1")->has_value());
    struct Case {
        const char* username;
        int64_t timeMs;
        bool record;
        const char* holder;  // who holds the record after it
    };
    const Case cases[] = {
        {"Ana", 80000, true, "Ana"},   // the first lap is the record
        {"Bo", 81000, false, "Ana"},   // slower
        {"Bo", 79999, true, "Bo"},     // one millisecond faster
        {"Cy", 79999, false, "Bo"},    // a tie: the earlier lap keeps it
        {"Ana", 79999, false, "Bo"},   // and again, by another driver
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(std::string(one.username) + " " + std::to_string(one.timeMs));
        EXPECT_EQ(Report(*store_, LapOf("Week 1", one.username, one.timeMs)), one.record);
        Result<std::optional<Lap>> best = store_->BestLap("Week 1");
        ASSERT_TRUE(best && best->has_value());
        EXPECT_EQ((*best)->username, one.holder);
    }
    Lap best = store_->BestLap("Week 1")->value();
    EXPECT_EQ(best.timeMs, 79999);
    EXPECT_EQ(best.track, "MonacoGP");
    EXPECT_EQ(best.userNumber, "0042");
    EXPECT_EQ(best.at, kNow);
}

TEST_P(StoreTest, BestLapsAreOnePerDriverFastestFirst) {
    ASSERT_TRUE(store_->SetChallenge({"Week 1", "MonacoGP"}, kNow));
    Report(*store_, LapOf("Week 1", "Ana", 82000));
    Report(*store_, LapOf("Week 1", "Bo", 80000));
    Report(*store_, LapOf("Week 1", "Ana", 79000));
    Report(*store_, LapOf("Week 1", "Cy", 80000));  // ties Bo's, later
    Report(*store_, LapOf("Week 1", "Bo", 80000));  // Bo's own tie: not a second row
    Lap otherNumber = LapOf("Week 1", "Ana", 90000);
    otherNumber.userNumber = "1234";                // another driver of the same name
    Report(*store_, otherNumber);

    Result<std::vector<Lap>> laps = store_->BestLaps("Week 1", 10);
    ASSERT_TRUE(laps) << laps.error();
    EXPECT_EQ(Usernames(*laps), (std::vector<std::string>{"Ana", "Bo", "Cy", "Ana"}));
    EXPECT_EQ((*laps)[0].timeMs, 79000);
    EXPECT_EQ((*laps)[3].userNumber, "1234");
    EXPECT_EQ(Usernames(*store_->BestLaps("Week 1", 2)), (std::vector<std::string>{"Ana", "Bo"}));
    EXPECT_TRUE(store_->BestLaps("Week 1", 0)->empty());

    // The next challenge starts empty, and the last one keeps its laps.
    ASSERT_TRUE(store_->SetChallenge({"Week 2", "MonacoGP"}, kNow + 1));
    EXPECT_TRUE(store_->BestLaps("Week 2", 10)->empty());
    EXPECT_TRUE(Report(*store_, LapOf("Week 2", "Dee", 95000))) << "a record of week 1 counted for week 2";
    EXPECT_EQ(store_->BestLaps("Week 1", 10)->size(), 4u);
    EXPECT_EQ(store_->BestLap("Week 1")->value().username, "Ana");
}

TEST_P(StoreTest, ALapOfAnotherChallengeIsRefusedAndNotStored) {
    EXPECT_FALSE(store_->ReportLap(LapOf("Week 1", "Ana", 80000))) << "no challenge is set";
    ASSERT_TRUE(store_->SetChallenge({"Week 1", "MonacoGP"}, kNow));
    ASSERT_TRUE(store_->SetChallenge({"Week 2", "SpaGP"}, kNow + 1));
    EXPECT_FALSE(store_->ReportLap(LapOf("Week 1", "Ana", 80000, "MonacoGP"))) << "a past challenge";
    EXPECT_FALSE(store_->ReportLap(LapOf("Week 2", "Ana", 80000, "MonacoGP"))) << "the wrong track";
    EXPECT_TRUE(store_->BestLaps("Week 1", 10)->empty());
    EXPECT_TRUE(store_->BestLaps("Week 2", 10)->empty());
}

TEST_P(StoreTest, ServersRefreshByAddressAndName) {
    ASSERT_TRUE(store_->RegisterServer({"203.0.113.5", "Ana's", "unknow", "ARG", kNow}));
    ASSERT_TRUE(store_->RegisterServer({"203.0.113.5", "Other", "unknow", "ARG", kNow + 10}));
    ASSERT_TRUE(store_->RegisterServer({"198.51.100.7", "Ana's", "unknow", "ARG", kNow + 20}));
    // The first one again: one entry, with what it says now.
    ASSERT_TRUE(store_->RegisterServer({"203.0.113.5", "Ana's", "Ana", "MonacoGP", kNow + 30}));

    Result<std::vector<ServerEntry>> servers = store_->ServersSince(kNow);
    ASSERT_TRUE(servers) << servers.error();
    ASSERT_EQ(servers->size(), 3u);
    const ServerEntry& refreshed = (*servers)[0];  // the latest first
    EXPECT_EQ(refreshed.ip, "203.0.113.5");
    EXPECT_EQ(refreshed.name, "Ana's");
    EXPECT_EQ(refreshed.owner, "Ana");
    EXPECT_EQ(refreshed.track, "MonacoGP");
    EXPECT_EQ(refreshed.seen, kNow + 30);
    EXPECT_EQ((*servers)[1].ip, "198.51.100.7");
    EXPECT_EQ((*servers)[2].name, "Other");

    Result<std::vector<ServerEntry>> recent = store_->ServersSince(kNow + 11);
    ASSERT_TRUE(recent) << recent.error();
    EXPECT_EQ(recent->size(), 2u) << "an entry older than asked for";
    EXPECT_TRUE(store_->ServersSince(kNow + 31)->empty());
}

// Values that break SQL built from text, or markup, come back exactly as they went in.
TEST_P(StoreTest, ValuesComeBackUnchanged) {
    const std::string values[] = {
        "O'Brien \"the fast\"",
        "x'); DROP TABLE laps; --",
        "Robert'); DELETE FROM keys WHERE ('1'='1",
        "Ñandú 速い 🏎️ Łódź",
        "<script>alert('x')</script>&amp;<b>",
        "back\\slash %_ $1 ?",
    };
    int second = 0;
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(store_->AddKey(value, "hash " + value, kNow));
        EXPECT_TRUE(*store_->KeyValid("hash " + value));
        ASSERT_TRUE(store_->SetChallenge({value, value}, kNow + second));
        EXPECT_EQ(store_->CurrentChallenge()->value().track, value);
        Lap lap{value, value, value, value, 60000, kNow};
        Report(*store_, lap);
        Lap back = store_->BestLap(value)->value();
        EXPECT_EQ(back.challengeId, value);
        EXPECT_EQ(back.username, value);
        EXPECT_EQ(back.userNumber, value);
        ASSERT_TRUE(store_->RegisterServer({value, value, value, value, kNow + ++second}));
        ServerEntry entry = store_->ServersSince(kNow + second)->at(0);
        EXPECT_EQ(entry.ip, value);
        EXPECT_EQ(entry.name, value);
        EXPECT_EQ(entry.owner, value);
        EXPECT_EQ(entry.track, value);
    }
    EXPECT_EQ(store_->ListKeys()->size(), std::size(values)) << "a value changed what a statement did";
    EXPECT_EQ(store_->PastChallenges(100)->size(), std::size(values) - 1);
}

// Threads of one process and, as two service processes would, two stores on one database.
// In each round every thread reports the same time, faster than the round before, at once:
// exactly one of them is the first and takes the record.
TEST_P(StoreTest, LapsReportedAtOnceAreAllStoredAndOneOfEqualsTakesTheRecord) {
    ASSERT_TRUE(store_->SetChallenge({"Rush", "MonacoGP"}, kNow));
    std::unique_ptr<Storage> second = OpenAgain();
    ASSERT_NE(second, nullptr);
    constexpr int kThreads = 8, kRounds = 15;
    std::barrier roundStart(kThreads);
    std::mutex mutex;
    std::vector<std::string> records, failures;  // who took the record, in the order of reports
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Storage& store = t % 2 ? *second : *store_;
            for (int round = 0; round < kRounds; ++round) {
                roundStart.arrive_and_wait();
                Lap lap = LapOf("Rush", "t" + std::to_string(t) + "r" + std::to_string(round), 70000 - round * 10);
                Result<bool> record = store.ReportLap(lap);
                std::lock_guard lock(mutex);
                if (!record) failures.push_back(record.error());
                else if (*record) records.push_back(lap.username);
            }
        });
    }
    // Reads go on all the while, and never fail for the writes beside them.
    std::atomic<bool> writing = true;
    std::atomic<int> reads = 0;
    std::thread reader([&] {
        while (writing || reads == 0) {
            Result<std::optional<Lap>> best = store_->BestLap("Rush");
            Result<std::optional<Challenge>> current = second->CurrentChallenge();
            std::lock_guard lock(mutex);
            if (!best) failures.push_back(best.error());
            if (!current || !current->has_value()) failures.push_back("the challenge went missing");
            ++reads;
        }
    });
    for (std::thread& thread : threads) thread.join();
    writing = false;
    reader.join();

    ASSERT_TRUE(failures.empty()) << failures.front();  // streamed only on failure
    EXPECT_EQ(records.size(), size_t{kRounds}) << "equal laps reported at once both took the record";
    Result<std::vector<Lap>> laps = store_->BestLaps("Rush", kThreads * kRounds + 1);
    ASSERT_TRUE(laps) << laps.error();
    EXPECT_EQ(laps->size(), size_t{kThreads * kRounds}) << "a lap was lost";
    Lap best = store_->BestLap("Rush")->value();
    EXPECT_EQ(best.timeMs, 70000 - (kRounds - 1) * 10);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(best.username, records.back()) << "the record is not the lap that was told it is";
    EXPECT_EQ(best.username, laps->front().username);
}

TEST_P(StoreTest, TwoStoresCreatingTheTablesAtOnceBothOpen) {
    std::string fresh = database_;
    if (GetParam() == "postgresql") {
        Result<std::string> address = ScratchPostgres::Shared().value()->CreateDatabase();
        ASSERT_TRUE(address) << address.error();
        fresh = *address;
    } else {
        std::filesystem::create_directories(folder_ + "/fresh");
        fresh = folder_ + "/fresh/raceweb.db";
    }
    constexpr int kStores = 4;
    std::vector<std::unique_ptr<Storage>> opened(kStores);
    std::vector<std::string> errors(kStores);
    std::vector<std::thread> threads;
    for (int i = 0; i < kStores; ++i)
        threads.emplace_back([&, i] {
            Result<std::unique_ptr<Storage>> store = raceweb::OpenStorage(fresh);
            if (store) opened[i] = std::move(*store);
            else errors[i] = store.error();
        });
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kStores; ++i) ASSERT_NE(opened[i], nullptr) << errors[i];
    ASSERT_TRUE(opened[0]->SetChallenge({"Week 1", "MonacoGP"}, kNow));
    EXPECT_EQ(opened[kStores - 1]->CurrentChallenge()->value().id, "Week 1");
}

TEST_P(StoreTest, WhatWasCommittedIsThereAfterReopening) {
    ASSERT_TRUE(store_->AddKey("game", "hash", kNow));
    ASSERT_TRUE(store_->SetChallenge({"Week 1", "MonacoGP"}, kNow));
    Report(*store_, LapOf("Week 1", "Ana", 80000));
    store_.reset();
    std::unique_ptr<Storage> again = OpenAgain();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(*again->KeyValid("hash"));
    EXPECT_EQ(again->BestLap("Week 1")->value().username, "Ana");
}

TEST_P(StoreTest, ReplaysKeepTheirBytesAndVerdictAndMarkTheirLaps) {
    using raceweb::LapsCounted;
    using raceweb::ReplayState;
    ASSERT_TRUE(store_->SetChallenge({"Week 1", "MonacoGP"}, kNow));
    Report(*store_, LapOf("Week 1", "Ana", 79000));  // the fastest, but never proved
    Report(*store_, LapOf("Week 1", "Bo", 80000));
    Report(*store_, LapOf("Week 1", "Cy", 81000));
    // Every byte value, a NUL among them: a replay is no text.
    std::string bytes = "TORVEXRP";
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);

    Result<int64_t> bo = store_->AddReplay(LapOf("Week 1", "Bo", 80000), bytes);
    Result<int64_t> cy = store_->AddReplay(LapOf("Week 1", "Cy", 81000), bytes + "cy");
    Result<int64_t> late = store_->AddReplay(LapOf("Week 1", "Dee", 78000), bytes);  // its lap not reported yet
    ASSERT_TRUE(bo && cy && late) << (bo ? cy ? late.error() : cy.error() : bo.error());
    EXPECT_NE(*bo, *cy);
    Result<std::optional<raceweb::ReplayVerdict>> queued = store_->GetReplayVerdict(*bo);
    ASSERT_TRUE(queued && queued->has_value());
    EXPECT_EQ((*queued)->state, ReplayState::Queued);
    EXPECT_EQ((*queued)->lap.username, "Bo");
    EXPECT_EQ((*queued)->lap.timeMs, 80000);
    EXPECT_FALSE(store_->VerifiedReplay(LapOf("Week 1", "Bo", 80000))->has_value()) << "queued is not verified";

    EXPECT_TRUE(*store_->SetReplayVerdict(*bo, ReplayState::Verified, ""));
    EXPECT_TRUE(*store_->SetReplayVerdict(*cy, ReplayState::Refused, "the lap re-simulated to 1:22.004, not 1:21.000"));
    EXPECT_TRUE(*store_->SetReplayVerdict(*late, ReplayState::Verified, ""));
    EXPECT_FALSE(*store_->SetReplayVerdict(*late + 100, ReplayState::Verified, "")) << "no such replay";
    EXPECT_FALSE(store_->GetReplayVerdict(*late + 100)->has_value());

    raceweb::ReplayVerdict refused = store_->GetReplayVerdict(*cy)->value();
    EXPECT_EQ(refused.state, ReplayState::Refused);
    EXPECT_EQ(refused.reason, "the lap re-simulated to 1:22.004, not 1:21.000");
    EXPECT_FALSE(store_->VerifiedReplay(LapOf("Week 1", "Cy", 81000))->has_value());
    Result<std::optional<std::string>> kept = store_->VerifiedReplay(LapOf("Week 1", "Bo", 80000));
    ASSERT_TRUE(kept && kept->has_value()) << (kept ? "none kept" : kept.error());
    EXPECT_EQ(**kept, bytes) << "the bytes came back changed";
    EXPECT_FALSE(store_->VerifiedReplay(LapOf("Week 1", "Bo", 80001))->has_value()) << "another time";

    // Every lap is counted, and the verified one is marked; or only the verified ones count.
    std::vector<Lap> all = *store_->BestLaps("Week 1", 10, LapsCounted::All);
    EXPECT_EQ(Usernames(all), (std::vector<std::string>{"Ana", "Bo", "Cy"}));
    EXPECT_EQ((std::vector<bool>{all[0].verified, all[1].verified, all[2].verified}),
              (std::vector<bool>{false, true, false}));
    EXPECT_EQ(store_->BestLap("Week 1", LapsCounted::All)->value().username, "Ana");
    EXPECT_FALSE(store_->BestLap("Week 1", LapsCounted::All)->value().verified);
    EXPECT_EQ(Usernames(*store_->BestLaps("Week 1", 10, LapsCounted::Verified)), (std::vector<std::string>{"Bo"}));
    Lap record = store_->BestLap("Week 1", LapsCounted::Verified)->value();
    EXPECT_EQ(record.username, "Bo");
    EXPECT_TRUE(record.verified);

    // Dee's verified replay marks the lap once it is reported, and past challenges keep it.
    Report(*store_, LapOf("Week 1", "Dee", 78000));
    EXPECT_EQ(store_->BestLap("Week 1", LapsCounted::Verified)->value().username, "Dee");
    ASSERT_TRUE(store_->SetChallenge({"Week 2", "MonacoGP"}, kNow + 1));
    EXPECT_EQ(store_->PastChallenges(5, LapsCounted::Verified)->at(0).winner->username, "Dee");
    Report(*store_, LapOf("Week 2", "Ana", 70000));
    EXPECT_FALSE(store_->BestLap("Week 2", LapsCounted::Verified)->has_value()) << "a week 1 replay counted for week 2";

    // Another process sees the same.
    std::unique_ptr<Storage> again = OpenAgain();
    EXPECT_EQ(again->GetReplayVerdict(*cy)->value().reason, refused.reason);
    EXPECT_EQ(again->VerifiedReplay(LapOf("Week 1", "Bo", 80000))->value(), bytes);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, BothStores(),
                         [](const testing::TestParamInfo<std::string>& store) { return store.param; });

// --- What only one of the stores has ---------------------------------------------------

TEST(SqliteStoreTest, AnUnusablePathIsAClearError) {
    char name[] = "/tmp/torvex-store-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string folder = name;
    std::ofstream(folder + "/plain-file") << "not a folder";
    struct Case {
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {folder + "/plain-file/raceweb.db", "folder"},  // its folder cannot be made
        {folder, "cannot open"},                        // a folder, not a file
        {folder + "/plain-file", "cannot open"},        // a file that is no database
        {"", "no database"},                            // nothing given
    };
    for (const Case& one : cases) {
        Result<std::unique_ptr<Storage>> store = raceweb::OpenStorage(one.path);
        ASSERT_FALSE(store) << one.path;
        EXPECT_NE(store.error().find(one.says), std::string::npos) << store.error();
        EXPECT_EQ(store.error().find('\n'), std::string::npos) << store.error();
    }
    std::filesystem::remove_all(folder);
}

TEST(PostgresStoreTest, PasswordsAreMaskedInAddressesAndErrors) {
    struct Case {
        const char* address;
        const char* masked;
    };
    const Case cases[] = {
        {"postgresql://race:s3cret@db.example/raceweb", "postgresql://race:***@db.example/raceweb"},
        {"postgres://race:p%40ss@db/raceweb?sslmode=require", "postgres://race:***@db/raceweb?sslmode=require"},
        {"postgresql://race@db/raceweb?password=s3cret&sslmode=require",
         "postgresql://race@db/raceweb?password=***&sslmode=require"},
        {"postgresql://race@/raceweb?host=/run/pg", "postgresql://race@/raceweb?host=/run/pg"},
    };
    for (const Case& one : cases) EXPECT_EQ(raceweb::MaskPassword(one.address), one.masked);

    Result<std::unique_ptr<Storage>> store =
        raceweb::OpenStorage("postgresql://race:s3cret@/raceweb?host=/nonexistent-torvex&port=1");
    ASSERT_FALSE(store);
    EXPECT_NE(store.error().find("cannot reach"), std::string::npos) << store.error();
    EXPECT_EQ(store.error().find("s3cret"), std::string::npos) << store.error();
    EXPECT_EQ(store.error().find('\n'), std::string::npos) << store.error();
}

TEST(PostgresStoreTest, ABrokenConnectionIsReplaced) {
    if (std::optional<std::string> why = PostgresUnavailable()) GTEST_SKIP() << *why;
    Result<ScratchPostgres*> server = ScratchPostgres::Shared();
    ASSERT_TRUE(server) << server.error();
    Result<std::string> address = (*server)->CreateDatabase();
    ASSERT_TRUE(address) << address.error();
    Result<std::unique_ptr<Storage>> store = raceweb::OpenStorage(*address);
    ASSERT_TRUE(store) << store.error();
    ASSERT_TRUE((*store)->SetChallenge({"Week 1", "MonacoGP"}, kNow));
    // Calls at once leave several connections in the pool.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) EXPECT_TRUE((*store)->CurrentChallenge());
        });
    for (std::thread& thread : threads) thread.join();

    // The server ends the store's pooled connections, as a restart or a proxy would.
    PGconn* admin = PQconnectdb((*server)->Address("postgres").c_str());
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
    PGresult* ended = PQexec(admin, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                    "WHERE application_name = 'torvex-raceweb'");
    EXPECT_EQ(PQresultStatus(ended), PGRES_TUPLES_OK);
    EXPECT_GE(PQntuples(ended), 2) << "the calls at once left one connection only";
    PQclear(ended);
    PQfinish(admin);

    Result<bool> record = (*store)->ReportLap(LapOf("Week 1", "Ana", 80000));
    ASSERT_TRUE(record) << record.error();
    EXPECT_TRUE(*record);
    EXPECT_EQ((*store)->BestLap("Week 1")->value().username, "Ana");
}

}  // namespace
}  // namespace torvex::test
