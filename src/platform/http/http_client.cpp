/*
 * Runs HTTP requests through libcurl. Get and Post add a transfer to one shared multi handle, Poll
 * drives them all and completes those that ended, and GetBlocking bypasses the multi handle with a
 * transfer of its own. A request is completed on each path, whether refused at the start, ended in
 * Poll or cancelled, so a waiting caller gets an outcome. The state sits behind a shared pointer
 * so that the frame hook can tell when the client is gone.
 */
#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/http/internal/request_access.h"
#include "platform/http/internal/transfer.h"

namespace torvex {

using http_internal::Outcome;
using http_internal::RequestAccess;
using http_internal::Transfer;

struct HttpClient::Impl {
    struct Active {
        std::unique_ptr<Transfer> transfer;
        std::shared_ptr<HttpRequest> request;  // kept so that a dropped request still ends
    };

    CURLM* multi = nullptr;
    std::chrono::milliseconds timeout = kDefaultTimeout;
    std::vector<Active> active;

    Impl() {
        http_internal::EnsureCurlReady();
        multi = curl_multi_init();
    }
    ~Impl() {
        // Easy handles have to leave the multi handle before it is cleaned up.
        CancelAll();
        if (multi) curl_multi_cleanup(multi);
    }

    std::shared_ptr<HttpRequest> Start(const char* method, const std::string& url, const HttpHeaders& headers,
                                       const Form* form) {
        auto request = RequestAccess::Make();
        auto transfer = std::make_unique<Transfer>(method, url, headers, form, timeout);
        // A request that can't start is still returned, already completed with its error, so
        // callers handle it like one that failed later.
        if (!transfer->easy()) {
            RequestAccess::Complete(*request, transfer->Fail(transfer->refusal()));
        } else if (!multi || curl_multi_add_handle(multi, transfer->easy()) != CURLM_OK) {
            RequestAccess::Complete(*request, transfer->Fail("libcurl could not take the request"));
        } else {
            active.push_back({std::move(transfer), request});
        }
        return request;
    }

    void Poll() {
        if (active.empty()) return;
        int running = 0;
        // Does what can be done now and returns; the running count goes unused, since the messages
        // below tell which transfers ended.
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message dies with the handle's removal: copy what is needed first.
            CURL* easy = message->easy_handle;
            CURLcode code = message->data.result;
            auto it = std::find_if(active.begin(), active.end(),
                                   [easy](const Active& a) { return a.transfer->easy() == easy; });
            curl_multi_remove_handle(multi, easy);
            if (it == active.end()) continue;
            Outcome outcome = it->transfer->Finish(code);
            // The outcome and the request are taken out and the entry erased before completion. If
            // completing leads to a new Start, the list may grow without upsetting `it`, and
            // inFlight() no longer counts this request.
            auto request = std::move(it->request);
            active.erase(it);
            RequestAccess::Complete(*request, std::move(outcome));
        }
    }

    void CancelAll() {
        for (auto& a : active) {
            // Taken off the multi handle first, because clear() below frees the transfer.
            curl_multi_remove_handle(multi, a.transfer->easy());
            RequestAccess::Complete(*a.request, Outcome{0, {}, "cancelled"});
        }
        active.clear();
    }
};

HttpClient::HttpClient() : impl_(std::make_shared<Impl>()) {}

HttpClient::~HttpClient() {
    // Not left to the destructor of Impl: a hook that is in the middle of Poll holds a reference
    // and could keep Impl alive past this point.
    impl_->CancelAll();
}

void HttpClient::SetTimeout(std::chrono::milliseconds timeout) {
    impl_->timeout = std::max(timeout, std::chrono::milliseconds(1));  // 0 would mean never
}

std::chrono::milliseconds HttpClient::timeout() const {
    return impl_->timeout;
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, const HttpHeaders& headers) {
    return impl_->Start("GET", url, headers, nullptr);
}

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, const Form& form, const HttpHeaders& headers) {
    return impl_->Start("POST", url, headers, &form);
}

std::optional<std::string> HttpClient::GetBlocking(const std::string& url, const HttpHeaders& headers) {
    Transfer transfer("GET", url, headers, nullptr, impl_->timeout);
    if (!transfer.easy()) {
        transfer.Fail(transfer.refusal());
        return std::nullopt;
    }
    // Blocks the calling thread, so requests in flight stand still meanwhile: only Poll moves
    // them.
    Outcome outcome = transfer.Finish(curl_easy_perform(transfer.easy()));
    // An empty answer without an error comes back as an empty string, not as nullopt.
    if (!outcome.error.empty()) return std::nullopt;
    return std::move(outcome.body);
}

void HttpClient::Poll() {
    impl_->Poll();
}

void HttpClient::PollEachFrame(Runtime& runtime) {
    // A strong pointer would keep the state alive as long as the hook, and a plain `this` would
    // dangle. With the weak one, lock() fails once the client is gone and the hook does nothing.
    runtime.AddHook(FramePhase::Input, [weak = std::weak_ptr<Impl>(impl_)] {
        if (auto impl = weak.lock()) impl->Poll();
    });
}

size_t HttpClient::inFlight() const {
    return impl_->active.size();
}

}  // namespace torvex
