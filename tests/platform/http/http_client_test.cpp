// The asynchronous client against a real server on 127.0.0.1: what goes on the wire, what
// comes back, several requests at once, failures and shutdown.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/http/http_client.h"
#include "platform/http/http_test_util.h"
#include "support/test_http_server.h"

namespace torvex {
namespace {

using namespace std::chrono_literals;
using test::DownServer;
using test::Reply;
using test::TestHttpServer;

// Looks like the service's API key: a UUID. Never registered with Log::AddSecret here, so
// masking cannot hide a leak.
constexpr const char* kApiKey = "3f2b8c1e-7d4a-4e9b-a1c6-5e8f0d2b7a94";

// The given headers of `sent`, in the order they arrived, leaving out the client's own.
test::HeaderList OnlyNamed(const test::HeaderList& sent, const HttpHeaders& given) {
    test::HeaderList out;
    // The outer loop runs over what was sent, so the result keeps the order of arrival and shows a
    // header sent twice as two entries. Names must match exactly, case included.
    for (const auto& [name, value] : sent) {
        for (const auto& g : given)
            if (g.name == name) out.emplace_back(name, value);
    }
    return out;
}

// Follows one GET from call to answer, then compares the server's record of it with what was
// given.
TEST(HttpSend, GetCarriesItsPathQueryAndHeadersInOrder) {
    TestHttpServer server;
    server.SetReply(Reply::With(200, R"({"track":"ARG"})"));
    HttpClient client;
    const HttpHeaders headers = {
        {"Authorization", kApiKey},        // bare key, no scheme word
        {"X-Torvex-Note", "two  words"},   // inner spaces kept
        {"X-Torvex-Empty", ""},            // an empty value is still sent
    };
    auto request = client.Get(server.Url("/api/challenge/data?round=3&lang=es"), headers);
    // ASSERT rather than EXPECT: without a finished request the checks below would have nothing to
    // look at.
    ASSERT_TRUE(test::PollUntilReady(client, *request));

    EXPECT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(request->status(), 200);
    EXPECT_EQ(request->body(), R"({"track":"ARG"})");
    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].target, "/api/challenge/data?round=3&lang=es");
    EXPECT_EQ(sent[0].body, "");
    // Comparing whole lists checks order, number and values at once; a dropped empty header or a
    // collapsed double space would show.
    EXPECT_EQ(OnlyNamed(sent[0].headers, headers),
              (test::HeaderList{{"Authorization", kApiKey}, {"X-Torvex-Note", "two  words"}, {"X-Torvex-Empty", ""}}));
}

// One form field and the exact text it must become in the request body.
struct FormCase {
    const char* what;
    FormField field;
    const char* onTheWire;
};

// Sent together as one form, in this order.
const FormCase kFormCases[] = {
    {"plain text as it is", {"challenge_id", "TEST1"}, "challenge_id=TEST1"},
    {"a space", {"username", "Ana Paula"}, "username=Ana%20Paula"},
    {"the form's own separators", {"name", "a&b=c"}, "name=a%26b%3Dc"},
    {"a plus is not a space", {"track", "1+1"}, "track=1%2B1"},
    {"a percent sign", {"note", "100%"}, "note=100%25"},
    {"two-byte UTF-8", {"owner", "ñandú"}, "owner=%C3%B1and%C3%BA"},
    {"four-byte UTF-8", {"flag", "🏁"}, "flag=%F0%9F%8F%81"},
    {"unreserved marks untouched", {"tag", "a-b.c_d~e"}, "tag=a-b.c_d~e"},
    {"a line feed left by an echo service", {"ip", "203.0.113.7\n"}, "ip=203.0.113.7%0A"},
    {"reserved URL characters", {"path", "/?#[]@!$'()*,;:"}, "path=%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%3A"},
    {"an empty value", {"user_number", ""}, "user_number="},
    {"a name that needs encoding", {"lap time", "1"}, "lap%20time=1"},
    {"a repeated name keeps both, in order", {"challenge_id", "again"}, "challenge_id=again"},
};

