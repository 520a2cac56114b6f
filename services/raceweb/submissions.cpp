/*
 * Turns a submitted form into a Lap or a ServerEntry, stopping at the first field that fails and
 * returning the reason. Text fields are listed as name, limit and member pointer, so one loop
 * checks and copies them for either type, while digits, time and ip have checks of their own. The
 * record is returned only after the last check, so a caller never gets a half-filled one.
 */
#include "raceweb/submissions.h"

#include <string>
#include <tuple>

#include "raceweb/ipv4.h"
#include "raceweb/lap_lengths.h"
#include "raceweb/text.h"

namespace torvex::raceweb {
namespace {

/// Field `name` as 1..`max` printable characters.
Result<std::string> Text(const Form& form, std::string_view name, std::size_t max) {
    const std::string* value = form.Find(name);
    std::string field(name);
    if (!value) return Fail("missing field " + field);
    // The limit counts code points, not bytes: 24 letters of two bytes each are 48 bytes and still
    // fit a limit of 24. Malformed UTF-8 is refused here too.
    std::optional<std::size_t> length = PrintableLength(*value);
    if (!length) return Fail("field " + field + " holds a control character");
    if (*length == 0) return Fail("field " + field + " is empty");
    if (*length > max) return Fail("field " + field + " is longer than " + std::to_string(max) + " characters");
    return *value;
}

bool AllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // Empty text passes the loop untouched, so it has to be refused here.
    return !text.empty();
}

Result<int64_t> LapTime(const Form& form) {
    const std::string* value = form.Find("time");
    if (!value) return Fail("missing field time");
    // Whole milliseconds only: no sign, no fraction, no exponent, and few enough digits that
    // the number cannot overflow before the range check.
    if (!AllDigits(*value) || value->size() > 10) return Fail("field time is not whole milliseconds");
    // std::stoll throws on text without digits, which the check above rules out. Leading zeros are
    // harmless: "0000083500" gives 83500.
    int64_t ms = std::stoll(*value);
    if (ms > kMaxLapMs) return Fail("field time is over an hour");
    return ms;
}

template <class T>
using TextField = std::tuple<std::string_view, std::size_t, std::string T::*>;  // name, most characters, member

/// Copies the text fields `fields` of `form` into `into`, each checked as Text does.
template <class T>
Status ReadTexts(const Form& form, std::initializer_list<TextField<T>> fields, T& into) {
    for (const auto& [name, max, member] : fields) {
        Result<std::string> value = Text(form, name, max);
        if (!value) return Fail(value.error());
        // Fields before a failing one are already in `into` by then, so a caller must discard it
        // on failure, as both do.
        into.*member = std::move(*value);
    }
    return Ok();
}

}  // namespace

Result<Lap> ReadLap(const Form& form, UnixSeconds now) {
    Lap lap;
    lap.at = now;
    Status texts = ReadTexts<Lap>(form,
                                  {{"challenge_id", kMaxIdText, &Lap::challengeId},
                                   {"track", kMaxIdText, &Lap::track},
                                   {"username", kMaxUsername, &Lap::username}},
                                  lap);
    if (!texts) return Fail(texts.error());
    const std::string* number = form.Find("user_number");
    if (!number) return Fail("missing field user_number");
    if (number->size() != 4 || !AllDigits(*number)) return Fail("field user_number is not four digits");
    // Kept as text so that leading zeros survive: "0042" stays distinct from "42".
    lap.userNumber = *number;
    Result<int64_t> time = LapTime(form);
    if (!time) return Fail(time.error());
    lap.timeMs = *time;
    return lap;
}

Result<ServerEntry> ReadServer(const Form& form, UnixSeconds now) {
    ServerEntry entry;
    entry.seen = now;
    const std::string* ip = form.Find("ip");
    if (!ip) return Fail("missing field ip");
    // The parsed value serves only as the check; the entry keeps the text as sent.
    if (!ParseIpv4(*ip)) return Fail("field ip is not a dotted IPv4 address");
    entry.ip = *ip;
    Status texts = ReadTexts<ServerEntry>(form,
                                          {{"name", kMaxServerText, &ServerEntry::name},
                                           {"owner", kMaxServerText, &ServerEntry::owner},
                                           {"track", kMaxServerText, &ServerEntry::track}},
                                          entry);
    if (!texts) return Fail(texts.error());
    return entry;
}

}  // namespace torvex::raceweb
