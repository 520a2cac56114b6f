// The administration commands on an in-memory store, and the keys they make against the
// running service.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "raceweb/commands.h"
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
    Result<std::optional<Lap>> BestLap(const std::string& id) override { return s_.BestLap(id); }
    Result<std::vector<Lap>> BestLaps(const std::string& id, int n) override { return s_.BestLaps(id, n); }
    Result<std::vector<PastChallenge>> PastChallenges(int n) override { return s_.PastChallenges(n); }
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

    Run Command(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        CommandContext context{
            .open = [this](const std::string& database) -> Result<std::unique_ptr<Storage>> {
                opened_.push_back(database);
                return std::unique_ptr<Storage>(std::make_unique<Borrowed>(store_));
            },
            .out = out,
            .err = err,
            .clock = [this] { return now_.load(); },
            .log = [](std::string_view) {},
            .waitForStop = [] {},
        };
        int status = RunCommand(args, context);
        return {status, out.str(), err.str()};
    }

    std::vector<std::string> opened_;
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

TEST(DefaultDatabase, LivesInTheDataFolder) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(DefaultDatabase(), "/srv/data/torvex/raceweb.sqlite");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/ana", 1);
    EXPECT_EQ(DefaultDatabase(), "/home/ana/.local/share/torvex/raceweb.sqlite");
    if (savedXdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    if (savedHome) setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace torvex::raceweb
