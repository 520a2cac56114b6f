/*
 * Checks how settings are put together from three layers: built-in values, then a file, then
 * environment variables, the later one winning. Each test writes a file into a temporary folder,
 * loads it with a made-up environment and looks at the values, at where they came from and at the
 * lines logged meanwhile. A malformed file line drops the whole file, while a bad environment
 * value drops only itself and an unknown key is merely reported. Tests that loop over cases clear
 * the log before each load, because they count its lines.
 */
#include "platform/settings/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "platform/engine/log.h"
#include "platform/prefs/temp_dir.h"

namespace torvex {
namespace {

using Environment = std::map<std::string, std::string>;

// The closure owns the map, so it stays valid after the caller's argument is gone. An absent name
// gives nullopt but an empty value comes back as an empty string, which leaves it to Settings to
// treat empty as unset.
EnvironmentLookup Fake(Environment env) {
    return [env = std::move(env)](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
}

class SettingsTest : public ::testing::Test {
protected:
    // Loops call this once per case and count on the new text replacing the old. The text may hold
    // NUL bytes, since it is passed on as a std::string and not as a C string.
    std::string WriteFile(const std::string& text) {
        test::WriteBytes(path_, text);
        return path_;
    }
    Settings Load(const Environment& env = {}) { return Settings::Load(path_, Fake(env)); }

    test::TempDir dir_;
    // Initialised from dir_, so dir_ has to be declared before it. The file itself does not exist
    // until a test writes it.
    std::string path_ = dir_.File("settings.conf");
    LogCapture log_;
};

// The host check goes through this list only: a new URL setting must be added here to be covered.
std::vector<std::string> AllUrls(const Settings& s) {
    return {s.RacewebUrl(), s.IpEchoUrl(), s.InstagramUrl(), s.FacebookUrl(), s.TwitterUrl(), s.ChatInviteUrl(),
            s.ChallengeResultsUrl()};
}

TEST_F(SettingsTest, WithoutFileOrEnvironmentTheBuiltInsPointAtNobodysServers) {
    Settings s = Load();  // no file at all is normal, and quiet
    EXPECT_TRUE(log_.lines().empty());
    EXPECT_FALSE(s.HasApiKey()) << "the API key has no built-in value";
    EXPECT_TRUE(s.RacewebUrl().ends_with("/")) << "request paths are appended to it";
    for (const auto& url : AllUrls(s)) {
        SCOPED_TRACE(url);
        auto scheme = url.find("://");
        ASSERT_NE(scheme, std::string::npos);
        std::string host = url.substr(scheme + 3, url.find('/', scheme + 3) - scheme - 3);
        // The .invalid top-level domain is reserved and never resolves, so a game without settings
        // cannot reach anybody's server.
        EXPECT_TRUE(host.ends_with(".invalid"));
    }
    EXPECT_FALSE(s.AdsGameId().empty());
    EXPECT_EQ(s.SourceOf("raceweb_url"), Settings::Source::BuiltIn);
}

TEST_F(SettingsTest, EveryCircuitWithALeaderboardHasItsOwnIdentifier) {
    // The leaderboard column of the circuit table, in circuit order.
    const std::vector<std::string> expected = {
        "leaderboard_australia", "leaderboard_bahrain",  "leaderboard_china",         "leaderboard_azerbaijan",
        "leaderboard_spain",     "leaderboard_monaco",   "leaderboard_canada",        "leaderboard_france",
        "leaderboard_austria",   "leaderboard_great_britain", "leaderboard_germany",  "leaderboard_hungary",
        "leaderboard_belgium",   "leaderboard_italy",    "leaderboard_singapore",     "leaderboard_russia",
        "leaderboard_japan",     "leaderboard_united_states", "leaderboard_mxico",    "leaderboard_brazil",
        "leaderboard_abu_dhabi", "leaderboard_argentina",
    };
    // Order and spelling both count. The key is leaderboard_mxico, and leaderboard_mexico is among
    // the names refused below, so a changed spelling would no longer match settings files that use
    // it.
    EXPECT_EQ(Settings::LeaderboardSettingNames(), expected);
    Settings s = Load();
    std::set<std::string> identifiers;
    for (const auto& name : expected) {
        auto id = s.Leaderboard(name);
        ASSERT_TRUE(id) << name;
        EXPECT_FALSE(id->empty()) << name;
        identifiers.insert(*id);
    }
    // The set drops equal identifiers, so a smaller size means that two circuits would share one
    // board.
    EXPECT_EQ(identifiers.size(), expected.size()) << "no two circuits share a leaderboard";
    for (const char* notOne : {"leaderboard_vietnam", "leaderboard_mexico", "api_key", "raceweb_url", ""})
        EXPECT_FALSE(s.Leaderboard(notOne)) << notOne;
}

TEST_F(SettingsTest, TheFileOverridesOnlyWhatItNames) {
    // One file with the harmless variations: a UTF-8 byte order mark, CRLF and LF endings, blank
    // and indented comment lines, spaces around key and value. If the carriage return stayed on
    // the first URL, it would no longer end in "/" and the whole file would be refused.
    WriteFile(
        "\xEF\xBB\xBF# Torvex settings\r\n"
        "\n"
        "   # an indented comment\n"
        "raceweb_url=https://race.example.invalid/v2/\r\n"
        "  leaderboard_monaco   =   lb monaco 7  \n"
        "challenge_results_url = https://race.example.invalid/results#latest\n"
        "ads_game_id = first\n"
        "ads_game_id = second\n");
    Settings s = Load();
    EXPECT_TRUE(log_.lines().empty());
    EXPECT_EQ(s.RacewebUrl(), "https://race.example.invalid/v2/");
    // Spaces around the value are trimmed, those within it are kept.
    EXPECT_EQ(s.Leaderboard("leaderboard_monaco"), "lb monaco 7");
    EXPECT_EQ(s.ChallengeResultsUrl(), "https://race.example.invalid/results#latest") << "'#' inside a value is kept";
    EXPECT_EQ(s.AdsGameId(), "second") << "a later line wins";
    EXPECT_EQ(s.SourceOf("raceweb_url"), Settings::Source::File);

    // A default-constructed Settings holds the built-ins alone, so comparing with it avoids
    // repeating their values here.
    const Settings builtIn;
    EXPECT_EQ(s.IpEchoUrl(), builtIn.IpEchoUrl());
    EXPECT_EQ(s.Leaderboard("leaderboard_italy"), builtIn.Leaderboard("leaderboard_italy"));
    EXPECT_EQ(s.SourceOf("ip_echo_url"), Settings::Source::BuiltIn);
}

TEST_F(SettingsTest, TheEnvironmentOverridesTheFile) {
    WriteFile(
        "raceweb_url = https://from-file.invalid/\n"
        "instagram_url = https://from-file.invalid/insta\n"
        "twitter_url = https://from-file.invalid/tw\n");
    // A variable is named TORVEX_ plus the key in capitals. The cases cover a key set in both
    // places, one set in the environment only, and an empty variable that must not blank out the
    // file's value.
    Settings s = Load({
        {"TORVEX_RACEWEB_URL", "https://from-env.invalid/"},
        {"TORVEX_LEADERBOARD_GREAT_BRITAIN", "gb-env"},
        {"TORVEX_TWITTER_URL", ""},  // empty counts as unset
    });
    EXPECT_TRUE(log_.lines().empty());
    EXPECT_EQ(s.RacewebUrl(), "https://from-env.invalid/");
    EXPECT_EQ(s.SourceOf("raceweb_url"), Settings::Source::Environment);
    EXPECT_EQ(s.InstagramUrl(), "https://from-file.invalid/insta");
    EXPECT_EQ(s.TwitterUrl(), "https://from-file.invalid/tw");
    EXPECT_EQ(s.Leaderboard("leaderboard_great_britain"), "gb-env");
}

TEST_F(SettingsTest, ABadFileLineLeavesTheBuiltInsForTheWholeFile) {
    struct Case {
        const char* what;
        // A std::string, as some lines contain NUL. Those are built with an explicit length, 5
        // bytes and 14 + 3 = 17 bytes, because a plain literal would end at the first NUL.
        std::string badLine;
    };
    const Case cases[] = {
        {"no equals sign", "raceweb_url https://x.invalid/"},
        {"nothing before the equals sign", "= https://x.invalid/"},
        {"a key with a space", "race web = https://x.invalid/"},
        {"an empty value", "facebook_url ="},
        {"a base URL without the closing slash", "raceweb_url = https://x.invalid/api"},
        {"a base URL with a query", "raceweb_url = https://x.invalid/?v=2/"},
        {"a base URL with a fragment", "raceweb_url = https://x.invalid/#top/"},
        {"a URL without scheme", "instagram_url = www.x.invalid/page"},
        {"a URL with a space", "chat_invite_url = https://x.invalid/a b"},
        {"a scheme and no host", "ip_echo_url = http://"},
        {"an API key with a space", "api_key = 123 456"},
        {"a switch neither on nor off", "ads = yes"},
        {"a switch in capitals", "ads = OFF"},
        {"port zero", "multiplayer_port = 0"},
        {"a port past 65535", "multiplayer_port = 65536"},
        {"a port with a sign", "multiplayer_port = -1"},
        {"a port that is no number", "multiplayer_port = 77x"},
        {"a port of many digits", "multiplayer_port = 0000007777"},
        // A settings file of binary bytes: its first bad line ends the reading, and no byte of
        // it reaches the log.
        {"binary bytes: NUL and control characters", std::string("\x00\x01\x02\x7f\x1b", 5)},
        {"binary bytes past ASCII", "\xff\xfe\x80\x81\xc3"},
        {"a known key with binary bytes for its value", std::string("ads_game_id = \x00\xff\x01", 17)},
    };
    // The description of the built-ins alone; a load with a refused file and no environment must
    // match it in full.
    const std::string before = Settings().Describe();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Good lines around the bad one (line 3) must not be applied either.
        WriteFile("# header\nads_game_id = from-file\n" + c.badLine + "\nleaderboard_japan = from-file\n");
        log_.Clear();
        // Loading with one variable set shows that refusing the file does not stop the environment
        // layer.
        Settings s = Load({{"TORVEX_TWITTER_URL", "https://env.invalid/tw"}});
        ASSERT_EQ(log_.lines().size(), 1u);
        EXPECT_TRUE(log_.Contains(path_ + " line 3"));
        // The bytes to look for include NUL, hence the explicit length of 4. The message may name
        // the line but must not copy its binary content.
        EXPECT_EQ(log_.lines().front().find_first_of(std::string("\x00\x01\xff\x80", 4)), std::string::npos);
        EXPECT_NE(s.AdsGameId(), "from-file");
        EXPECT_EQ(s.TwitterUrl(), "https://env.invalid/tw") << "the environment still applies";
        Settings withoutEnv = Load();
        // Comparing the whole description also catches the leaderboard_japan line after the bad
        // one, which has no check of its own.
        EXPECT_EQ(withoutEnv.Describe(), before);
    }
}

TEST_F(SettingsTest, AdvertsAreOnUnlessTurnedOff) {
    struct Case {
        const char* what;
        std::string file;
        Environment env;
        bool on;
        Settings::Source source;
        size_t logLines;
    };
    const Case cases[] = {
        {"built in", "", {}, true, Settings::Source::BuiltIn, 0},
        {"off in the file", "ads = off\n", {}, false, Settings::Source::File, 0},
        {"off in the environment", "", {{"TORVEX_ADS", "off"}}, false, Settings::Source::Environment, 0},
        {"on in the environment over off in the file", "ads = off\n", {{"TORVEX_ADS", "on"}}, true,
         Settings::Source::Environment, 0},
        {"a bad environment value leaves the file's", "ads = off\n", {{"TORVEX_ADS", "0"}}, false, Settings::Source::File, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.file);
        log_.Clear();
        Settings s = Load(c.env);
        EXPECT_EQ(s.AdsOn(), c.on);
        EXPECT_EQ(s.SourceOf("ads"), c.source);
        EXPECT_EQ(log_.lines().size(), c.logLines);
        // The variable is named in the log exactly in the case where its value is refused;
        // accepted values are silent.
        EXPECT_EQ(log_.Contains("TORVEX_ADS"), c.logLines > 0);
    }
}

TEST_F(SettingsTest, TheMultiplayerPortComesFromTheFileThenTheEnvironment) {
    EXPECT_EQ(Settings().MultiplayerPort(), 7777);
    WriteFile("multiplayer_port = 65535\n");
    // 65535 and, below, 1 are the ends of the accepted range; their neighbours 65536 and 0 are
    // among the refused lines of the bad-line test.
    EXPECT_EQ(Load().MultiplayerPort(), 65535);
    EXPECT_EQ(Load({{"TORVEX_MULTIPLAYER_PORT", "1"}}).MultiplayerPort(), 1);
}

TEST_F(SettingsTest, UnknownKeysAreNamedInOneLineAndTheRestApplies) {
    // Unlike a malformed line, an unknown key does not cost the file its other values. "colour"
    // comes twice and the unknown keys still share one log line.
    WriteFile(
        "colour = red\n"
        "ads_game_id = known\n"
        "volume = 3\n"
        "colour = blue\n");
    Settings s = Load();
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_TRUE(log_.Contains(path_));
    EXPECT_TRUE(log_.Contains("colour"));
    EXPECT_TRUE(log_.Contains("volume"));
    EXPECT_EQ(s.AdsGameId(), "known");
}

// A FIFO in the file's place once hung start-up for ever: the file was opened before its type
// was checked.
TEST_F(SettingsTest, AFileThatCannotBeReadIsOneLineAndTheBuiltIns) {
    struct Case {
        const char* what;
        // Puts something unreadable at the path. The last case is (1 << 20) + 1 = 1,048,577 bytes
        // of '#', which would pass as a comment if read, so only its size can cause the log line.
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"a FIFO with no writer", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"over 1 MiB", [](const std::string& p) { test::WriteBytes(p, std::string((1 << 20) + 1, '#')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left a folder or a FIFO at the path, and mkfifo fails on a name that
        // exists. Nothing happens when the path is empty.
        std::filesystem::remove_all(path_);
        c.make(path_);
        log_.Clear();
        Settings s = Load({{"TORVEX_ADS", "off"}});
        ASSERT_EQ(log_.lines().size(), 1u);
        EXPECT_TRUE(log_.Contains(path_));
        EXPECT_FALSE(s.AdsOn()) << "the environment still applies";
        EXPECT_EQ(s.RacewebUrl(), Settings().RacewebUrl());
    }
}

// 110,000 unknown keys took 10 s to start (each looked up among those before it) and logged
// every name in one line as long as the file.
TEST_F(SettingsTest, ManyUnknownKeysGiveOneShortLineWithTheirCount) {
    std::string text = "ads = off\n";
    auto name = [](int i) {  // short names in base 36, so the file stays within 1 MiB
        std::string n;
        // Digits go in front, lowest first: 36 gives '0', then '1' before it, so "k10". The
        // do-while makes 0 give "k0" and not a bare "k". Changing i is harmless, as it is the
        // lambda's own copy.
        do n.insert(n.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[i % 36]); while ((i /= 36) > 0);
        return "k" + n;
    };
    // The lines take 5 to 8 bytes, about 832,000 in all, which stays below the 1,048,576 at which
    // the file would be refused for its size.
    for (int i = 0; i < 110000; ++i) text += name(i) + "=1\n";
    // A repeated key must leave the count at 110000, not raise it to 110001.
    text += "k0 = again\n";  // named once, counted once
    WriteFile(text);
    Settings s = Load();
    EXPECT_FALSE(s.AdsOn());
    ASSERT_EQ(log_.lines().size(), 1u);
    const std::string& line = log_.lines().front();
    EXPECT_NE(line.find("110000 unknown keys"), std::string::npos) << line;
    EXPECT_NE(line.find("k0, k1, k2"), std::string::npos) << line;
    // The path's length depends on the temporary folder, so it is added to the limit. A failure
    // prints only the first 300 characters, in case the line is huge again.
    EXPECT_LT(line.size(), 200 + path_.size()) << line.substr(0, 300);
}

TEST_F(SettingsTest, ABadEnvironmentValueIsNamedAndTheValueBeforeItStands) {
    WriteFile("raceweb_url = https://from-file.invalid/\n");
    Settings s = Load({{"TORVEX_RACEWEB_URL", "from-env.invalid"}});
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_TRUE(log_.Contains("TORVEX_RACEWEB_URL"));
    // The fallback is the file's value and not the built-in one: a refused variable leaves the
    // layer beneath it as it was.
    EXPECT_EQ(s.RacewebUrl(), "https://from-file.invalid/");
}

TEST_F(SettingsTest, ABaseUrlWithAQueryOrFragmentIsRefusedSayingWhy) {
    // Paths are appended to the base: "https://x/?v=2/" + "api/challenge" would post to "/".
    for (const char* url : {"https://x.invalid/?v=2/", "https://x.invalid/api/#/", "https://x.invalid/a?b#c/"}) {
        // These URLs all end in "/", so the closing-slash rule alone would let them through.
        SCOPED_TRACE(url);
        log_.Clear();
        Settings s = Load({{"TORVEX_RACEWEB_URL", url}});
        EXPECT_EQ(s.RacewebUrl(), Settings().RacewebUrl());
        ASSERT_EQ(log_.lines().size(), 1u);
        EXPECT_TRUE(log_.Contains("TORVEX_RACEWEB_URL")) << log_.lines()[0];
        EXPECT_TRUE(log_.Contains("no query (?) or fragment (#)")) << log_.lines()[0];
    }
    // A link the game only opens may carry a query.
    Settings s = Load({{"TORVEX_CHALLENGE_RESULTS_URL", "https://x.invalid/results?season=2"}});
    EXPECT_EQ(s.ChallengeResultsUrl(), "https://x.invalid/results?season=2");
}

TEST_F(SettingsTest, TheApiKeyIsNeverLoggedNorShown) {
    const std::string fileKey = "0b7e6a52-4d1c-4f0e-9a3b-5c2d8e1f7a60";
    const std::string envKey = "9c1d2e3f-aaaa-4bbb-8ccc-dddddddddddd";
    struct Case {
        const char* what;
        std::string file;
        Environment env;
        // What ApiKey() must return; empty where the key was refused, misplaced or dropped with
        // its file.
        std::string loadedKey;
    };
    const Case cases[] = {
        {"from the file", "api_key = " + fileKey + "\n", {}, fileKey},
        {"from the environment", "", {{"TORVEX_API_KEY", envKey}}, envKey},
        {"from a file with an unknown key after it", "api_key = " + fileKey + "\nmystery = 1\n", {}, fileKey},
        {"from a file that fails on a later line", "api_key = " + fileKey + "\noops\n", {}, ""},
        {"misplaced as a file value of an unknown key", "apikey = " + fileKey + "\n", {}, ""},
        {"with a space, refused from the environment", "", {{"TORVEX_API_KEY", envKey + " x"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.file);
        log_.Clear();
        Settings s = Load(c.env);
        EXPECT_EQ(s.ApiKey(), c.loadedKey);
        std::string described = s.Describe();
        EXPECT_NE(described.find("api_key"), std::string::npos);
        // Both keys are looked for in each case, including those where the key was refused: a
        // message quoting the rejected value, or the value of an unknown key, would fail here or
        // in the log check below.
        EXPECT_EQ(described.find(fileKey), std::string::npos);
        EXPECT_EQ(described.find(envKey), std::string::npos);
        // Any other code that logs the key later is masked as well.
        if (!c.loadedKey.empty()) Log::Write("Authorization: " + s.ApiKey());
        for (const auto& line : log_.lines()) {
            EXPECT_EQ(line.find(fileKey), std::string::npos) << line;
            EXPECT_EQ(line.find(envKey), std::string::npos) << line;
        }
    }
}

TEST_F(SettingsTest, TheGameReadsTheSettingsItWasGiven) {
    WriteFile("ip_echo_url = http://echo.example.invalid/\n");
    // The current settings are shared by the whole program, so the built-ins are put back below
    // for the tests that follow. EXPECT does not end the test on failure, so that step is reached
    // either way.
    Settings::SetCurrent(Load());
    EXPECT_EQ(Settings::Current().IpEchoUrl(), "http://echo.example.invalid/");
    Settings::SetCurrent(Settings());
    EXPECT_EQ(Settings::Current().IpEchoUrl(), Settings().IpEchoUrl());
}

}  // namespace
}  // namespace torvex
