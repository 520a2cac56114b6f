#pragma once
// API keys: new ones drawn from the system's random source, and the hash that is all the
// store ever sees of them.

#include <string>
#include <string_view>

#include "platform/engine/result.h"

namespace torvex::raceweb {

/// A new key: a random UUID version 4 in its 36-character text form, from getrandom().
Result<std::string> NewApiKey();

/// The lowercase hex SHA-256 of `key`, as stored and compared.
std::string HashApiKey(std::string_view key);

}  // namespace torvex::raceweb
