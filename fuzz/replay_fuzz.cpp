// A replay file comes from the player's folder or from anyone who sends one: any bytes must
// give a replay or one line of refusal, never a crash; and a replay read is written back to the
// same bytes' meaning.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "replay/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    torvex::Result<torvex::Replay> replay = torvex::DecodeReplay(bytes);
    if (!replay) {
        if (replay.error().find('\n') != std::string::npos) std::abort();
        return 0;
    }
    torvex::Result<torvex::Replay> again = torvex::DecodeReplay(torvex::EncodeReplay(*replay));
    if (!again || !(*again == *replay)) std::abort();
    return 0;
}
