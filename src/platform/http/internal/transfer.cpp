/*
 * Sets up one libcurl easy handle for a request, gathers the bytes of the answer and turns
 * libcurl's result code into a status, a body and an error text. The constructor vets the headers
 * and sets the options; a non-empty refusal_ afterwards means the handle must not be run. While
 * the transfer runs, OnData collects the body, and Finish then reads the result. Fail is the
 * ending without an answer, and every failure text passes through LogFailure, which uses the URL
 * already shortened by UrlForLog.
 */
#include "platform/http/internal/transfer.h"

#include "platform/engine/log.h"
#include "platform/http/http_client.h"
#include "platform/http/internal/url_text.h"

namespace torvex::http_internal {

void EnsureCurlReady() {
    struct Global {
        Global() { curl_global_init(CURL_GLOBAL_DEFAULT); }
        ~Global() { curl_global_cleanup(); }
    };
    // A function-local static: the first call runs the global init, once even when threads race
    // here, and the cleanup runs at process exit.
    static Global global;
}

Transfer::Transfer(const char* method, const std::string& url, const HttpHeaders& headers, const Form* form,
                   std::chrono::milliseconds timeout)
    : method_(method), logUrl_(UrlForLog(url)) {
    for (const auto& header : headers) {
        refusal_ = CheckHeader(header);
        if (!refusal_.empty()) return;
    }
    EnsureCurlReady();
    easy_ = curl_easy_init();
    if (!easy_) {
        refusal_ = "libcurl could not start";
        return;
    }

    bool hasContentType = false;
    bool listOk = true;
    auto append = [&](const std::string& line) {
        // On failure curl_slist_append returns null and leaves the old list intact, so the old
        // head is kept for the destructor to free and listOk remembers the loss.
        curl_slist* grown = curl_slist_append(headerList_, line.c_str());
        if (grown) headerList_ = grown;
        listOk = listOk && grown;
    };
    for (const auto& header : headers) {
        hasContentType = hasContentType || EqualsIgnoringCase(header.name, "Content-Type");
        // "Name;" is how libcurl sends an empty value; "Name:" would drop the header.
        append(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
    }
    if (form) {
        if (!hasContentType) append("Content-Type: application/x-www-form-urlencoded");
        append("Expect:");  // no 100-continue round trip before larger forms
        postBody_ = EncodeForm(*form);
    }
    if (!listOk) {
        refusal_ = "out of memory for the headers";
        return;
    }

    // Leads from the bare handle back to this object. The handle also holds pointers to errorText_
    // and, for OnData, to this object, so a Transfer must stay at its address while in use.
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM
    // libcurl takes 0 as no time limit.
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // A settings URL must not read local files or reach other protocols.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Torvex");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    // Stops an answer whose announced size is too large before its body is read; OnData holds the
    // same limit for sizes that were not announced.
    curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(HttpClient::kMaxBodyBytes));
    if (form) {
        // With an explicit size the body is taken by length, and a form without fields still goes
        // out as a POST with an empty body.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, postBody_.c_str());
    } else {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    if (curl_easy_setopt(easy_, CURLOPT_URL, url.c_str()) != CURLE_OK) refusal_ = "URL refused";
    if (!refusal_.empty()) {
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
    }
}

Transfer::~Transfer() {
    // The handle goes first because it still refers to the header list.
    if (easy_) curl_easy_cleanup(easy_);
    curl_slist_free_all(headerList_);
}

size_t Transfer::OnData(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    size_t bytes = size * count;
    // Checked before appending, so received_ stays within the limit; a body of exactly
    // kMaxBodyBytes still passes.
    if (transfer->received_.size() + bytes > HttpClient::kMaxBodyBytes) {
        transfer->tooLarge_ = true;
        return 0;  // any short count stops the transfer
    }
    transfer->received_.append(data, bytes);
    return bytes;
}

Outcome Transfer::Finish(CURLcode code) {
    if (code != CURLE_OK) {
        std::string reason;
        // tooLarge_ is asked first: the short count from OnData reaches us as a general write
        // error, whose text would hide the real reason.
        if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
            reason = "answer larger than " + std::to_string(HttpClient::kMaxBodyBytes) + " bytes";
        } else if (errorText_[0] != '\0') {
            reason = errorText_;
            while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
        } else {
            reason = curl_easy_strerror(code);
        }
        return Fail(reason);
    }
    // libcurl writes a long through this pointer, so an int would be too small on some platforms.
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    Outcome outcome{static_cast<int>(status), std::move(received_), {}};
    // An answer outside 2xx keeps its status and body, unlike a transport failure: a 404 gives
    // status 404, its page as the body and the error "status 404".
    if (status < 200 || status > 299) {
        outcome.error = "status " + std::to_string(status);
        LogFailure(outcome.error);
    }
    return outcome;
}

Outcome Transfer::Fail(const std::string& reason) const {
    LogFailure(reason);
    return Outcome{0, {}, reason};
}

void Transfer::LogFailure(const std::string& reason) const {
    Log::Write("HTTP " + method_ + " " + logUrl_ + " failed: " + reason);
}

}  // namespace torvex::http_internal
