#pragma once
// Where the game's online services and links are: built-in defaults, then the settings file,
// then environment variables, each overriding the one before.
//
// Settings (file key / environment variable):
//   raceweb_url            TORVEX_RACEWEB_URL            race web service base URL, ends with "/",
//                                                        with no query or fragment
//   api_key                TORVEX_API_KEY                race web service key; no built-in value
//   ip_echo_url            TORVEX_IP_ECHO_URL            public IP echo service
//   instagram_url          TORVEX_INSTAGRAM_URL          the maker's social pages ...
//   facebook_url           TORVEX_FACEBOOK_URL
//   twitter_url            TORVEX_TWITTER_URL
//   chat_invite_url        TORVEX_CHAT_INVITE_URL        ... and the chat-server invitation
//   challenge_results_url  TORVEX_CHALLENGE_RESULTS_URL  the challenge results page
//   ads_game_id            TORVEX_ADS_GAME_ID            game identifier at the advertising service
//   ads                    TORVEX_ADS                    "on" or "off": whether the game window
//                                                        shows adverts (built-in "on")
//   multiplayer_port       TORVEX_MULTIPLAYER_PORT       UDP port multiplayer games are served and
//                                                        joined on (built-in 7777)
//   leaderboard_<circuit>  TORVEX_LEADERBOARD_<CIRCUIT>  one time-trial leaderboard identifier per
//                                                        circuit: see LeaderboardSettingNames()
// The environment variable is always "TORVEX_" and the upper-cased key. An empty variable
// counts as unset.
//
// The settings file (ConfigDir() + "/settings.conf"), UTF-8 text:
//   # a comment: lines whose first non-blank character is '#', and blank lines, are skipped
//   raceweb_url = https://raceweb.example.invalid/
// One `key = value` per line; spaces around key and value are dropped; the value is the rest of
// the line, taken literally (no quotes, no escapes, a '#' inside it is kept). A later line for
// the same key wins. Values must be non-empty, URLs http:// or https:// without spaces, and
// switches exactly "on" or "off".
// A missing file is normal. A file with any bad line is ignored as a whole: the built-in
// defaults stand for every setting (the environment still applies), and one log line names the
// file and the first bad line. Unknown keys are skipped, named in one log line.
//
// The API key is secret: it is registered with Log::AddSecret as soon as it is read, never
// written to the log by this code, and Describe() shows it masked.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

namespace torvex {

/// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

class Settings {
public:
    enum class Source { BuiltIn, File, Environment };

    /// ConfigDir() + "/settings.conf".
    static std::string DefaultFilePath();
    /// Reads the process environment (getenv).
    static EnvironmentLookup ProcessEnvironment();

    /// Built-in defaults only.
    Settings();
    /// Defaults, then the file at `configFilePath` (may be missing), then `environment`.
    static Settings Load(const std::string& configFilePath, const EnvironmentLookup& environment);

    /// The game's settings: loaded from DefaultFilePath() and the process environment on first
    /// use unless SetCurrent() came first. Main thread; the reference lives until SetCurrent().
    static const Settings& Current();
    static void SetCurrent(Settings settings);

    const std::string& RacewebUrl() const;  ///< ends with "/"
    const std::string& ApiKey() const;      ///< empty when none is configured
    bool HasApiKey() const { return !ApiKey().empty(); }
    const std::string& IpEchoUrl() const;
    const std::string& InstagramUrl() const;
    const std::string& FacebookUrl() const;
    const std::string& TwitterUrl() const;
    const std::string& ChatInviteUrl() const;
    const std::string& ChallengeResultsUrl() const;
    const std::string& AdsGameId() const;
    /// The `ads` setting is "on".
    bool AdsOn() const;
    /// UDP port of multiplayer games, 1 to 65535.
    uint16_t MultiplayerPort() const;

    /// The leaderboard identifier held by a leaderboard setting ("leaderboard_australia" ...);
    /// nothing for a name that is not one of LeaderboardSettingNames().
    std::optional<std::string> Leaderboard(std::string_view settingName) const;
    /// Every leaderboard setting name, in circuit order.
    static const std::vector<std::string>& LeaderboardSettingNames();

    /// Where a setting's value came from; nothing for an unknown name.
    std::optional<Source> SourceOf(std::string_view name) const;

    /// One line per setting, "name = value (source)", with the API key masked.
    std::string Describe() const;

private:
    struct Entry {
        std::string value;
        Source source = Source::BuiltIn;
    };

    const std::string& Value(size_t index) const { return entries_[index].value; }
    std::vector<Entry> entries_;  // one per setting, in table order
};

/// The game's settings while it lives, and back to what they were after it.
class ScopedSettings {
public:
    explicit ScopedSettings(Settings settings) : previous_(Settings::Current()) { Settings::SetCurrent(std::move(settings)); }
    ~ScopedSettings() { Settings::SetCurrent(std::move(previous_)); }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

private:
    Settings previous_;
};

}  // namespace torvex
