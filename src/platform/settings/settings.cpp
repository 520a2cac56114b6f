/*
 * Builds the program's settings in three layers, each overriding the one before: built-in values,
 * the configuration file, then environment variables. Definitions() holds the name, kind and
 * default of each setting, and entries_ runs parallel to it, so an index found in one is used in
 * the other. Load passes values from outside through Problem before storing them, which lets the
 * getters convert without checking again. The first call of Current loads from the default places
 * unless SetCurrent has filled the slot already.
 */
#include "platform/settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unordered_set>

#include "platform/engine/log.h"
#include "platform/engine/paths.h"

namespace torvex {
namespace {

// Selects the test that Problem applies. Secret also makes Load register the value with the log
// and Describe mask it.
enum class Kind {
    BaseUrl,  // a URL that request paths are appended to: must end with "/"
    Url,
    Secret,   // never logged or shown
    Text,     // an opaque identifier
    OnOff,    // "on" or "off"
    Port,     // a UDP port, 1 to 65535
};

// The name serves twice: as the key in the file and, in capitals, as the tail of the environment
// variable.
struct Definition {
    std::string name;
    Kind kind;
    std::string builtIn;
};

// Indexes into Definitions(); the getters rely on this order.
enum : size_t {
    kRacewebUrl,
    kApiKey,
    kIpEchoUrl,
    kInstagramUrl,
    kFacebookUrl,
    kTwitterUrl,
    kChatInviteUrl,
    kChallengeResultsUrl,
    kAdsGameId,
    kAds,
    kMultiplayerPort,
    // Not a setting but the index, 11, where the leaderboards start. A new single setting goes
    // before it, at the same place here and in Definitions().
    kFirstLeaderboard,
};

// The circuits whose time trial has a leaderboard, in circuit order ("mxico" is how the
// leaderboard service names Mexico).
constexpr const char* kLeaderboardCircuits[] = {
    "australia", "bahrain",  "china",     "azerbaijan", "spain",         "monaco",
    "canada",    "france",   "austria",   "great_britain", "germany",    "hungary",
    "belgium",   "italy",    "singapore", "russia",     "japan",         "united_states",
    "mxico",     "brazil",   "abu_dhabi", "argentina",
};

// Built-in values point at the project's own reserved names (.invalid never resolves), so an
// unconfigured build talks to nobody else's servers.
const std::vector<Definition>& Definitions() {
    // Built once on first use and constant afterwards, so indexes and references into it stay
    // good.
    static const std::vector<Definition> defs = [] {
        std::vector<Definition> d = {
            {"raceweb_url", Kind::BaseUrl, "https://raceweb.torvex.invalid/"},
            {"api_key", Kind::Secret, ""},
            {"ip_echo_url", Kind::Url, "http://ip-echo.torvex.invalid/"},
            {"instagram_url", Kind::Url, "https://social.torvex.invalid/instagram"},
            {"facebook_url", Kind::Url, "https://social.torvex.invalid/facebook"},
            {"twitter_url", Kind::Url, "https://social.torvex.invalid/twitter"},
            {"chat_invite_url", Kind::Url, "https://chat.torvex.invalid/invite"},
            {"challenge_results_url", Kind::Url, "https://raceweb.torvex.invalid/results"},
            {"ads_game_id", Kind::Text, "torvex-house"},
            {"ads", Kind::OnOff, "on"},
            {"multiplayer_port", Kind::Port, "7777"},
        };
        // Appended last, so every index from kFirstLeaderboard on is a leaderboard: "monaco" gives
        // leaderboard_monaco with the value torvex-lb-monaco.
        for (const char* circuit : kLeaderboardCircuits)
            d.push_back({std::string("leaderboard_") + circuit, Kind::Text, std::string("torvex-lb-") + circuit});
        return d;
    }();
    return defs;
}

// The match is exact and heeds case, so API_KEY in the file is an unknown key.
std::optional<size_t> IndexOf(std::string_view name) {
    const auto& defs = Definitions();
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].name == name) return i;
    return std::nullopt;
}

