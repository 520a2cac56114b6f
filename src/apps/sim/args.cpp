/*
 * Recognised options are erased from the word list as they are taken, so whatever remains is
 * either positional or unknown. An absent option and a bad one both come back empty; error() tells
 * them apart, and a later failure overwrites an earlier message.
 */
#include "apps/sim/args.h"

#include <algorithm>
#include <charconv>

namespace torvex::sim {

std::optional<long long> ParseInt(const std::string& text, long long min, long long max) {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use, so the end check is what turns "12x"
    // away; a leading space or '+' fails too.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v < min || v > max)
        return std::nullopt;
    return v;
}

std::optional<std::string> Args::TakeOption(const std::string& name) {
    auto it = std::find(words_.begin(), words_.end(), name);
    if (it == words_.end()) return std::nullopt;
    if (it + 1 == words_.end()) {
        error_ = name + " needs a value";
        words_.erase(it);
        return std::nullopt;
    }
    std::string value = *(it + 1);
    words_.erase(it, it + 2);
    return value;
}

bool Args::TakeFlag(const std::string& name) {
    auto it = std::find(words_.begin(), words_.end(), name);
    if (it == words_.end()) return false;
    words_.erase(it);
    return true;
}

std::optional<long long> Args::TakeInt(const std::string& name, long long min, long long max) {
    auto text = TakeOption(name);
    if (!text) return std::nullopt;
    auto v = ParseInt(*text, min, max);
    if (!v) error_ = name + " wants a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not '" + *text + "'";
    return v;
}

}  // namespace torvex::sim
