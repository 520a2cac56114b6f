// The game reads the race web service's replies as JSON into its challenge and server-list
// records, and writes reply bodies to its log: any bytes a server sends must give a record or
// nothing, and a log line of bounded size, never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "online/race_web_service.h"
#include "platform/http/json_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (auto object = torvex::ParseJsonObject(body)) {
        for (const char* field : {"challenge_id", "track", "time", "username", "user_number"}) (void)object->Text(field);
        if (auto items = object->Objects("items"))
            for (const auto& item : *items)
                if (item)
                    for (const char* field : {"name", "owner", "track", "ip"}) (void)item->Text(field);
    }
    (void)torvex::ParseChallengeData(body);
    (void)torvex::ParseServerList(body);
    const std::string logged = torvex::BodyForLog(body);
    if (logged.find('\n') != std::string::npos || logged.size() > 8 * 1024) std::abort();
    return 0;
}
