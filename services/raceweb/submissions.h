#pragma once
// What a lap report and a server registration must hold, checked field by field before
// anything is stored. Each refusal is one line for the client's 400 reply.

#include <string_view>

#include "platform/engine/result.h"
#include "raceweb/form.h"
#include "raceweb/storage.h"

namespace torvex::raceweb {

inline constexpr std::size_t kMaxUsername = 24;    ///< characters
inline constexpr std::size_t kMaxServerText = 32;  ///< characters of a server's name, owner, track
inline constexpr std::size_t kMaxIdText = 64;      ///< characters of a challenge id or track as sent

/// The lap report's fields, each of the right form: `time` whole milliseconds up to an hour,
/// `username` 1..24 printable characters, `user_number` four ASCII digits. Whether it belongs
/// to the current challenge, and the circuit's minimum, are the caller's to check.
Result<Lap> ReadLap(const Form& form, UnixSeconds now);

/// A server registration's fields: `ip` a dotted IPv4, `name`, `owner` and `track` 1..32
/// printable characters. Whether the caller may register that ip is the caller's to check.
Result<ServerEntry> ReadServer(const Form& form, UnixSeconds now);

}  // namespace torvex::raceweb
