// torvex-raceweb as a program, on SQLite and on PostgreSQL: its commands on a real store,
// serve announcing its address, a lap reported moving the record and shown escaped on the
// results page, each request logged without the key, and a stop on SIGTERM.

#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>

#include "raceweb/lap_lengths.h"
#include "services/raceweb/program_fixture.h"
#include "services/raceweb/test_client.h"

namespace torvex::test {
namespace {

using raceweb::Fetch;
using raceweb::HttpReply;

// Drives the program from outside: one-shot commands fill the store, then a served process answers
// HTTP from that same store. The order matters, since requests need a key and a challenge that are
// already there. The log is searched only after SIGTERM and Served(), when the process has ended
// and its whole output can be collected.
TEST_P(RacewebProgram, ServesWithAKeyItAddedAndStopsOnSigterm) {
    std::string key = AddKey("game");
    ASSERT_EQ(key.size(), 36u) << key;
    ASSERT_EQ(Run({"challenge", "set", "--id", "Spring", "--track", "MonacoGP"}).status, 0);
    // The refused command must also leave Spring in place, which the first record read below still
    // expects.
    EXPECT_EQ(Run({"challenge", "set", "--id", "Summer", "--track", "Nowhere"}).status, 2);

    Serve();
    // The streamed operand is evaluated only on failure, so Served(), which waits for the process
    // to end, does not block while the server is up.
    ASSERT_FALSE(address_.empty()) << Served().err;
    auto record = [&] {
        HttpReply reply = Fetch("GET", Url("/api/challenge/data"), "", {"Authorization: " + key});
        EXPECT_EQ(reply.status, 200) << reply.body << reply.error;
        // With exceptions off, a body that is not JSON gives a discarded value; the empty object
        // returned in its place lets value() fall back to its defaults, so the checks fail instead
        // of throwing.
        nlohmann::json json = nlohmann::json::parse(reply.body, nullptr, false);
        return json.is_object() ? json : nlohmann::json::object();
    };
    nlohmann::json before = record();
    EXPECT_EQ(before.value("challenge_id", ""), "Spring") << before;
    EXPECT_EQ(before.value("time", ""), "0") << "no lap yet";
    EXPECT_EQ(Fetch("GET", Url("/api/challenge/data"), "", {"Authorization: nope"}).status, 401);

    std::string time = std::to_string(*raceweb::MinLapMs("MonacoGP") + 1234);
    HttpReply reported = Fetch("POST", Url("/api/challenge"),
                               "challenge_id=Spring&track=MonacoGP&username=%3Cb%3EAna&user_number=0042&time=" + time,
                               {"Authorization: " + key});
    ASSERT_EQ(reported.status, 200) << reported.body << reported.error;
    nlohmann::json after = record();
    EXPECT_EQ(after.value("time", ""), time) << after;
    EXPECT_EQ(after.value("username", ""), "<b>Ana") << after;
    // The leading zeros survive only if the number is carried as text.
    EXPECT_EQ(after.value("user_number", ""), "0042") << after;

    HttpReply page = Fetch("GET", Url("/results"));
    EXPECT_EQ(page.status, 200) << page.error;
    EXPECT_NE(page.body.find("&lt;b&gt;Ana"), std::string::npos) << page.body;
    EXPECT_EQ(page.body.find("<b>Ana"), std::string::npos) << "a driver's name is escaped";

    kill(serve_, SIGTERM);
    ProgramOutput served = Served();
    EXPECT_EQ(served.status, 0) << served.err;
    EXPECT_NE(served.err.find("GET /api/challenge/data 200 127.0.0.1"), std::string::npos) << served.err;
    EXPECT_NE(served.err.find("POST /api/challenge 200 127.0.0.1"), std::string::npos) << served.err;
    EXPECT_EQ(served.err.find(key), std::string::npos) << "the key stays out of the log";
}

// Covers every TEST_P of this fixture linked into the binary, so reload_test.cpp needs no
// instantiation of its own.
INSTANTIATE_TEST_SUITE_P(Stores, RacewebProgram, BothStores(),
                         [](const testing::TestParamInfo<std::string>& store) { return store.param; });

}  // namespace
}  // namespace torvex::test
