#pragma once
// One HTTP request started by HttpClient, and the header and form types it is sent with.
//
// A routine waits for it with `co_await *request`; the client fills it in during
// HttpClient::Poll on the main thread, so its state never changes in the middle of a frame.

#include <string>
#include <vector>

namespace torvex {

namespace http_internal {
struct RequestAccess;
}

struct HttpHeader {
    std::string name;
    std::string value;  ///< never written to the log: it may be the API key
};
/// Sent in this order. The client adds only Host, User-Agent, Accept and, for a form,
/// Content-Type (unless given here).
using HttpHeaders = std::vector<HttpHeader>;

struct FormField {
    std::string name;
    std::string value;  ///< never written to the log
};
/// An application/x-www-form-urlencoded body, fields in this order.
using Form = std::vector<FormField>;

class HttpRequest {
public:
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    /// True once it has an answer, has failed, timed out or been cancelled. Never goes back.
    bool ready() const { return ready_; }
    /// Ready with a 2xx answer.
    bool ok() const { return ready_ && error_.empty(); }
    /// The answer's status code; 0 while pending and when no complete answer came.
    int status() const { return status_; }
    /// The answer's body, also for a non-2xx status; empty otherwise.
    const std::string& body() const { return body_; }
    /// Why it failed ("status 404", a transport error, "cancelled"); empty when ok().
    const std::string& error() const { return error_; }

private:
    friend struct http_internal::RequestAccess;
    HttpRequest() = default;

    bool ready_ = false;
    int status_ = 0;
    std::string body_;
    std::string error_;
};

}  // namespace torvex
