#pragma once
// Text rules of the HTTP client that need no network: form encoding, what of a URL may be
// logged, and which header texts may be sent.

#include <string>
#include <string_view>

#include "platform/http/http_request.h"

namespace torvex::http_internal {

/// `name=value&...` in the form's order, each byte outside A-Z a-z 0-9 - . _ ~ as %XX.
std::string EncodeForm(const Form& form);

/// `url` without user info, query and fragment: the part that is safe to log.
std::string UrlForLog(std::string_view url);

/// Empty when the header can be sent; otherwise why not (the value is never quoted).
std::string CheckHeader(const HttpHeader& header);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace torvex::http_internal
