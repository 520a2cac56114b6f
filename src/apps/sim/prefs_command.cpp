/*
 * Carries out one dump, get, set or delete on a preference store. Parse checks the whole command
 * line, including the type and range of a value, before a store is opened, so a malformed command
 * never touches a file. Run relies on this: it indexes the words and dereferences parsed values
 * without checking again. What the store logs is captured and copied to err, once after opening
 * and once after the command.
 */
#include "apps/sim/prefs_command.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "platform/prefs/preference_store.h"

namespace {

using torvex::PreferenceStore;
using torvex::PrefEntry;
using torvex::PrefType;

// Filled by Parse. When Parse returns "", words holds exactly what the subcommand needs: none for
// dump, one for get and delete, three for set.
struct Request {
    std::string subcommand;
    std::vector<std::string> words;  // positional words after the subcommand
    std::optional<std::string> prefsFile;
    bool json = false;
};

// The shortest text that reads back as the same float.
std::string FormatFloat(float value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // The shortest form of a float is far shorter than the buffer, so the "0" is not expected to
    // be used.
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        // char may be signed. As unsigned, a UTF-8 byte such as 0xC3 compares as 195 and is copied
        // as it is; as a negative number it would pass for a control character.
        auto u = static_cast<unsigned char>(c);
        switch (c) {
        // Escaping the backslash itself keeps a real newline distinct from a backslash followed by
        // the letter n.
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (u < 0x20 || u == 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", u);
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// Unescaped text of the value: get prints it raw, while a plain dump passes strings through
// Escape.
std::string Plain(const PrefEntry& e) {
    if (auto* i = std::get_if<std::int32_t>(&e.value)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&e.value)) return FormatFloat(*f);
    return std::get<std::string>(e.value);
}

// Out-of-range numbers are refused, not wrapped: 2147483648 gives nullopt, and so does "12abc",
// where parsing stops before the end.
std::optional<std::int32_t> ParseInt32(const std::string& text) {
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<float> ParseFloat(const std::string& text) {
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars accepts "inf" and "nan", so finiteness needs its own test.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// What is wrong with the command line, or "" when it is well formed.
std::string Parse(const std::vector<std::string>& args, Request& request) {
    if (args.empty()) return "missing subcommand (dump, get, set or delete)";
    request.subcommand = args[0];
    // How many positional words the subcommand takes.
    size_t wanted;
    if (request.subcommand == "dump") wanted = 0;
    else if (request.subcommand == "get" || request.subcommand == "delete") wanted = 1;
    else if (request.subcommand == "set") wanted = 3;
    else return "unknown subcommand '" + args[0] + "' (expected dump, get, set or delete)";

    bool literal = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& w = args[i];
        // Just a double dash marks an option, so a negative number is positional: "set KEY int -5"
        // works. Once literal is set, even another "--" is an ordinary word.
        if (literal || !w.starts_with("--")) {
            request.words.push_back(w);
        } else if (w == "--") {
            literal = true;
        } else if (w == "--prefs") {
            if (request.prefsFile) return "--prefs given twice";
            if (i + 1 == args.size()) return "--prefs needs a file";
            // Takes the next word whatever it looks like; advancing i keeps the loop from reading
            // the file name again as a positional word.
            request.prefsFile = args[++i];
        } else if (w == "--json" && request.subcommand == "dump") {
            if (request.json) return "--json given twice";
            request.json = true;
        } else {
            return "unknown option '" + w + "' for " + request.subcommand;
        }
    }
    if (request.words.size() < wanted) return "missing argument for " + request.subcommand;
    // Index wanted is the first word too many: for "get A B" it is 1, which names B.
    if (request.words.size() > wanted) return "unexpected argument '" + request.words[wanted] + "'";
    if (request.subcommand == "set") {
        auto type = torvex::ParsePrefType(request.words[1]);
        if (!type) return "unknown type '" + request.words[1] + "' (expected int, float or string)";
        const std::string& value = request.words[2];
        if (*type == PrefType::Int && !ParseInt32(value))
            return "bad number '" + value + "': an int is a whole number from -2147483648 to 2147483647";
        if (*type == PrefType::Float && !ParseFloat(value))
            return "bad number '" + value + "': a float is a finite decimal number such as 1.5";
    }
    return "";
}

// Returns 0 or 1; code 2 is left to PrefsCommand, for a bad command line or a store that will not
// open.
int Run(const Request& request, PreferenceStore& store, std::ostream& out, std::ostream& err) {
    const std::string& sub = request.subcommand;
    if (sub == "dump") {
        auto entries = store.Entries();
        if (!request.json) {
            for (const auto& e : entries)
                out << Escape(e.key) << ' ' << torvex::PrefTypeName(e.type()) << ' '
                    << (e.type() == PrefType::String ? Escape(Plain(e)) : Plain(e)) << '\n';
            return 0;
        }
        nlohmann::json all = nlohmann::json::object();
        for (const auto& e : entries) {
            nlohmann::json value;
            if (auto* i = std::get_if<std::int32_t>(&e.value)) value = *i;
            // Through the shortest text, so 0.1f shows as 0.1 and not as its double expansion.
            else if (auto* f = std::get_if<float>(&e.value)) value = std::stod(FormatFloat(*f));
            else value = std::get<std::string>(e.value);
            all[e.key] = {{"type", torvex::PrefTypeName(e.type())}, {"value", value}};
        }
        // Bytes that are not valid UTF-8 come out as the replacement character. With the library's
        // default strict handler, dump would throw on such a key or string.
        out << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return 0;
    }

    const std::string& key = request.words[0];
    if (sub == "get" || sub == "delete") {
        // delete looks the key up too, so that an absent key gets its own message, distinct from a
        // failed delete.
        auto found = store.Find(key);
        if (!found) {
            err << "prefs: no key '" << key << "' in " << store.path() << '\n';
            return 1;
        }
        if (sub == "get") {
            out << Plain(*found) << '\n';
            return 0;
        }
        if (!store.DeleteKey(key)) {
            err << "prefs: could not delete '" << key << "' from " << store.path() << '\n';
            return 1;
        }
        return 0;
    }

    const std::string& value = request.words[2];
    bool written = false;
    // Parse has accepted this type and number already, so the optionals dereferenced here hold a
    // value.
    switch (*torvex::ParsePrefType(request.words[1])) {
    case PrefType::Int: written = store.SetInt(key, *ParseInt32(value)); break;
    case PrefType::Float: written = store.SetFloat(key, *ParseFloat(value)); break;
    case PrefType::String: written = store.SetString(key, value); break;
    }
    if (!written) {
        err << "prefs: could not write '" << key << "' to " << store.path() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

namespace torvex::sim {

int PrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Request request;
    if (auto problem = Parse(args, request); !problem.empty()) {
        err << "prefs: " << problem << '\n';
        return 2;
    }

    // The store's own log lines (a damaged file moved aside, a failed write) are news to the
    // person at the terminal, so they go to `err` as well.
    torvex::LogCapture storeLog;
    // Clears the capture after copying, so the second call does not repeat the lines of the first.
    auto passOn = [&] {
        for (const auto& line : storeLog.lines()) err << line << '\n';
        storeLog.Clear();
    };
    // Opened while storeLog is capturing, so that lines logged during the opening are kept.
    torvex::Result<PreferenceStore> store = PreferenceStore::Open(request.prefsFile.value_or(PreferenceStore::DefaultPath()));
    // Comes before the error check, so the log lines reach err even when the store could not be
    // opened.
    passOn();
    if (!store) {
        err << store.error() << '\n';
        return 2;
    }
    int code = Run(request, *store, out, err);
    passOn();
    return code;
}

}  // namespace torvex::sim
