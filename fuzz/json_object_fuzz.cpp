// The game reads the race web service's replies with ParseJsonObject: any bytes a server
// sends must give an object or nothing, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/http/json_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    auto object = torvex::ParseJsonObject(body);
    if (!object) return 0;
    for (const char* field : {"challenge_id", "track", "time", "username", "user_number", "items"}) (void)object->Text(field);
    if (auto items = object->Objects("items"))
        for (const auto& item : *items)
            for (const char* field : {"name", "owner", "track", "ip"}) (void)item.Text(field);
    return 0;
}
