// The administration commands on an in-memory store, and the keys they make against the
// running service.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>

#include "raceweb/commands.h"
#include "raceweb/serve_settings.h"
#include "services/raceweb/server_fixture.h"

namespace torvex::raceweb {
namespace {

/// The test's store behind the Storage a command opens and closes.
class Borrowed : public Storage {
public:
    explicit Borrowed(Storage& store) : s_(store) {}
    Status AddKey(const std::string& n, const std::string& h, UnixSeconds t) override { return s_.AddKey(n, h, t); }
    Result<std::vector<KeyInfo>> ListKeys() override { return s_.ListKeys(); }
    Result<bool> RevokeKey(const std::string& n) override { return s_.RevokeKey(n); }
    Result<bool> KeyValid(const std::string& h) override { return s_.KeyValid(h); }
    Status SetChallenge(const Challenge& c, UnixSeconds t) override { return s_.SetChallenge(c, t); }
    Result<std::optional<Challenge>> CurrentChallenge() override { return s_.CurrentChallenge(); }
    Result<bool> ReportLap(const Lap& l) override { return s_.ReportLap(l); }
    Result<std::optional<Lap>> BestLap(const std::string& id, LapsCounted c) override { return s_.BestLap(id, c); }
    Result<std::vector<Lap>> BestLaps(const std::string& id, int n, LapsCounted c) override {
        return s_.BestLaps(id, n, c);
    }
    Result<std::vector<PastChallenge>> PastChallenges(int n, LapsCounted c) override { return s_.PastChallenges(n, c); }
    Result<int64_t> AddReplay(const Lap& l, const std::string& r) override { return s_.AddReplay(l, r); }
    Result<bool> SetReplayVerdict(int64_t id, ReplayState s, const std::string& r) override {
        return s_.SetReplayVerdict(id, s, r);
    }
    Result<std::optional<ReplayVerdict>> GetReplayVerdict(int64_t id) override { return s_.GetReplayVerdict(id); }
    Result<std::optional<std::string>> VerifiedReplay(const Lap& l) override { return s_.VerifiedReplay(l); }
    Status RegisterServer(const ServerEntry& e) override { return s_.RegisterServer(e); }
    Result<std::vector<ServerEntry>> ServersSince(UnixSeconds t) override { return s_.ServersSince(t); }

private:
    Storage& s_;
};

class Commands : public ServiceOnLoopback {
protected:
    struct Run {
        int status;
        std::string out, err;
        /// The last line of the output.
        std::string LastLine() const {
            std::string text = out;
            if (!text.empty() && text.back() == '\n') text.pop_back();
            return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
        }
    };

    Run Command(const std::vector<std::string>& args,
                std::function<ServeSignal()> wait = [] { return ServeSignal::Stop; }) {
        std::ostringstream out, err;
        CommandContext context{
            .open = [this](const std::string& database, StoreOpening) -> Result<std::unique_ptr<Storage>> {
                opened_.push_back(database);
                return std::unique_ptr<Storage>(std::make_unique<Borrowed>(store_));
            },
            .out = out,
            .err = err,
            .clock = [this] { return now_.load(); },
            .log =
                [this](std::string_view line) {
                    std::lock_guard lock(logMutex_);
                    logged_.emplace_back(line);
                },
            .waitForSignal = std::move(wait),
        };
        int status = RunCommand(args, context);
        return {status, out.str(), err.str()};
    }

