#pragma once
// Text checks and escapes for what clients send and what the service writes back.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace torvex::raceweb {

/// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool ValidUtf8(std::string_view text);

/// The number of characters (code points) of `text` when it is valid UTF-8 holding only
/// printable characters (no C0 or C1 control, no DEL); nothing otherwise.
std::optional<std::size_t> PrintableLength(std::string_view text);

/// `text` for HTML element content and quoted attribute values: & < > " ' escaped.
std::string HtmlEscape(std::string_view text);

/// `text` fit for one log line: bytes outside printable ASCII as \xNN, cut after `limit` bytes.
std::string LogSafe(std::string_view text, std::size_t limit = 200);

}  // namespace torvex::raceweb