// Joins all cases into one form, so that the separators between fields and the order of fields are
// tested along with the encoding.
TEST(HttpSend, PostSendsTheFormEncodedFieldsInOrder) {
    TestHttpServer server;
    HttpClient client;
    Form form;
    std::string expected;
    for (const auto& c : kFormCases) {
        form.push_back(c.field);
        // No separator before the first field: the text grows from "challenge_id=TEST1" to
        // "challenge_id=TEST1&username=Ana%20Paula". The std::string is needed because two C
        // strings cannot be added.
        expected += (expected.empty() ? "" : "&") + std::string(c.onTheWire);
    }
    auto request = client.Post(server.Url("/api/challenge"), form, {{"Authorization", kApiKey}});
    ASSERT_TRUE(test::PollUntilReady(client, *request));
    ASSERT_TRUE(request->ok()) << request->error();

    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].target, "/api/challenge");
    EXPECT_EQ(sent[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[0].Header("Authorization"), kApiKey);
    EXPECT_EQ(sent[0].Header("Expect"), std::nullopt);  // no 100-continue stall on large forms
    // Stricter than decoding: a space sent as "+" would be read back correctly by a form decoder,
    // yet fail here.
    EXPECT_EQ(sent[0].body, expected);
    // And a standard decoder reads back exactly what was given, field by field.
    auto decoded = test::DecodeForm(sent[0].body);
    // The sizes must agree before the loop uses one index for both lists. The decoded form is an
    // ordered list, so the repeated challenge_id is compared twice, each time with its own value.
    ASSERT_EQ(decoded.size(), std::size(kFormCases));
    for (size_t i = 0; i < decoded.size(); ++i) {
        SCOPED_TRACE(kFormCases[i].what);
        EXPECT_EQ(decoded[i].first, kFormCases[i].field.name);
        EXPECT_EQ(decoded[i].second, kFormCases[i].field.value);
    }
}

// The caller writes the name in lower case, since header names in HTTP ignore case: the client
// must see that a content type is already there and not add its default beside it.
TEST(HttpSend, PostKeepsAContentTypeTheCallerGives) {
    TestHttpServer server;
    HttpClient client;
    auto request = client.Post(server.Url("/raw"), {{"a", "1"}}, {{"content-type", "text/plain"}});
    ASSERT_TRUE(test::PollUntilReady(client, *request));
    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    int contentTypes = 0;
    // Each match adds 1, in either spelling, so a default sent next to the caller's header would
    // give 2.
    for (const auto& [name, value] : sent[0].headers) contentTypes += name == "content-type" || name == "Content-Type";
    EXPECT_EQ(contentTypes, 1);
    EXPECT_EQ(sent[0].Header("Content-Type"), "text/plain");
}

TEST(HttpSend, AHeaderThatWouldSplitTheRequestIsRefusedUnsent) {
    TestHttpServer server;
    HttpClient client;
    LogCapture log;
    // A carriage return and line feed end a header line, so sent as it is this value would become
    // two headers, the second being X-Injected.
    auto request = client.Get(server.Url("/api/servers"), {{"Authorization", std::string(kApiKey) + "\r\nX-Injected: 1"}});
    EXPECT_TRUE(request->ready());  // refused at once, nothing in flight
    EXPECT_FALSE(request->ok());
    EXPECT_EQ(client.inFlight(), 0u);
    // Gives a request started by mistake the chance to go out before the server's list is checked.
    for (int i = 0; i < 20; ++i) client.Poll();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(test::LinesWith(log, "HTTP GET " + server.Url("/api/servers") + " failed: "), 1);
    // The refused value holds the key, so the log line may say that a header was bad but not quote
    // it.
    EXPECT_FALSE(log.Contains(kApiKey));
    EXPECT_FALSE(log.Contains("X-Injected"));
}

// What the server answers, and whether the client should count it as a success.
struct AnswerCase {
    const char* what;
    int status;
    const char* body;
    bool ok;
};

