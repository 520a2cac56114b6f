// The race web service reads every POST body with ParseForm, then a lap report or a server
// registration from it: any bytes a client sends must give a form and a checked record or a
// refusal, never a crash, and an accepted lap must be in range.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "raceweb/form.h"
#include "raceweb/lap_lengths.h"
#include "raceweb/submissions.h"

using namespace torvex::raceweb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    torvex::Result<Form> form = ParseForm(body);
    if (!form) return 0;
    if (torvex::Result<Lap> lap = ReadLap(*form, 0)) {
        if (lap->timeMs < 0 || lap->timeMs > kMaxLapMs || lap->userNumber.size() != 4 || lap->username.empty()) std::abort();
    }
    (void)ReadServer(*form, 0);
    return 0;
}