    std::vector<std::string> opened_;
    std::mutex logMutex_;  // serve's threads log too
    std::vector<std::string> logged_;
};

TEST_F(Commands, KeyAddPrintsAKeyOnceThatAuthorisesUntilRevoked) {
    ASSERT_EQ(Command({"challenge", "set", "--id", "Spring", "--track", "MonacoGP"}).status, 0);
    Run added = Command({"key", "add", "game"});
    ASSERT_EQ(added.status, 0) << added.err;
    std::string key = added.LastLine();
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << key;
    EXPECT_NE(Command({"key", "add", "other"}).LastLine(), key);
    std::vector<std::string> hashes = store_.Hashes();
    EXPECT_EQ(std::count(hashes.begin(), hashes.end(), key), 0) << "the store holds no key in the clear";
    EXPECT_EQ(Command({"key", "add", "game"}).status, 1) << "a name is taken once";

    StartServer();
    HttpReply reply = Get("/api/challenge/data", {Auth(key)});
    EXPECT_EQ(reply.status, 200) << reply.body;
    for (const std::string& line : Log()) EXPECT_EQ(line.find(key), std::string::npos) << line;

    Run list = Command({"key", "list"});
    EXPECT_NE(list.out.find("game"), std::string::npos);
    EXPECT_EQ(list.out.find(key), std::string::npos);
    ASSERT_EQ(Command({"key", "revoke", "game"}).status, 0);
    EXPECT_EQ(Get("/api/challenge/data", {Auth(key)}).status, 401);
    EXPECT_NE(Command({"key", "list"}).out.find("revoked"), std::string::npos);
    EXPECT_EQ(Command({"key", "revoke", "game"}).status, 1) << "already revoked";
}

TEST_F(Commands, ChallengeSetTakesOnlyCatalogueTracks) {
    Run set = Command({"challenge", "set", "--id", "Spring", "--track", "MonacoGP"});
    ASSERT_EQ(set.status, 0) << set.err;
    struct Case {
        std::vector<std::string> args;
        const char* why;
    };
    const Case refused[] = {
        {{"challenge", "set", "--id", "Summer", "--track", "Monaco"}, "not a challenge track"},  // a scene name
        {{"challenge", "set", "--id", "Summer", "--track", "monacogp"}, "not a challenge track"},
        {{"challenge", "set", "--id", "Summer", "--track", "ImolaGP"}, "not a challenge track"},
        {{"challenge", "set", "--id", "Summer"}, "needs --id and --track"},
        {{"challenge", "set", "--id", "", "--track", "MonacoGP"}, "challenge id"},
        {{"challenge", "set", "--id", "a\nb", "--track", "MonacoGP"}, "challenge id"},
        {{"challenge", "set", "--id", "S", "--track", "MonacoGP", "--colour", "red"}, "unknown option --colour"},
        {{"challenge", "start"}, "unknown command"},
        {{"serve", "--threads", "0"}, "--threads takes a whole number"},
        {{"serve", "--listen", "127.0.0.1"}, "--listen takes ADDR:PORT"},
        {{"serve", "--listen", "127.0.0.1:70000"}, "--listen takes ADDR:PORT"},
        {{"serve", "--verify-queue", "0"}, "--verify-queue takes a whole number"},
        {{}, "no command"},
    };
    for (const Case& c : refused) {
        Run run = Command(c.args);
        EXPECT_EQ(run.status, 2) << c.why;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    }
    Run show = Command({"challenge", "show"});
    EXPECT_NE(show.out.find("\"Spring\" on MonacoGP"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("no lap yet"), std::string::npos);

    ASSERT_TRUE(store_.ReportLap({"Spring", "MonacoGP", "Ana", "1234", 65500, now_}));
    EXPECT_NE(Command({"challenge", "show"}).out.find("record 1:5.500 (65500 ms) by Ana - 1234"), std::string::npos);
    EXPECT_EQ(Command({"challenge", "show", "--database", "postgresql://x@/y"}).status, 0);
    EXPECT_EQ(opened_.back(), "postgresql://x@/y");
}

TEST_F(Commands, InitMakesTheGameKeyFileAndAFirstChallengeOnce) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("raceweb-init-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::string keyFile = (folder / "sub" / "raceweb.key").string();
    std::filesystem::create_directories(folder / "sub");  // a named path's folder must exist

    Run first = Command({"init", "--key-file", keyFile});
    ASSERT_EQ(first.status, 0) << first.err;
    std::ifstream in(keyFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(text.size(), 37u);
    EXPECT_EQ(text.back(), '\n');
    struct stat info {};
    ASSERT_EQ(stat(keyFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(first.out.find(text.substr(0, 36)), std::string::npos) << "init does not print the key";
    std::optional<Challenge> current = *store_.CurrentChallenge();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id, "First challenge");
    EXPECT_EQ(current->track, "MonacoGP");

    StartServer();
    EXPECT_EQ(Get("/api/challenge/data", {Auth(text.substr(0, 36))}).status, 200);

    ASSERT_TRUE(store_.SetChallenge({"Second", "SpainGP"}, now_));
    Run again = Command({"init", "--key-file", keyFile});
    ASSERT_EQ(again.status, 0) << again.err;
    std::ifstream reread(keyFile);
    std::string kept((std::istreambuf_iterator<char>(reread)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, text) << "an existing key stays";
    EXPECT_EQ(store_.CurrentChallenge()->value().id, "Second") << "a running challenge stays";
    EXPECT_EQ(store_.ListKeys()->size(), 1u);
    EXPECT_EQ(Command({"init"}).status, 2);
    std::filesystem::remove_all(folder);
}

/// A settings file in a folder of this process's own.
class ServeConfig : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        Commands::TearDown();
    }
    void Write(const std::string& text) { std::ofstream(file_, std::ios::trunc) << text; }

    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("raceweb-config-" + std::to_string(getpid()));
    std::string file_ = (folder_ / "raceweb.conf").string();
};

TEST_F(ServeConfig, AFileThatWontDoStopsServeNamingTheLine) {
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"threads = 0\n", "raceweb.conf line 1: threads takes a whole number from 1 to 256"},
        {"# limits\n\nspeed = 3\n", "line 3: \"speed\" is no setting of serve"},
        {"config = /etc/other.conf\n", "line 1: \"config\" is no setting of serve"},  // no chains of files
        {"rate-burst 40\n", "line 1: not a \"name = value\" line"},
        {"rate-burst = 4\nrate-burst = 5\n", "line 2: rate-burst given twice"},
        {"listen = 127.0.0.1\n", "line 1: listen takes ADDR:PORT"},
        {"rate-per-second = -1\n", "rate-per-second takes a whole number"},
        {"database =\n", "database takes a SQLite file's path"},
        {"verified-only = yes\n", "verified-only takes true or false"},
        {"verify-workers = 0\n", "verify-workers takes a whole number from 1 to 64"},
        {"verify-rate-per-minute = 0.5\n", "verify-rate-per-minute takes a whole number"},
        {"data =\n", "data takes the game's data folder"},
    };
    for (const Case& c : cases) {
        Write(c.text);
        Run run = Command({"serve", "--config", file_});
        EXPECT_EQ(run.status, 2) << c.text;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    }
    for (const std::string& path : {(folder_ / "missing.conf").string(), folder_.string()}) {
        Run run = Command({"serve", "--config", path});
        EXPECT_EQ(run.status, 2) << path;
        EXPECT_NE(run.err.find("cannot read " + path), std::string::npos) << run.err;
    }
    EXPECT_TRUE(opened_.empty()) << "no store is opened for settings that won't do";
}

TEST_F(ServeConfig, AReloadAppliesTheRateNamesWhatWaitsForARestartAndRefusesABadFile) {
    const std::string base = "listen = 127.0.0.1:0\ndatabase = " + (folder_ / "race.sqlite").string() + "\n";
    const std::string faster = base + "rate-burst = 5\nrate-per-second = 2\n";
    const std::string reloads[] = {
        faster,
        // threads: the command line's value wins over the file's
        "listen = 127.0.0.1:0\nrate-burst = 5\nrate-per-second = 2\nthreads = 8\ntimeout = 30\n"
        "database = postgresql://ana:s3cret@db.invalid/race\n",
        "rate-burst = many\n",
        faster,
    };
    Write(base);
    std::size_t next = 0;
    Run run = Command({"serve", "--config", file_, "--threads", "2"}, [&] {
        if (next == std::size(reloads)) return ServeSignal::Stop;
        Write(reloads[next++]);
        return ServeSignal::Reload;
    });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(opened_, std::vector<std::string>{(folder_ / "race.sqlite").string()});
    std::vector<std::string> reloaded;
    for (const std::string& line : logged_)
        if (line.starts_with("settings reload")) reloaded.push_back(line);
    ASSERT_EQ(reloaded.size(), 4u);
    const std::string from = "settings reloaded from " + file_ + ": ";
    EXPECT_EQ(reloaded[0], from + "rate-burst 60 -> 5, rate-per-second 10 -> 2");
    EXPECT_EQ(reloaded[1], from + "timeout 15 -> 30 (at restart), database (at restart)");
    EXPECT_EQ(reloaded[2], "settings reload refused, the settings stay as they were: " + file_ +
                               " line 1: rate-burst takes a whole number from 1 to 1000000");
    // Against what runs: the rate applied before, the restart-only values never were.
    EXPECT_EQ(reloaded[3], from + "nothing changed");
    for (const std::string& line : logged_) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(ServeConfig, ThePackagedFileIsAcceptedAndItsExamplesAreTheBuiltInValues) {
    ServeSettings packaged;
    ASSERT_TRUE(ApplyServeConfigFile(packaged, TORVEX_PACKAGED_CONFIG));
    std::ifstream in(TORVEX_PACKAGED_CONFIG);
    std::string examples, line;
    int named = 0;
    while (std::getline(in, line))
        if (std::regex_match(line, std::regex("# [a-z-]+ = .*")) && !line.starts_with("# database") &&
            !line.starts_with("# data =")) {
            examples += line.substr(2) + "\n";
            ++named;
        }
    // The two paths are examples: the store's and the game data's defaults depend on the install.
    EXPECT_EQ(named, static_cast<int>(ServeOptionNames().size()) - 2) << "every setting but the paths shown";
    Write(examples);
    ServeSettings uncommented;
    ASSERT_TRUE(ApplyServeConfigFile(uncommented, file_));
    EXPECT_EQ(DescribeServeChanges(packaged, uncommented), "");
}

TEST_F(ServeConfig, TheReplaysLimitsAndRuleAreReadAndAReloadSaysTheyWaitForARestart) {
    ServeSettings was, now;
    Write("verified-only = true\nverify-queue = 5\nverify-workers = 2\nverify-rate-burst = 3\n"
          "verify-rate-per-minute = 12\ndata = /opt/torvex/data\n");
    ASSERT_TRUE(ApplyServeConfigFile(now, file_));
    EXPECT_TRUE(now.server.verifiedOnly);
    EXPECT_EQ(now.server.verify.queue, 5u);
    EXPECT_EQ(now.server.verify.workers, 2u);
    EXPECT_EQ(now.server.verify.rate.burst, 3);
    EXPECT_DOUBLE_EQ(now.server.verify.rate.perSecond, 0.2);
    EXPECT_EQ(now.data, "/opt/torvex/data");
    EXPECT_EQ(DescribeServeChanges(was, now),
              "verify-queue 32 -> 5 (at restart), verify-workers 1 -> 2 (at restart), verify-rate-burst 4 -> 3 (at "
              "restart), verify-rate-per-minute 6 -> 12 (at restart), verified-only false -> true (at restart), data  "
              "-> /opt/torvex/data (at restart)");
    Run run = Command({"serve", "--listen", "127.0.0.1:0", "--data", (folder_ / "nowhere").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("holds no circuits/ folder"), std::string::npos) << run.err;
}

TEST_F(ServeConfig, WithoutAFileAReloadChangesNothing) {
    bool reloaded = false;
    Run run = Command({"serve", "--listen", "127.0.0.1:0", "--database", (folder_ / "race.sqlite").string()}, [&] {
        if (reloaded) return ServeSignal::Stop;
        reloaded = true;
        return ServeSignal::Reload;
    });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(logged_, std::vector<std::string>{"settings reload: serve was given no --config file; nothing changed"});
}

TEST(DefaultDatabase, LivesInTheDataFolder) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(DefaultDatabase(), "/srv/data/torvex/raceweb.sqlite");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/ana", 1);
    EXPECT_EQ(DefaultDatabase(), "/home/ana/.local/share/torvex/raceweb.sqlite");
    // The systemd unit's StateDirectory= comes first; of several, the first.
    setenv("STATE_DIRECTORY", "/var/lib/torvex-raceweb:/var/lib/other", 1);
    EXPECT_EQ(DefaultDatabase(), "/var/lib/torvex-raceweb/raceweb.sqlite");
    unsetenv("STATE_DIRECTORY");
    if (savedXdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    if (savedHome) setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace torvex::raceweb