const AnswerCase kAnswers[] = {
    {"plain success", 200, R"({"items":[]})", true},
    {"any 2xx is success", 201, "created", true},
    {"success without a body", 204, "", true},
    {"a redirect is not followed, and not success", 301, "moved", false},
    {"a client error keeps its body for the log", 404, "no such challenge", false},
    {"a server error", 500, "database down", false},
};

// Checks that a refusal by the server still delivers its status and body: a 404 is not ok, but its
// "no such challenge" can be read.
TEST(HttpAnswer, StatusAndBodyComeBackAndOnlyNon2xxIsLoggedAsFailed) {
    for (const auto& c : kAnswers) {
        SCOPED_TRACE(c.what);
        TestHttpServer server;
        server.SetReply(Reply::With(c.status, c.body));
        HttpClient client;
        LogCapture log;
        auto request = client.Get(server.Url("/api/challenge/data"), {{"Authorization", kApiKey}});
        ASSERT_TRUE(test::PollUntilReady(client, *request));
        for (int i = 0; i < 10; ++i) client.Poll();  // a finished request logs nothing more

        EXPECT_EQ(request->status(), c.status);
        EXPECT_EQ(request->body(), c.body);
        EXPECT_EQ(request->ok(), c.ok);
        // The error text is empty exactly when the request is ok, so callers may test either.
        EXPECT_EQ(request->error().empty(), c.ok);
        // Searches for the bare word, so a second failure line in other words would be counted
        // too.
        EXPECT_EQ(test::LinesWith(log, "failed"), c.ok ? 0 : 1);
        if (!c.ok) {
            EXPECT_TRUE(log.Contains("HTTP GET " + server.Url("/api/challenge/data") + " failed: status " +
                                     std::to_string(c.status)));
        }
        EXPECT_FALSE(log.Contains(kApiKey));
    }
}

TEST(HttpAnswer, AnAnswerOverTheSizeCapFailsInsteadOfFillingMemory) {
    TestHttpServer server;
    // One byte over the cap is the smallest body that must fail.
    server.SetReply(Reply::With(200, std::string(HttpClient::kMaxBodyBytes + 1, 'x')));
    HttpClient client;
    LogCapture log;
    auto request = client.Get(server.Url("/big"));
    ASSERT_TRUE(test::PollUntilReady(client, *request));
    EXPECT_FALSE(request->ok());
    // The server did say 200, but an answer cut off at the cap counts as no answer: status 0, and
    // no partial body.
    EXPECT_EQ(request->status(), 0);
    EXPECT_TRUE(request->body().empty());
    EXPECT_EQ(test::LinesWith(log, "HTTP GET " + server.Url("/big") + " failed: "), 1);
}

// Both replies are held back until ReleaseHeld, which lets the test look at the client while two
// requests are open.
TEST(HttpConcurrency, TwoPostsInFlightBothArriveThenEachGetsItsOwnAnswer) {
    TestHttpServer server;
    server.SetReply("/lap/1", Reply::Held("first"));
    server.SetReply("/lap/2", Reply::Held("second"));
    HttpClient client;
    auto first = client.Post(server.Url("/lap/1"), {{"time", "65500"}}, {{"Authorization", kApiKey}});
    auto second = client.Post(server.Url("/lap/2"), {{"time", "64250"}}, {{"Authorization", kApiKey}});

    // Both reach the server while neither has an answer: they are not sent one after the other.
    ASSERT_TRUE(test::PollUntil(client, [&] { return server.requests().size() == 2; }));
    EXPECT_FALSE(first->ready());
    EXPECT_FALSE(second->ready());
    EXPECT_EQ(client.inFlight(), 2u);

    server.ReleaseHeld();
    ASSERT_TRUE(test::PollUntil(client, [&] { return first->ready() && second->ready(); }));
    // Different bodies for the two paths show that the answers were not swapped.
    EXPECT_EQ(first->body(), "first");
    EXPECT_EQ(second->body(), "second");
    EXPECT_EQ(client.inFlight(), 0u);
    std::vector<std::string> bodies;
    for (const auto& r : server.requests()) bodies.push_back(r.path + " " + r.body);
    // Requests sent side by side may arrive in either order, so the list is sorted before it is
    // compared.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"/lap/1 time=65500", "/lap/2 time=64250"}));
}