// Turns raceweb_url into TORVEX_RACEWEB_URL. Letters are converted by hand, so the locale plays no
// part.
std::string EnvironmentName(const std::string& name) {
    std::string out = "TORVEX_";
    for (char c : name) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

bool IsControl(char c) {
    // Where char is signed, the bytes of non-ASCII text are negative and would all pass for
    // control characters without this cast.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// Why `value` cannot be `def`'s value, or nothing when it can. Never quotes the value: it may
// be the secret.
std::optional<std::string> Problem(const Definition& def, std::string_view value) {
    // Reached from a file line such as `ads =`, which therefore rejects the file. Load skips empty
    // environment values before they get here.
    if (value.empty()) return "empty value for " + def.name;
    for (char c : value)
        if (IsControl(c)) return def.name + " holds a control character";
    auto hasSpace = value.find(' ') != std::string_view::npos;
    switch (def.kind) {
    case Kind::BaseUrl:
    case Kind::Url: {
        // Stays empty when neither scheme matches, so the one test below refuses a missing scheme,
        // a missing host and a third slash alike. Schemes in capitals do not match either.
        std::string_view rest;
        if (value.starts_with("https://")) rest = value.substr(8);
        else if (value.starts_with("http://")) rest = value.substr(7);
        if (rest.empty() || rest.front() == '/' || hasSpace)
            return def.name + " must be an http:// or https:// URL without spaces";
        if (def.kind == Kind::BaseUrl && value.find_first_of("?#") != std::string_view::npos)
            return def.name + " must hold no query (?) or fragment (#): request paths are added after it";
        // Without the slash, a base ending in v1 joined with the path list would read v1list.
        if (def.kind == Kind::BaseUrl && !value.ends_with('/')) return def.name + " must end with /";
        return std::nullopt;
    }
    case Kind::Secret:
        if (hasSpace) return def.name + " must not contain spaces";
        return std::nullopt;
    case Kind::Text: return std::nullopt;
    case Kind::OnOff:
        if (value != "on" && value != "off") return def.name + " must be on or off";
        return std::nullopt;
    case Kind::Port: {
        // The length limit comes first so that std::stoul gets at most five digits and can neither
        // overflow nor throw. 65536 passes here and fails the range test, while 00080 is accepted
        // and reads as 80.
        const bool digits = value.size() <= 5 && value.find_first_not_of("0123456789") == std::string_view::npos;
        if (!digits || std::stoul(std::string(value)) == 0 || std::stoul(std::string(value)) > 65535)
            return def.name + " must be a port from 1 to 65535";
        return std::nullopt;
    }
    }
    return std::nullopt;
}

// Gives a view into the same text. The carriage return is dropped only at the end, where files
// with CRLF line ends have it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Wider than the known names need: a well-formed but unknown key is merely reported, while other
// characters make the line an error. It also keeps control characters out of the log line that
// lists unknown keys.
bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

const char* SourceName(Settings::Source source) {
    switch (source) {
    case Settings::Source::BuiltIn: return "built-in";
    case Settings::Source::File: return "file";
    case Settings::Source::Environment: return "environment";
    }
    return "built-in";
}

// Load passes over Missing in silence and logs Refused; the built-in values stand in both cases.
enum class ReadOutcome { Missing, Refused, Read };

// The type is checked on the open descriptor before a byte is read: opened without blocking, a
// FIFO or a device in the file's place is refused instead of hanging start-up.
ReadOutcome ReadSettingsFile(const std::string& path, std::string& text) {
    constexpr off_t kMaxBytes = 1 << 20;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Only an absent file counts as missing. One that exists but may not be opened is refused, so
    // the user hears of it.
    if (fd < 0) return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Refused;
    struct stat info {};
    // The size limit is checked before the buffer is resized to it, which bounds the memory a huge
    // file can claim.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxBytes;
    if (ok) {
        text.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        while (ok && got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            // A signal interrupted the read before any byte came, so it is simply tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = n == 0;  // a file cut short while read: take what is there
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // Cuts the text to the bytes that arrived. A file that grew meanwhile is read only up to
        // the size first seen.
        text.resize(got);
    }
    ::close(fd);
    return ok ? ReadOutcome::Read : ReadOutcome::Refused;
}

// How many unknown keys, and the first few by name: a file of many keys must not make a log
// line as long as itself.
std::string UnknownKeysLine(const std::vector<std::string_view>& unknown) {
    // Seven keys a to g give "7 unknown keys ignored: a, b, c, d, e, ...".
    constexpr size_t kNamed = 5;
    std::string line = std::to_string(unknown.size()) + (unknown.size() == 1 ? " unknown key" : " unknown keys") +
                       " ignored: ";
    for (size_t i = 0; i < std::min(unknown.size(), kNamed); ++i) {
        if (i) line += ", ";
        line.append(unknown[i]);
    }
    if (unknown.size() > kNamed) line += ", ...";
    return line;
}

// Empty until Current or SetCurrent fills it. Being local to a function, it is ready even for code
// that runs during static start-up.
std::optional<Settings>& CurrentSlot() {
    static std::optional<Settings> current;
    return current;
}

}  // namespace

std::string Settings::DefaultFilePath() { return ConfigDir() + "/settings.conf"; }

// A variable that is set but empty comes back as an empty string, not as nothing; Load treats both
// as unset.
EnvironmentLookup Settings::ProcessEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
}

// Makes one entry per definition in the same order, which every later access by index relies on.
Settings::Settings() {
    for (const auto& def : Definitions()) entries_.push_back({def.builtIn, Source::BuiltIn});
}

Settings Settings::Load(const std::string& configFilePath, const EnvironmentLookup& environment) {
    Settings settings;
    const auto& defs = Definitions();

    // The file: all of it or none of it, so a half-edited file never mixes with the defaults.
    std::string text;
    const ReadOutcome read = ReadSettingsFile(configFilePath, text);
    if (read == ReadOutcome::Refused) {
        Log::Write("settings: cannot read " + configFilePath +
                   " (not a readable regular file of at most 1 MiB); the built-in defaults stand");
    } else if (read == ReadOutcome::Read) {
        // Values wait here until the last line has passed, so an error near the end leaves
        // settings untouched.
        std::vector<std::optional<std::string>> fromFile(defs.size());
        std::vector<std::string_view> unknown;  // in file order, each once
        std::unordered_set<std::string_view> seen;
        std::optional<std::string> error;
        std::string_view rest = text;  // the keys kept are views of it
        // Blank and comment lines are counted too, so the number in a message matches what an
        // editor shows. Setting error ends the loop at the next check.
        for (int number = 1; !error && !rest.empty(); ++number) {
            const size_t end = rest.find('\n');
            // A last line without a newline gives npos here, which takes all that remains.
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
            line = Trim(line);
            // A # starts a comment only at the head of a line. In `ads = on # note` the value is
            // "on # note", which fails its check and rejects the file.
            if (line.empty() || line.front() == '#') continue;
            // The first equals sign splits the line, so later ones belong to the value.
            auto eq = line.find('=');
            std::string_view key = Trim(line.substr(0, eq == std::string_view::npos ? 0 : eq));
            bool keyOk = !key.empty();
            for (char c : key) keyOk = keyOk && IsKeyChar(c);
            auto where = [&] { return configFilePath + " line " + std::to_string(number) + ": "; };
            if (eq == std::string_view::npos || !keyOk) {
                error = where() + "expected `key = value`";
                continue;
            }
            std::string_view value = Trim(line.substr(eq + 1));
            auto index = IndexOf(key);
            if (!index) {
                // An unknown key does not spoil the file, so one with a misspelt name still
                // applies its other lines.
                if (seen.insert(key).second) unknown.push_back(key);
                continue;
            }
            if (defs[*index].kind == Kind::Secret) Log::AddSecret(value);  // before anything can log
            if (auto problem = Problem(defs[*index], value)) {
                error = where() + *problem;
                continue;
            }
            // A key given twice keeps its last value, though a bad earlier one has already ended
            // the reading.
            fromFile[*index] = std::string(value);
        }
        if (error) {
            Log::Write("settings: " + *error + "; the whole file is ignored and the built-in defaults stand");
        } else {
            for (size_t i = 0; i < defs.size(); ++i)
                if (fromFile[i]) settings.entries_[i] = {std::move(*fromFile[i]), Source::File};
            if (!unknown.empty()) Log::Write("settings: " + configFilePath + ": " + UnknownKeysLine(unknown));
        }
    }

    // The environment: each variable on its own; a bad one leaves the value before it.
    if (environment) {
        // With multiplayer_port = 9000 in the file and TORVEX_MULTIPLAYER_PORT set to 70000, the
        // variable is refused and 9000 stays.
        for (size_t i = 0; i < defs.size(); ++i) {
            std::string variable = EnvironmentName(defs[i].name);
            auto value = environment(variable);
            // An empty variable counts as unset, so it cannot clear a setting. Values are not
            // trimmed here: "on " with its space is refused for ads.
            if (!value || value->empty()) continue;
            if (defs[i].kind == Kind::Secret) Log::AddSecret(*value);
            if (auto problem = Problem(defs[i], *value)) {
                Log::Write("settings: environment variable " + variable + " ignored: " + *problem);
                continue;
            }
            settings.entries_[i] = {std::move(*value), Source::Environment};
        }
    }
    return settings;
}

// Later calls return the same object without reading again, so edits to the file are not noticed.
// SetCurrent assigns into that object: a held reference then shows the new settings, but strings
// obtained from it earlier must not be used any more.
const Settings& Settings::Current() {
    auto& current = CurrentSlot();
    if (!current) current = Load(DefaultFilePath(), ProcessEnvironment());
    return *current;
}

void Settings::SetCurrent(Settings settings) { CurrentSlot() = std::move(settings); }

const std::string& Settings::RacewebUrl() const { return Value(kRacewebUrl); }
const std::string& Settings::ApiKey() const { return Value(kApiKey); }
const std::string& Settings::IpEchoUrl() const { return Value(kIpEchoUrl); }
const std::string& Settings::InstagramUrl() const { return Value(kInstagramUrl); }
const std::string& Settings::FacebookUrl() const { return Value(kFacebookUrl); }
const std::string& Settings::TwitterUrl() const { return Value(kTwitterUrl); }
const std::string& Settings::ChatInviteUrl() const { return Value(kChatInviteUrl); }
const std::string& Settings::ChallengeResultsUrl() const { return Value(kChallengeResultsUrl); }
const std::string& Settings::AdsGameId() const { return Value(kAdsGameId); }
bool Settings::AdsOn() const { return Value(kAds) == "on"; }
// Cannot throw or be cut short: the stored text is either the built-in 7777 or has passed the port
// check.
uint16_t Settings::MultiplayerPort() const { return static_cast<uint16_t>(std::stoul(Value(kMultiplayerPort))); }

std::optional<std::string> Settings::Leaderboard(std::string_view settingName) const {
    auto index = IndexOf(settingName);
    // Takes the full name, as in leaderboard_monaco. Other settings are turned away, so api_key at
    // index 1 cannot be read through here.
    if (!index || *index < kFirstLeaderboard) return std::nullopt;
    return Value(*index);
}

const std::vector<std::string>& Settings::LeaderboardSettingNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        const auto& defs = Definitions();
        // Follows the circuit order, because the definitions were appended in it.
        for (size_t i = kFirstLeaderboard; i < defs.size(); ++i) n.push_back(defs[i].name);
        return n;
    }();
    return names;
}

// Nothing means the name is unknown, which differs from a known setting still at its built-in
// value.
std::optional<Settings::Source> Settings::SourceOf(std::string_view name) const {
    auto index = IndexOf(name);
    if (!index) return std::nullopt;
    return entries_[*index].source;
}

// Writes one line per setting, such as "multiplayer_port = 9000 (file)".
std::string Settings::Describe() const {
    const auto& defs = Definitions();
    std::string out;
    for (size_t i = 0; i < defs.size(); ++i) {
        const auto& e = entries_[i];
        out += defs[i].name + " = ";
        // Tells whether the secret is set and where it came from; the fixed mask does not give
        // away its length.
        if (defs[i].kind == Kind::Secret) out += e.value.empty() ? "(not set)" : "***";
        else out += e.value;
        out += std::string(" (") + SourceName(e.source) + ")\n";
    }
    return out;
}

}  // namespace torvex
