/*
 * Builds JSON as plain strings from the inside out. Names and texts go through JsonText, which
 * repairs and escapes them, while values and array items are pasted in as they are, so they must
 * be JSON already.
 */
#include "raceweb/json_writer.h"

#include <cstdint>

#include "raceweb/text.h"

namespace torvex::raceweb {
namespace {

void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (char c : text) {
        auto b = static_cast<uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
}

/// Replaces each byte that does not start a well-formed UTF-8 sequence by U+FFFD.
std::string Repaired(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Tries lengths 1 to 4 from i and takes the first that is valid. If none is, one byte is
        // replaced and the search restarts at the next, so a lone 0xC3 before "a" costs only
        // itself.
        std::size_t next = i + 1;
        while (next <= text.size() && next - i <= 4 && !ValidUtf8(text.substr(i, next - i))) ++next;
        if (next <= text.size() && next - i <= 4) {
            out.append(text.substr(i, next - i));
            i = next;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string JsonText(std::string_view text) {
    std::string out = "\"";
    if (ValidUtf8(text))
        AppendEscaped(out, text);
    else
        AppendEscaped(out, Repaired(text));
    out += '"';
    return out;
}

std::string JsonObject(std::initializer_list<JsonField> fields) {
    std::string out = "{";
    for (const JsonField& field : fields) {
        // Longer than the opening brace means a field is already there and needs a comma after it.
        if (out.size() > 1) out += ',';
        out += JsonText(field.name);
        out += ':';
        out += field.value;
    }
    out += '}';
    return out;
}

std::string JsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items) {
        if (out.size() > 1) out += ',';
        out += item;
    }
    out += ']';
    return out;
}

std::string JsonError(std::string_view why) { return JsonObject({{"error", JsonText(why)}}) + "\n"; }

}  // namespace torvex::raceweb