TEST(HttpConcurrency, ARequestWithoutAnAnswerHoldsUpNoOther) {
    TestHttpServer server;
    server.SetReply("/silent", Reply::NeverAnswer());
    server.SetReply("/api/servers", Reply::After(20ms, R"({"items":[]})"));
    HttpClient client;
    // The silent request goes out first, so in a queue it would block the list request behind it.
    auto silent = client.Post(server.Url("/silent"), {{"time", "1"}});
    auto list = client.Get(server.Url("/api/servers"));
    ASSERT_TRUE(test::PollUntilReady(client, *list));
    EXPECT_TRUE(list->ok());
    EXPECT_FALSE(silent->ready());  // still waiting, well within the 15 s default
}

// One way to get no answer at all, for either method.
struct FailureCase {
    const char* what;
    bool post;
    bool serverDown;  // else: the server accepts and never answers
    const char* reasonHint;
};

const FailureCase kFailures[] = {
    {"GET, server down", false, true, "connect"},
    {"POST, server down", true, true, "connect"},
    {"GET, server never answers", false, false, "timed out"},
    {"POST, server never answers", true, false, "timed out"},
};

// Runs the client as the game does, polled by the runtime's frames with a routine waiting on the
// request, and checks that a failure ends the wait, is logged once and gives away none of the
// values sent.
TEST(HttpFailure, EndsWithAnErrorAndOneLogLineWhileFramesKeepRunning) {
    // Distinctive texts, so that finding one in the log can only mean it leaked from the request.
    const std::string formSecret = "form-value-7731";
    const std::string querySecret = "query-value-5518";
    for (const auto& c : kFailures) {
        SCOPED_TRACE(c.what);
        TestHttpServer server;
        server.SetReply(Reply::NeverAnswer());
        DownServer down;
        const std::string base = c.serverDown ? down.Url("/api/challenge") : server.Url("/api/challenge");
        const std::string url = base + "?key=" + querySecret;

        // Declared before the client and so destroyed after it, since the client is polled from
        // this runtime's frames.
        Runtime runtime;
        HttpClient client;
        // Short, because the silent cases have to wait it out in full.
        client.SetTimeout(300ms);
        client.PollEachFrame(runtime);
        LogCapture log;
        // The awaiter starts the request through this function and then waits for it in a routine,
        // counting its updates until it resumes.
        test::Awaiter& awaiter = test::StartAwaiter(runtime, [&] {
            HttpHeaders headers = {{"Authorization", kApiKey}};
            return c.post ? client.Post(url, {{"time", formSecret}}, headers) : client.Get(url, headers);
        });
        ASSERT_TRUE(test::RunFramesUntil(runtime, [&] { return awaiter.resumed; }));
        runtime.RunFrames(30);  // nothing more is logged afterwards

        const HttpRequest& request = *awaiter.request;
        EXPECT_FALSE(request.ok());
        EXPECT_EQ(request.status(), 0);
        // Only a fragment of the reason is compared, so the rest of the wording may differ.
        EXPECT_NE(request.error().find(c.reasonHint), std::string::npos) << request.error();
        if (!c.serverDown) {
            // A call that blocked for the 300 ms would leave hardly any updates. The check skips
            // the cases with the server down, where the refusal can come within a few frames.
            EXPECT_GT(awaiter.updatesWhileWaiting, 10);  // the wait never held up a frame
        }
        EXPECT_EQ(test::LinesWith(log, "failed"), 1);
        // Built from base, not url: the line must show the address without its query.
        EXPECT_TRUE(log.Contains(std::string("HTTP ") + (c.post ? "POST " : "GET ") + base + " failed: " +
                                 request.error()));
        // Goes through the whole log, not just the failure line, as a key in any other message
        // would be a leak too.
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.find(kApiKey), std::string::npos) << line;
            EXPECT_EQ(line.find(formSecret), std::string::npos) << line;
            EXPECT_EQ(line.find(querySecret), std::string::npos) << line;
        }
    }
}

