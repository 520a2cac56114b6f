#pragma once
// How the client makes requests and fills them in; nothing else may.

#include <cassert>
#include <memory>
#include <utility>

#include "platform/http/http_request.h"
#include "platform/http/internal/transfer.h"

namespace torvex::http_internal {

struct RequestAccess {
    static std::shared_ptr<HttpRequest> Make() { return std::shared_ptr<HttpRequest>(new HttpRequest()); }

    static void Complete(HttpRequest& request, Outcome outcome) {
        assert(!request.ready_);
        request.status_ = outcome.status;
        request.body_ = std::move(outcome.body);
        request.error_ = std::move(outcome.error);
        request.ready_ = true;
    }
};

}  // namespace torvex::http_internal
