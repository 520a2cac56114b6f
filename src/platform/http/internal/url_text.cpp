/*
 * Encodes form bodies, cuts URLs down to what the log may show and checks headers before they are
 * handed to libcurl. The functions keep no state and can be called in any order.
 */
#include "platform/http/internal/url_text.h"

#include <cctype>

namespace torvex::http_internal {
namespace {

// The parameter is unsigned because std::isalnum is undefined for negative values, which a plain
// char can hold for bytes above 0x7F.
bool Unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// A space goes as %20 rather than '+': every decoder reads %20 as a space, while '+' relies on
// the server applying form rules rather than plain URL decoding.
void AppendEncoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            // The high half of the byte comes first: '&' is 0x26 and becomes "%26", so it cannot
            // be taken for the separator between fields.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
}

}  // namespace

std::string EncodeForm(const Form& form) {
    std::string out;
    for (const auto& field : form) {
        if (!out.empty()) out += '&';
        AppendEncoded(out, field.name);
        out += '=';
        AppendEncoded(out, field.value);
    }
    return out;
}

std::string UrlForLog(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    size_t hostStart = url.find("://");
    hostStart = hostStart == std::string_view::npos ? 0 : hostStart + 3;
    size_t hostEnd = url.find('/', hostStart);
    std::string_view authority = url.substr(hostStart, hostEnd == std::string_view::npos ? url.npos : hostEnd - hostStart);
    // The last '@' ends the user info, so a password that itself holds an '@' is removed whole.
    size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, hostStart)) + std::string(url.substr(hostStart + at + 1));
}

std::string CheckHeader(const HttpHeader& header) {
    if (header.name.empty()) return "header without a name refused";
    for (unsigned char c : header.name) {
        if (c <= ' ' || c == ':' || c >= 0x7F) return "header name that is not a token refused";
    }
    for (char c : header.value) {
        // CR or LF would begin another header line, and a zero byte would cut the line short, as
        // it is passed on as a C string.
        if (c == '\r' || c == '\n' || c == '\0') return "header " + header.name + " refused: its value holds a line break";
    }
    return {};
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace torvex::http_internal
