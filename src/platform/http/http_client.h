#pragma once
// The HTTP client: asynchronous GET and POST advanced once per frame on the main thread, and a
// blocking GET for the few reads made while a scene starts.
//
//   auto request = http.Post(url, {{"track", "ARG"}, {"time", "65500"}}, {{"Authorization", key}});
//   co_await *request;                       // inside a Routine
//   if (request->ok()) Use(request->body());
//
// Requests make progress only in Poll(), which the app calls once per frame (PollEachFrame
// hooks it into the runtime's input phase). Poll never waits on the network. Every request ends:
// answered, failed, or timed out after timeout(); a failed one writes exactly one log line,
// "HTTP <method> <url without query> failed: <reason>". Header and form values never reach
// the log. The client keeps a request going when its caller lets go of it.
//
// Main thread only.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/http_request.h"

namespace torvex {

class Runtime;

class HttpClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};
    /// A larger answer fails the request instead of filling memory.
    static constexpr size_t kMaxBodyBytes = 8u << 20;

    HttpClient();
    /// Cancels the requests still in flight: they become ready with the error "cancelled".
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Whole time a request may take, from start to last byte. Applies to requests started
    /// afterwards; at least 1 ms.
    void SetTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds timeout() const;

    std::shared_ptr<HttpRequest> Get(const std::string& url, const HttpHeaders& headers = {});
    /// Sends `form` URL-encoded as application/x-www-form-urlencoded, unless `headers` names
    /// another Content-Type.
    std::shared_ptr<HttpRequest> Post(const std::string& url, const Form& form, const HttpHeaders& headers = {});

    /// Blocks until the answer's body arrives or the request fails (logged, as above) or times
    /// out. Only for reads made while a scene starts.
    std::optional<std::string> GetBlocking(const std::string& url, const HttpHeaders& headers = {});

    /// Advances every request in flight without waiting and completes those that ended.
    void Poll();
    /// Calls Poll() in every frame's input phase, before routines resume. Harmless after the
    /// client is gone.
    void PollEachFrame(Runtime& runtime);

    size_t inFlight() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace torvex
