// The blocking GET used while a scene starts: the body as sent, or nothing and one log line,
// always within the client's time-out.

#include <gtest/gtest.h>

#include <future>

#include "platform/http/http_client.h"
#include "platform/http/http_test_util.h"
#include "support/test_http_server.h"

namespace torvex {
namespace {

using namespace std::chrono_literals;
using test::Reply;

enum class Server { Answers, Down, Silent };

struct BlockingCase {
    const char* what;
    Server server;
    Reply reply;
    std::optional<std::string> body;
};

const BlockingCase kCases[] = {
    {"the echo service's body, trailing line feed kept", Server::Answers, Reply::With(200, "203.0.113.7\n"),
     "203.0.113.7\n"},
    {"an empty body is still an answer", Server::Answers, Reply::With(200, ""), ""},
    {"an answer that comes late but within the time-out", Server::Answers, Reply::After(50ms, "late"), "late"},
    {"a non-2xx status", Server::Answers, Reply::With(404, "not here"), std::nullopt},
    {"server down", Server::Down, {}, std::nullopt},
    {"server never answers", Server::Silent, Reply::NeverAnswer(), std::nullopt},
};

TEST(HttpBlockingGet, ReturnsTheBodyOrNothingWithOneLogLine) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        test::TestHttpServer server;
        server.SetReply(c.reply);
        test::DownServer down;
        const std::string url = c.server == Server::Down ? down.Url("/serverinfo") : server.Url("/serverinfo");
        HttpClient client;
        client.SetTimeout(c.server == Server::Silent ? 300ms : 5000ms);
        LogCapture log;

        // On another thread only so that a hang fails the test instead of stalling it.
        auto result = std::async(std::launch::async, [&] { return client.GetBlocking(url, {{"X-Probe", "1"}}); });
        ASSERT_EQ(result.wait_for(test::kGenerousBound), std::future_status::ready);
        EXPECT_EQ(result.get(), c.body);
        EXPECT_EQ(test::LinesWith(log, "HTTP GET " + url + " failed: "), c.body ? 0 : 1);
        if (c.server != Server::Down) {
            auto sent = server.requests();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].method, "GET");
            EXPECT_EQ(sent[0].Header("X-Probe"), "1");
        }
    }
}

}  // namespace
}  // namespace torvex
