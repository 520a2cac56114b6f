/*
 * Checks the header block of an HTTP request and answers with a status and a reason, or with
 * nothing when it passes. Raw text is cut into lines, each line after the request line becomes a
 * name and a value, and the list goes to the same judge that takes ready-made fields, so the
 * framing rules stand in one place. The request line is not judged; a separate helper cuts out its
 * first two words.
 */
#include "raceweb/request_head.h"

#include <algorithm>
#include <cctype>

namespace torvex::raceweb {
namespace {

// The sizes are compared first because this form of std::equal reads `b` for as long as `a` runs.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<HeadRefusal> JudgeHeaderFields(const HeaderFields& fields, std::size_t maxBodyBytes) {
    const std::string* length = nullptr;
    bool chunked = false;
    for (const auto& [name, value] : fields) {
        // "Transfer-Encoding : chunked" is read as chunked by some and ignored by others.
        if (name.empty() || std::any_of(name.begin(), name.end(), [](unsigned char c) { return c <= ' ' || c == 127; }))
            return HeadRefusal{400, "malformed header name"};
        if (SameName(name, "Transfer-Encoding")) chunked = true;
        if (SameName(name, "Content-Length")) {
            // A repeat is refused even when both values agree.
            if (length) return HeadRefusal{400, "more than one Content-Length"};
            length = &value;
        }
    }
    if (!length) return std::nullopt;
    if (chunked) return HeadRefusal{400, "both Transfer-Encoding and Content-Length"};
    // all_of is true for an empty text, hence the separate test. Signs, blanks and lists such as
    // "5, 5" fail here.
    if (length->empty() || !std::all_of(length->begin(), length->end(), [](unsigned char c) { return std::isdigit(c); }))
        return HeadRefusal{400, "Content-Length is not a decimal number"};
    // Leading zeros do not count: "000123" has 3 digits, "000" has 0. At most nine digits keep the
    // value below 1000000000, so stoul cannot overflow.
    const std::size_t digits = length->find_first_not_of('0') == std::string::npos ? 0 : length->size() - length->find_first_not_of('0');
    if (digits > 9 || std::stoul(*length) > maxBodyBytes)
        return HeadRefusal{413, maxBodyBytes >= 1024 * 1024 ? "request body over " + std::to_string(maxBodyBytes >> 20) + " MiB"
                                                             : "request body over " + std::to_string(maxBodyBytes >> 10) + " KiB"};
    return std::nullopt;
}

std::optional<HeadRefusal> JudgeRequestHead(std::string_view head, std::size_t maxBodyBytes) {
    HeaderFields fields;
    bool first = true;
    while (!head.empty()) {
        const std::size_t end = head.find('\n');
        std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view{} : head.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;  // the blank line that ends the head
        if (first) {
            first = false;
            continue;
        }
        // The first colon splits, so "Host: a:80" gives the value "a:80". The name stays
        // untrimmed, which lets JudgeHeaderFields see a blank before the colon.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || line.starts_with(' ') || line.starts_with('\t'))
            return HeadRefusal{400, "malformed header line"};
        fields.emplace_back(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
    }
    return JudgeHeaderFields(fields, maxBodyBytes);
}

// "GET /laps HTTP/1.1" gives "GET" and "/laps"; a line without a space is returned whole as the
// method.
std::pair<std::string, std::string> RequestLine(std::string_view head) {
    std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return {std::string(line), ""};
    std::string_view rest = line.substr(space + 1);
    return {std::string(line.substr(0, space)), std::string(rest.substr(0, rest.find(' ')))};
}

}  // namespace torvex::raceweb
