/*
 * Turns a form body into a map of decoded fields in one pass. ParseForm cuts the body at '&' and
 * each pair at its first '=', and Decode undoes the escapes on both halves. The first error ends
 * the parse, so a caller gets a whole Form or none.
 */
#include "raceweb/form.h"

#include "raceweb/text.h"

namespace torvex::raceweb {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Result<std::string> Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // An escape cut short by the end of the text counts as a bad digit: "%4" leaves low at
            // -1 and fails.
            int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) return Fail("broken %-escape in form");
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    // Checked after decoding, because one character may be spread over several escapes: "%C3%A9"
    // is two bytes but one letter.
    if (!ValidUtf8(out)) return Fail("form text is not UTF-8");
    return out;
}

}  // namespace

const std::string* Form::Find(std::string_view name) const {
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &it->second;
}

Result<Form> ParseForm(std::string_view body) {
    Form form;
    if (body.empty()) return form;
    std::size_t start = 0;
    // A trailing '&' leads to one more round with an empty pair, so "a=1&" is refused.
    while (true) {
        std::size_t end = body.find('&', start);
        std::string_view pair = body.substr(start, end == std::string_view::npos ? body.npos : end - start);
        // Later '=' signs belong to the value: "a=b=c" gives a the value "b=c".
        std::size_t eq = pair.find('=');
        if (pair.empty() || eq == std::string_view::npos) return Fail("form pair without '='");
        Result<std::string> name = Decode(pair.substr(0, eq));
        if (!name) return Fail(name.error());
        Result<std::string> value = Decode(pair.substr(eq + 1));
        if (!value) return Fail(value.error());
        if (name->empty()) return Fail("form field without a name");
        if (!form.fields_.emplace(std::move(*name), std::move(*value)).second)
            return Fail("form field given twice");
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return form;
}

}  // namespace torvex::raceweb
