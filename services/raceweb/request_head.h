#pragma once
// What the service refuses in a request's head before any route sees it: the framing that lets
// a request hide another (request smuggling) and lengths that are no plain number.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex::raceweb {

struct HeadRefusal {
    int status = 400;
    std::string why;
};

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

/// Judges a request's header fields (names as sent, values trimmed): one Content-Length at
/// most, decimal digits only, within `maxBodyBytes`; never both it and Transfer-Encoding; no
/// space inside a name.
std::optional<HeadRefusal> JudgeHeaderFields(const HeaderFields& fields, std::size_t maxBodyBytes);

/// The request line and header fields of `head` (the bytes up to and without the blank line),
/// judged as JudgeHeaderFields does, and also any line that is no field.
std::optional<HeadRefusal> JudgeRequestHead(std::string_view head, std::size_t maxBodyBytes);

/// The method and the path of a head's request line, for the log; empty when there is none.
std::pair<std::string, std::string> RequestLine(std::string_view head);

}  // namespace torvex::raceweb
