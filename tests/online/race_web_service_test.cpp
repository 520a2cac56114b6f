// The race web service client against a service of canned answers on 127.0.0.1: what each
// operation sends, and how replies are read.

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/http/http_test_util.h"
#include "support/fake_race_web.h"

namespace torvex {
namespace {

// A client wired to a local service that records requests. The client is declared last, so it is
// destroyed before the service and the runtime it was built with.
class RaceWebClient : public ::testing::Test {
protected:
    Runtime rt;
    test::FakeRaceWeb service;
    test::FakeRaceWebClient web{rt, service};

    /// Sends and waits; the request must end.
    void Await(const std::shared_ptr<HttpRequest>& request) {
        // ASSERT_TRUE leaves this helper alone: after a timeout the calling test still runs on,
        // with the failure recorded.
        ASSERT_TRUE(test::PollUntilReady(web.http, *request));
    }
};

TEST_F(RaceWebClient, EveryOperationGoesToItsPathWithTheKey) {
    struct Case {
        const char* method;
        const char* path;
        // A function and not a request, so that nothing is sent until the loop reaches the row.
        std::function<std::shared_ptr<HttpRequest>(RaceWebService&)> send;
        test::HeaderList form;
    } cases[] = {
        {"GET", "/api/challenge/data", [](RaceWebService& s) { return s.GetChallengeData(); }, {}},
        {"POST", "/api/challenge",
         [](RaceWebService& s) { return s.PostLapReport({"Winter Cup", "MonacoGP", "Ana & Bo", "4821", 65500}); },
         {{"challenge_id", "Winter Cup"}, {"track", "MonacoGP"}, {"username", "Ana & Bo"}, {"user_number", "4821"},
          {"time", "65500"}}},
        {"GET", "/api/servers", [](RaceWebService& s) { return s.GetServers(); }, {}},
        {"POST", "/api/server",
         [](RaceWebService& s) { return s.PostServer({"203.0.113.9", "Ana's room", "unknow", "ARG"}); },
         {{"ip", "203.0.113.9"}, {"name", "Ana's room"}, {"owner", "unknow"}, {"track", "ARG"}}},
    };
    for (const auto& c : cases) {
        // Counting before and after shows that one call makes exactly one request on its path,
        // with no repeat.
        const size_t before = service.RequestsTo(c.path).size();
        auto request = c.send(web.client);
        Await(request);
        EXPECT_TRUE(request->ok()) << c.path << ": " << request->error();
        auto got = service.RequestsTo(c.path);
        ASSERT_EQ(got.size(), before + 1) << c.path;
        const auto& r = got.back();
        EXPECT_EQ(r.method, c.method) << c.path;
        // The header's whole value is the key, with no scheme word in front of it.
        EXPECT_EQ(r.Header("Authorization"), test::kFakeApiKey) << c.path << ": the bare key";
        // The GET rows have no form, so there is no body or content type to check.
        if (c.form.empty()) continue;
        EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded") << c.path;
        // Compared after decoding. The name "Ana & Bo" is there because a bare & separates form
        // fields: unescaped, it would cut the username short. The lap time, given as the number
        // 65500, arrives as decimal text.
        EXPECT_EQ(test::DecodeForm(r.body), c.form) << c.path;
    }
}

TEST_F(RaceWebClient, TheServerListIsReadInOrderAndABrokenRecordCostsOnlyItself) {
    auto request = web.client.GetServers();
    Await(request);
    auto servers = ParseServerList(request->body());
    ASSERT_TRUE(servers);
    ASSERT_EQ(servers->size(), 2u);
    EXPECT_EQ((*servers)[0].name, "Ana's room");
    EXPECT_EQ((*servers)[0].ip, "10.0.0.7");
    EXPECT_EQ((*servers)[1].name, "Bo");
    EXPECT_EQ((*servers)[1].ip, "192.168.1.20");
    EXPECT_EQ((*servers)[1].owner, "unknow");
    EXPECT_EQ((*servers)[1].track, "ARG");

    ASSERT_TRUE(ParseServerList(R"({"items":[]})"));
    EXPECT_TRUE(ParseServerList(R"({"items":[]})")->empty()) << "no server up is a list too";
    for (const char* bad : {"", "[]", R"({"servers":[]})", R"({"items":{}})"}) {
        LogCapture log;
        EXPECT_FALSE(ParseServerList(bad)) << bad;
        EXPECT_EQ(log.lines().size(), 1u) << bad;
    }
    // Past bug: one incomplete record emptied the whole list.
    struct Case {
        const char* body;
        std::vector<std::string> names;  // of the servers kept
        const char* logged;              // the one line about the record left out
    } cases[] = {
        {R"({"items":[{"name":"A"}]})", {}, "Server list: server 0 left out: it lacks a field"},
        {R"({"items":[{"name":"A","owner":"o","track":"t","ip":"1.2.3.4"},3]})", {"A"},
         "Server list: server 1 left out: it is not a record"},
        {R"({"items":[{"name":"A","owner":"o","ip":"1.2.3.4"},{"name":"B","owner":"o","track":"t","ip":"1.2.3.5"}]})",
         {"B"}, "Server list: server 0 left out: it lacks a field"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        auto kept = ParseServerList(c.body);
        ASSERT_TRUE(kept) << c.body;
        std::vector<std::string> names;
        for (const ServerList& s : *kept) names.push_back(s.name);
        EXPECT_EQ(names, c.names) << c.body;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged}) << c.body;
    }
}

TEST_F(RaceWebClient, ARegistrationsReplyGoesToTheLogWithoutTheKey) {
    service.SetReply("/api/server", test::Reply::With(200, R"({"registered":"Ana's room"})"));
    LogCapture log;
    // An empty component, needed because a routine is started on a component.
    struct Owner : Component {};
    auto& owner = rt.scenes().active().CreateObject("Lobby").AddComponent<Owner>();
    owner.StartRoutine(LogReplyBody(web.client.PostServer({"203.0.113.9", "Ana's room", "unknow", "ARG"}), "Server: "));
    // The reply is logged from inside the routine, so the log is read once no routine is left
    // running.
    ASSERT_TRUE(test::RunFramesUntil(rt, [&] { return rt.routineCount() == 0; }));
    EXPECT_TRUE(log.Contains(R"(Server: {"registered":"Ana's room"})"));
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(test::kFakeApiKey), std::string::npos) << line;
}

TEST_F(RaceWebClient, TheTestLapGoesWithoutTheKeyAndARepliesTextIsOneLogLine) {
    auto request = web.client.PostTestReport();
    Await(request);
    auto got = service.RequestsTo("/api/challenge");
    ASSERT_EQ(got.size(), 1u);
    // nullopt means the header is absent, which is not the same as sent with an empty value.
    EXPECT_EQ(got[0].Header("Authorization"), std::nullopt);

    // Three times the limit, so it has to be cut. The result may exceed kLoggedBodyBytes by at
    // most 39 bytes, which bounds whatever is added to the cut text.
    const std::string huge(kLoggedBodyBytes * 3, 'x');
    EXPECT_LT(BodyForLog(huge).size(), kLoggedBodyBytes + 40);
    EXPECT_EQ(BodyForLog("short"), "short");
    // A reply must not forge a log line or reach a terminal as an escape.
    EXPECT_EQ(BodyForLog("ok\nReport Time: 1\r\x1b[2J\x7f\tñ"), "ok\\nReport Time: 1\\r\\x1b[2J\\x7f\\tñ");
}

// Two lap reports are sent, then the HTTP client and the service client are destroyed in either
// order. A report still without an answer must leave one line in the log, and a finished one, even
// a refused one, must leave none.
TEST(LapReportsAtClose, EachUnansweredReportIsLoggedWhicheverClosesFirst) {
    struct Case {
        const char* what;
        test::Reply reply;
        // "Client" here is the HttpClient: when true, it goes before the RaceWebService that was
        // built on it.
        bool clientFirst;
        int dropped;
    } cases[] = {
        {"silent service, the client closed last", test::Reply::NeverAnswer(), false, 2},
        {"silent service, the client closed first", test::Reply::NeverAnswer(), true, 2},
        {"answered", test::Reply::With(200, "ok"), false, 0},
        {"refused: the client's own failure line", test::Reply::With(500, ""), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeRaceWeb service;
        service.SetReply("/api/challenge", c.reply);
        Settings settings = service.MakeSettings();
        // Started before the clients exist, so it also catches what they write while being
        // destroyed.
        LogCapture log;
        auto http = std::make_unique<HttpClient>();
        auto client = std::make_unique<RaceWebService>(*http, settings);
        // The two laps differ only in their time, which is how their log lines are told apart
        // below.
        auto first = client->PostLapReport({"Winter Cup", "MonacoGP", "Ana", "4821", 65500});
        auto second = client->PostLapReport({"Winter Cup", "MonacoGP", "Ana", "4821", 66250});
        // Both reports must have arrived before anything is closed. Rows that expect no drop also
        // wait for the answers; a silent service never gives one, so waiting for ready() there
        // would run out the poll.
        ASSERT_TRUE(test::PollUntil(*http, [&] {
            return service.RequestsTo("/api/challenge").size() == 2 && (c.dropped > 0 || (first->ready() && second->ready()));
        }));
        if (c.clientFirst) http.reset();
        client.reset();
        // Does nothing if the HTTP client was already closed above.
        http.reset();
        EXPECT_EQ(test::LinesWith(log, "Lap report dropped"), c.dropped);
        if (c.dropped == 0) continue;
        EXPECT_TRUE(log.Contains("(MonacoGP, 65500 ms)"));
        EXPECT_TRUE(log.Contains("(MonacoGP, 66250 ms)"));
        EXPECT_FALSE(log.Contains(test::kFakeApiKey));
    }
}

TEST(ChallengeReply, IsReadWholeOrNotAtAll) {
    auto data = ParseChallengeData(test::kChallengeReply);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->challenge_id, "Winter Cup");
    EXPECT_EQ(data->track, "MonacoGP");
    // The time is kept as text here, although a lap report takes it as a number.
    EXPECT_EQ(data->time, "65500");
    EXPECT_EQ(data->username, "Ana");
    EXPECT_EQ(data->user_number, "4821");
    // A number where text is expected is taken as its decimal text, as the service may send it.
    auto numeric = ParseChallengeData(R"({"challenge_id":"W","track":"T","time":65500,"username":"A","user_number":4821})");
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->time, "65500");
    // Unlike a number, a null in a field is not turned into text: the last sample has all five
    // fields and is still refused.
    for (const char* bad : {"", "null", R"({"challenge_id":"W"})", R"({"challenge_id":"W","track":"T","time":"1",)"
                                                                   R"("username":"A","user_number":null})"}) {
        LogCapture log;
        EXPECT_FALSE(ParseChallengeData(bad)) << bad;
        EXPECT_EQ(log.lines().size(), 1u) << bad;
    }
}

}  // namespace
}  // namespace torvex
