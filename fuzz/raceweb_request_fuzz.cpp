// The race web service answers whatever a client sends: any method, path, API key, body and
// caller must give a reply with a real status and, where it says JSON, a body that parses;
// never a crash. The store holds one valid key and a current challenge, so the fuzzer reaches
// the routes behind the key check too.
//
// Input: up to four requests, each drawn by FuzzedDataProvider.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "raceweb/api_keys.h"
#include "raceweb/service.h"
#include "services/raceweb/memory_storage.h"

using namespace torvex::raceweb;

namespace {

constexpr const char* kKey = "fuzz-key-0123456789";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    MemoryStorage store;
    if (!store.AddKey("fuzz", HashApiKey(kKey), 1000) || !store.SetChallenge({"Week 1", "MonacoGP"}, 1000)) std::abort();
    Service service(store, [] { return UnixSeconds{2000}; }, {"fuzz", "memory"}, [](std::string_view) {});
    for (int n = 0; n < 4 && in.remaining_bytes() > 0; ++n) {
        static const char* const kMethods[] = {"GET", "POST", "PUT", "HEAD"};
        static const char* const kPaths[] = {"api/challenge/data", "api/challenge", "api/servers", "api/server",
                                            "ip", "serverinfo", "results"};
        const std::string method = in.ConsumeBool() ? kMethods[in.ConsumeIntegralInRange(0, 3)] : in.ConsumeRandomLengthString(8);
        std::string path = in.ConsumeBool() ? kPaths[in.ConsumeIntegralInRange(0, 6)] : in.ConsumeRandomLengthString(40);
        if (in.ConsumeBool()) path = "/" + path;
        const int keying = in.ConsumeIntegralInRange(0, 2);  // none, the valid key, any text
        const std::string key = keying == 1 ? kKey : in.ConsumeRandomLengthString(40);
        const std::string caller = in.ConsumeBool() ? "203.0.113.7" : in.ConsumeRandomLengthString(46);
        const std::string body = in.ConsumeRandomLengthString(kMaxBodyBytes);
        Request request{method, path, std::nullopt, body, caller};
        if (keying != 0) request.authorization = key;
        const Reply reply = service.Handle(request);
        if (reply.status < 200 || reply.status > 599) std::abort();
        if (reply.contentType == "application/json" && nlohmann::json::parse(reply.body, nullptr, false).is_discarded())
            std::abort();
    }
    return 0;
}
