#pragma once
// Standard base64 (RFC 4648, with padding, no line breaks): bytes as text, for a form field.

#include <optional>
#include <string>
#include <string_view>

namespace torvex {

std::string EncodeBase64(std::string_view bytes);
/// The bytes of `text`; nothing when it is not base64 as EncodeBase64 writes it.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace torvex
