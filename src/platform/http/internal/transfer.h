#pragma once
// One libcurl easy handle set up for a request, with everything it points to, and how its
// end is turned into a status, a body and an error. Shared by the asynchronous and the
// blocking requests.

#include <curl/curl.h>

#include <chrono>
#include <string>

#include "platform/http/http_request.h"

namespace torvex::http_internal {

struct Outcome {
    int status = 0;
    std::string body;
    std::string error;  ///< empty for a 2xx answer
};

class Transfer {
public:
    /// `form` null: a GET. When the request cannot be sent, refusal() says why and easy() is null.
    Transfer(const char* method, const std::string& url, const HttpHeaders& headers, const Form* form,
             std::chrono::milliseconds timeout);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_; }
    const std::string& refusal() const { return refusal_; }

    /// After libcurl ended the transfer with `code`. Writes the one failure line when it failed.
    Outcome Finish(CURLcode code);
    /// Ends a request that never ran (refused, or libcurl would not take it): its failure line.
    Outcome Fail(const std::string& reason) const;

private:
    static size_t OnData(char* data, size_t size, size_t count, void* self);
    void LogFailure(const std::string& reason) const;

    std::string method_;
    std::string logUrl_;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::string postBody_;  // libcurl reads it in place while the transfer runs
    std::string received_;
    bool tooLarge_ = false;
    std::string refusal_;
    char errorText_[CURL_ERROR_SIZE] = {};
};

/// curl_global_init once per process, before the first handle.
void EnsureCurlReady();

}  // namespace torvex::http_internal