// The URLs depend on a server made inside the loop, so each case holds functions that build them.
// The lambdas capture nothing, which is what lets them convert to plain function pointers.
struct LoggedUrlCase {
    const char* what;
    std::string (*make)(const DownServer&);
    std::string (*logged)(const DownServer&);
};

// Where the secret sits in the URL, and the URL the log line may show.
const LoggedUrlCase kLoggedUrls[] = {
    {"in the query", [](const DownServer& d) { return d.Url("/api/servers?key=url-secret-0042"); },
     [](const DownServer& d) { return d.Url("/api/servers"); }},
    {"in a fragment", [](const DownServer& d) { return d.Url("/api/servers#url-secret-0042"); },
     [](const DownServer& d) { return d.Url("/api/servers"); }},
    {"as user info",
     [](const DownServer& d) { return d.Url("/api/servers").insert(7, "player:url-secret-0042@"); },
     [](const DownServer& d) { return d.Url("/api/servers"); }},
};

TEST(HttpFailure, TheLoggedUrlLeavesOutQueryFragmentAndUserInfo) {
    for (const auto& c : kLoggedUrls) {
        SCOPED_TRACE(c.what);
        DownServer down;
        HttpClient client;
        LogCapture log;
        auto request = client.Get(c.make(down));
        ASSERT_TRUE(test::PollUntilReady(client, *request));
        EXPECT_EQ(test::LinesWith(log, "HTTP GET " + c.logged(down) + " failed: "), 1);
        // Covers the reason at the end of the line as well, which could repeat the full URL.
        EXPECT_FALSE(log.Contains("url-secret-0042"));
    }
}

// Has three requests open when the client goes: one awaited by a routine, one held by the test and
// one whose handle was dropped at once.
TEST(HttpShutdown, DestroyingTheClientCancelsRequestsInFlight) {
    TestHttpServer server;
    server.SetReply(Reply::NeverAnswer());
    Runtime runtime;
    LogCapture log;
    // Lives outside the inner block, so the request can still be read after the client is gone.
    std::shared_ptr<HttpRequest> posted;
    {
        // The block ends the client's life before the runtime's, which is the order under test.
        HttpClient client;
        client.PollEachFrame(runtime);
        test::Awaiter& awaiter = test::StartAwaiter(runtime, [&] { return client.Get(server.Url("/api/servers")); });
        posted = client.Post(server.Url("/api/challenge"), {{"time", "1"}});
        client.Post(server.Url("/api/server"), {{"ip", "203.0.113.7"}});  // let go at once: still sent
        // Waits until the server has seen all three, so that the cancelling hits requests truly on
        // their way. The count also proves that the dropped one was sent.
        ASSERT_TRUE(test::RunFramesUntil(runtime, [&] { return server.requests().size() == 3; }));
        ASSERT_FALSE(awaiter.resumed);
    }
    // Nothing polls any more, so the destructor itself must have finished the request.
    EXPECT_TRUE(posted->ready());
    EXPECT_EQ(posted->error(), "cancelled");
    // The routine waiting on a cancelled request ends, and frames run on without the client.
    auto* awaiter = runtime.scenes().active().Find("Client")->GetComponent<test::Awaiter>();
    // The routine notices the cancelled request only when frames run, so these must come before
    // the checks on it.
    runtime.RunFrames(5);
    EXPECT_TRUE(awaiter->resumed);
    EXPECT_EQ(awaiter->request->error(), "cancelled");
    // A routine left waiting on a client that no longer exists would still be counted here.
    EXPECT_EQ(runtime.routineCount(), 0u);
    EXPECT_EQ(test::LinesWith(log, "failed"), 0);  // shutting down is no failure
}

}  // namespace
}  // namespace torvex
