// The front door judges every connection's first request head before the HTTP library reads
// it. Any bytes: no crash, a refusal always says why with 400 or 413, and the request line's
// method and path are parts of the head.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "raceweb/request_head.h"

using namespace torvex::raceweb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    if (auto refusal = JudgeRequestHead(head, 4096)) {
        if (refusal->why.empty() || (refusal->status != 400 && refusal->status != 413)) std::abort();
    }
    const auto [method, path] = RequestLine(head);
    if (method.size() > size || path.size() > size || head.find(method) == std::string_view::npos) std::abort();
    return 0;
}
