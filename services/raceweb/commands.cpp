/*
 * Turns a command line into one action on the race service's store and an exit status. RunCommand
 * splits the arguments into words and options, and a Commands object picks the command by its
 * words, checks its arguments, opens the store and runs it. Messages go to the context's streams
 * and the opened store stays with that object until the command returns. Serving differs from the
 * administrative commands: it merges its settings from several layers first, then blocks on the
 * signal wait, rereading those settings on a reload. A bad command line or bad settings give 2,
 * and a store or system failure gives 1.
 */
#include "raceweb/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "core/circuit_catalogue.h"
#include "raceweb/api_keys.h"
#include "raceweb/results_page.h"
#include "raceweb/serve_settings.h"
#include "raceweb/server.h"
#include "raceweb/submissions.h"
#include "raceweb/text.h"

namespace torvex::raceweb {
namespace {

constexpr int kUsage = 2;
constexpr int kFailed = 1;
// Init looks for this name among the listed keys to decide whether a key is still to be made.
constexpr std::string_view kGameKey = "game";
constexpr std::string_view kUsageText =
    "usage: torvex-raceweb serve [--config FILE] [--listen ADDR:PORT] [--database DB] [--threads N]\n"
    "                            [--timeout S] [--per-ip-connections N] [--max-connections N]\n"
    "                            [--rate-burst N] [--rate-per-second N] [--verified-only true|false]\n"
    "                            [--verify-queue N] [--verify-workers N] [--verify-rate-burst N]\n"
    "                            [--verify-rate-per-minute N] [--data DIR]\n"
    "       torvex-raceweb key add NAME | key list | key revoke NAME   [--database DB]\n"
    "       torvex-raceweb challenge set --id NAME --track TRACK | challenge show   [--database DB]\n"
    "       torvex-raceweb init --key-file PATH   [--database DB]\n";

/// A command's words and its --options.
struct CommandLine {
    std::vector<std::string> words;
    // Keyed by the name without its dashes. The transparent comparison lets Option() search with a
    // string_view.
    std::map<std::string, std::string, std::less<>> options;

    // Empty when the option was not given. "--id=" does count as given, with an empty text, so
    // callers that need a real value must test for that too.
    std::optional<std::string> Option(std::string_view name) const {
        auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return it->second;
    }
};

// Options may stand before, between or after the words: {"key", "add", "bob", "--database=x.db"}
// gives the words key, add, bob and the option database = x.db. `allowed` covers every command at
// once, so this tells unknown names apart but not whether an option suits the command given.
Result<CommandLine> Split(const std::vector<std::string>& args, const std::set<std::string, std::less<>>& allowed) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Matches two dashes at the very start only, so "-x" is kept as a word.
        if (arg.rfind("--", 0) != 0) {
            line.words.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2), value;
        // Splits at the first '=', so a value may hold more of them: "--database=a?b=c" gives the
        // name "database" and the value "a?b=c". The value has to be copied before the name is
        // cut, since both come from the same string.
        if (std::size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        } else if (i + 1 < args.size()) {
            // Takes the next argument whatever it looks like, and moves `i` past it so that it
            // isn't read again as a word or an option.
            value = args[++i];
        } else {
            return Fail("option --" + name + " needs a value");
        }
        if (!allowed.contains(name) && name != "database") return Fail("unknown option --" + name);
        // emplace() leaves an existing entry alone and reports it, so a repeated option is refused
        // even when both values agree.
        if (!line.options.emplace(name, value).second) return Fail("option --" + name + " given twice");
    }
    return line;
}

// Both URL schemes mean PostgreSQL; any other text is taken as the path of an SQLite file.
std::string StorageKind(std::string_view database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0 ? "postgresql" : "sqlite";
}

// 1000 gives "1970-01-01 00:16:40 UTC". With a four-digit year the text is 23 characters, which
// fits the buffer with its ending null.
std::string UtcText(UnixSeconds t) {
    std::time_t time = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&time, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

/// A name as an administrator types it: 1..64 printable characters.
bool GoodName(std::string_view name) {
    // An empty result refuses the name just as a length out of range does.
    std::optional<std::size_t> length = PrintableLength(name);
    return length && *length >= 1 && *length <= kMaxIdText;
}

// Lives for one command line. Every command returns the process's exit status, and has printed its
// reason by the time it returns a failure.
class Commands {
public:
    Commands(const CommandContext& context, CommandLine line) : c_(context), line_(std::move(line)) {}

    // Word counts must match exactly, so "key list extra" falls through to the unknown command.
    // Names and options of the administrative commands are checked before WithStore(), so a
    // mistake in them leaves the store unopened.
    int Run() {
        const std::vector<std::string>& w = line_.words;
        if (w.empty()) return Usage("no command given");
        if (w[0] == "serve" && w.size() == 1) return Serve();
        if (w[0] == "key" && w.size() == 3 && w[1] == "add") {
            if (!GoodName(w[2])) return Usage("a key name is 1 to 64 printable characters");
            return WithStore([&](Storage& store) { return KeyAdd(store, w[2]); });
        }
        if (w[0] == "key" && w.size() == 2 && w[1] == "list")
            return WithStore([&](Storage& store) { return KeyList(store); });
        // The name isn't held to GoodName() here: one that matches no key is answered by
        // KeyRevoke() itself.
        if (w[0] == "key" && w.size() == 3 && w[1] == "revoke")
            return WithStore([&](Storage& store) { return KeyRevoke(store, w[2]); });
        if (w[0] == "challenge" && w.size() == 2 && w[1] == "set") {
            Result<Challenge> wanted = ChallengeArguments();
            if (!wanted) return Usage(wanted.error());
            return WithStore([&](Storage& store) { return ChallengeSet(store, *wanted); });
        }
        if (w[0] == "challenge" && w.size() == 2 && w[1] == "show")
            return WithStore([&](Storage& store) { return ChallengeShow(store); });
        if (w[0] == "init" && w.size() == 1) {
            std::optional<std::string> keyFile = line_.Option("key-file");
            if (!keyFile || keyFile->empty()) return Usage("init needs --key-file PATH");
            // A named path's folder must be there: only the default data folder is made.
            const std::filesystem::path keyFolder = std::filesystem::path(*keyFile).parent_path();
            // Taking an error code keeps is_directory() from throwing; a folder that can't be
            // examined counts as missing. A bare file name has an empty parent path and means the
            // current folder, so it skips the check.
            std::error_code ignored;
            if (!keyFolder.empty() && !std::filesystem::is_directory(keyFolder, ignored))
                return Failed("the folder of " + *keyFile + " does not exist");
            return WithStore([&](Storage& store) { return Init(store, *keyFile); }, StoreOpening::MayCreate);
        }
        return Usage("unknown command");
    }

private:
    int Usage(std::string_view why) {
        c_.err << "torvex-raceweb: " << why << "\n" << kUsageText;
        return kUsage;
    }
    int Failed(std::string_view why) {
        c_.err << "torvex-raceweb: " << why << "\n";
        return kFailed;
    }

    /// Opens the store. Only init makes one, and only in the default data folder does it make
    /// the folder too: a named path's folder must exist.
    Storage* Open(const std::string& database, StoreOpening how) {
        // The comparison is on the text of the path, so naming the default path in full with
        // --database also gets its folder made. A failure to make the folder isn't reported here:
        // the open that follows is tried regardless and gives its own error.
        if (how == StoreOpening::MayCreate && StorageKind(database) == "sqlite" && database == DefaultDatabase()) {
            std::error_code ignored;
            std::filesystem::path folder = std::filesystem::path(database).parent_path();
            if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
        }
        Result<std::unique_ptr<Storage>> opened = c_.open(database, how);
        if (!opened) {
            c_.err << "torvex-raceweb: cannot open the store: " << opened.error() << "\n";
            return nullptr;
        }
        // The object keeps ownership; callers get a borrowed pointer that is good until the object
        // goes or another store is opened.
        store_ = std::move(*opened);
        return store_.get();
    }

    // Open() has already printed why it failed, so nothing more is said here.
    int WithStore(const std::function<int(Storage&)>& command, StoreOpening how = StoreOpening::MustExist) {
        Storage* store = Open(line_.Option("database").value_or(DefaultDatabase()), how);
        return store ? command(*store) : kFailed;
    }

    /// Built-in values, then the --config file's, then the command line's.
    Result<ServeSettings> ReadServeSettings() const {
        // Each layer overwrites the one before: a value in the file replaces the built-in one, and
        // the same option on the command line replaces the file's. The first value refused ends
        // the reading, and the caller gets no half-filled settings.
        ServeSettings settings;
        settings.database = DefaultDatabase();
        if (std::optional<std::string> config = line_.Option("config"))
            if (Status read = ApplyServeConfigFile(settings, *config); !read) return Fail(read.error());
        // Walks the names of serve's settings rather than the options given, so "config" and the
        // other commands' options aren't passed to SetServeOption().
        for (std::string_view name : ServeOptionNames())
            if (std::optional<std::string> value = line_.Option(name))
                if (Status set = SetServeOption(settings, name, *value); !set)
                    return Fail("--" + std::string(name) + " " + set.error());
        return settings;
    }

    // Refused settings count as a usage error and return 2, even when the fault is in the --config
    // file; the later failures return 1.
    int Serve() {
        Result<ServeSettings> settings = ReadServeSettings();
        if (!settings) return Usage(settings.error());
        ServeSettings running = std::move(*settings);
        running.server.info = {TORVEX_VERSION, StorageKind(running.database)};
        if (!running.data.empty()) {
            // The game's scenes find their circuit files here; set before any thread starts.
            std::error_code ec;
            if (!std::filesystem::is_directory(running.data + "/circuits", ec))
                return Failed("--data " + running.data + " holds no circuits/ folder");
            ::setenv("TORVEX_DATA_ROOT", running.data.c_str(), 1);
        }
        // Serving doesn't make a store: a database that isn't there yet has to come from init
        // first.
        Storage* store = Open(running.database, StoreOpening::MustExist);
        if (!store) return kFailed;
        Result<std::unique_ptr<Server>> server = Server::Start(*store, running.server, c_.clock, c_.log);
        if (!server) return Failed(server.error());
        // std::endl flushes, so a process reading this output sees the address before the wait
        // below blocks.
        c_.out << "listening on " << (*server)->address() << std::endl;
        while (c_.waitForSignal() == ServeSignal::Reload) Reload(**server, running);
        // Takes the server down before "stopped" is printed. The store it was started with belongs
        // to this object and outlasts it.
        server->reset();
        c_.out << "stopped" << std::endl;
        return 0;
    }

    /// Reads the settings again and applies what a running server can take; a file that won't
    /// do leaves every setting as it was.
    void Reload(Server& server, ServeSettings& running) {
        // Without a file there is nothing that could have changed, since the command line is fixed
        // for the life of the process.
        std::optional<std::string> config = line_.Option("config");
        if (!config) {
            c_.log("settings reload: serve was given no --config file; nothing changed");
            return;
        }
        // Goes through all the layers again, so an option given on the command line still wins
        // over an edited file.
        Result<ServeSettings> read = ReadServeSettings();
        if (!read) {
            c_.log("settings reload refused, the settings stay as they were: " + read.error());
            return;
        }
        // Must come before the rate limit is copied, or that change would be missing from the log
        // line.
        std::string changes = DescribeServeChanges(running, *read);
        // Only the rate limit is carried over. The other fields of `running` keep the values serve
        // started with, so the next reload is again compared against what is really in use.
        running.server.rateLimit = read->server.rateLimit;
        server.SetRateLimit(running.server.rateLimit);
        c_.log("settings reloaded from " + *config + ": " + (changes.empty() ? "nothing changed" : changes));
    }

    // The store gets the hash alone, and the key is printed after the store has accepted it, so a
    // key that was refused is never shown.
    int KeyAdd(Storage& store, const std::string& name) {
        Result<std::string> key = NewApiKey();
        if (!key) return Failed(key.error());
        if (Status added = store.AddKey(name, HashApiKey(*key), c_.clock()); !added)
            return Failed("cannot add key: " + added.error());
        c_.out << "key \"" << name << "\" added; it is shown only this once:\n" << *key << std::endl;
        return 0;
    }

    // Revoked keys that the store lists are shown with a mark. An empty list is an answer, not a
    // failure, and returns 0.
    int KeyList(Storage& store) {
        Result<std::vector<KeyInfo>> keys = store.ListKeys();
        if (!keys) return Failed("cannot list keys: " + keys.error());
        if (keys->empty()) c_.out << "no keys\n";
        for (const KeyInfo& key : *keys)
            c_.out << key.name << "  added " << UtcText(key.created) << (key.revoked ? "  revoked" : "") << "\n";
        return 0;
    }

    int KeyRevoke(Storage& store, const std::string& name) {
        // Two different outcomes end in 1: an error means the store failed, while false means that
        // it worked but had no such key to revoke.
        Result<bool> revoked = store.RevokeKey(name);
        if (!revoked) return Failed("cannot revoke key: " + revoked.error());
        if (!*revoked) return Failed("no key \"" + name + "\" to revoke");
        c_.out << "key \"" << name << "\" revoked\n";
        return 0;
    }

    /// --id and --track of challenge set, checked.
    Result<Challenge> ChallengeArguments() const {
        std::optional<std::string> id = line_.Option("id"), track = line_.Option("track");
        if (!id || !track) return Fail("challenge set needs --id and --track");
        if (!GoodName(*id)) return Fail("a challenge id is 1 to 64 printable characters");
        // An empty track is refused before the lookup, because an empty challengeTrack marks a
        // circuit that has none; the list of known tracks leaves those circuits out for the same
        // reason.
        if (track->empty() || !CircuitCatalogue::ByChallengeTrack(*track)) {
            std::string known;
            for (const Circuit& circuit : CircuitCatalogue::All())
                if (!circuit.challengeTrack.empty()) known += " " + std::string(circuit.challengeTrack);
            return Fail("\"" + *track + "\" is not a challenge track; the tracks are:" + known);
        }
        return Challenge{*id, *track};
    }

    int ChallengeSet(Storage& store, const Challenge& challenge) {
        if (Status set = store.SetChallenge(challenge, c_.clock()); !set)
            return Failed("cannot set the challenge: " + set.error());
        c_.out << "challenge \"" << challenge.id << "\" on " << challenge.track << " is current\n";
        return 0;
    }

    int ChallengeShow(Storage& store) {
        // The outer result tells whether the store could be read, the inner optional whether a
        // challenge is set. Having none is a normal answer and returns 0.
        Result<std::optional<Challenge>> current = store.CurrentChallenge();
        if (!current) return Failed("cannot read the challenge: " + current.error());
        if (!*current) {
            c_.out << "no challenge is set\n";
            return 0;
        }
        c_.out << "challenge \"" << (*current)->id << "\" on " << (*current)->track << "\n";
        // The record is looked up by the challenge's id, not by its track.
        Result<std::optional<Lap>> best = store.BestLap((*current)->id);
        if (!best) return Failed("cannot read the record: " + best.error());
        if (*best)
            c_.out << "record " << LapTimeText((*best)->timeMs) << " (" << (*best)->timeMs << " ms) by "
                   << (*best)->username << " - " << (*best)->userNumber << "\n";
        else
            c_.out << "no lap yet\n";
        return 0;
    }

    /// Writes `secret` and a line feed to `path`, readable by its owner only.
    Status WriteKeyFile(const std::string& path, const std::string& secret) {
        std::error_code ignored;
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // An error here is left for open() to report, which fails when the folder is missing.
        if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
        // O_NOFOLLOW makes the open fail if the path itself is a symbolic link, so the secret
        // isn't written through it to another place. O_TRUNC clears what an earlier run may have
        // left.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return Fail("cannot write " + path + ": " + std::strerror(errno));
        std::string text = secret + "\n";
        // The mode given to open() counts only for a file it creates, so fchmod() sets it for one
        // that was already there, before any of the secret is written. A short write counts as a
        // failure, and fsync() must succeed before the key is reported as written.
        bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                  ::fsync(fd) == 0;
        // Saved at once, because close() may change errno.
        int error = errno;
        ::close(fd);
        if (!ok) return Fail("cannot write " + path + ": " + std::strerror(error));
        return Ok();
    }

    // Can be run again and again: the key and the challenge are looked for separately, and each is
    // made only when it is missing.
    int Init(Storage& store, const std::string& keyFile) {
        Result<std::vector<KeyInfo>> keys = store.ListKeys();
        if (!keys) return Failed("cannot list keys: " + keys.error());
        bool hasGameKey = false;
        // Goes by name alone; a listed key counts even when it is marked revoked.
        for (const KeyInfo& key : *keys) hasGameKey = hasGameKey || key.name == kGameKey;
        if (hasGameKey) {
            c_.out << "key \"game\" exists; " << keyFile << " left as it is\n";
        } else {
            // The key reaches the store only once its file is written, so neither holds a key
            // the other lacks.
            std::string temporary = keyFile + ".new";
            Result<std::string> key = NewApiKey();
            if (!key) return Failed(key.error());
            if (Status written = WriteKeyFile(temporary, *key); !written) return Failed(written.error());
            // If the store refuses, the temporary file is removed and whatever was at the key
            // file's own path is untouched.
            Status added = store.AddKey(std::string(kGameKey), HashApiKey(*key), c_.clock());
            if (!added) {
                ::unlink(temporary.c_str());
                return Failed("cannot add key: " + added.error());
            }
            // The temporary name lies in the same folder, so the rename replaces an older key file
            // in one step and a reader doesn't meet a half-written one.
            if (::rename(temporary.c_str(), keyFile.c_str()) != 0)
                return Failed("cannot move the key into " + keyFile + ": " + std::strerror(errno));
            c_.out << "key \"game\" added and written to " << keyFile << "\n";
        }
        // Reached whether or not a key was just made, so a store with a key but no challenge still
        // gets its first one.
        Result<std::optional<Challenge>> current = store.CurrentChallenge();
        if (!current) return Failed("cannot read the challenge: " + current.error());
        if (*current) {
            c_.out << "challenge \"" << (*current)->id << "\" on " << (*current)->track << " is current\n";
        } else {
            Challenge first{"First challenge", "MonacoGP"};
            if (Status set = store.SetChallenge(first, c_.clock()); !set)
                return Failed("cannot set the challenge: " + set.error());
            c_.out << "challenge \"" << first.id << "\" on " << first.track << " set\n";
        }
        return 0;
    }

    // A reference, so the context must outlive this object.
    const CommandContext& c_;
    CommandLine line_;
    std::unique_ptr<Storage> store_;
};

}  // namespace

// Variables set to an empty text count as unset. This only works out the path; nothing is created
// or checked on disk.
std::string DefaultDatabase() {
    // systemd's StateDirectory= names the service's own folder.
    if (const char* state = std::getenv("STATE_DIRECTORY"); state && *state == '/') {
        std::string first(state);
        // The variable may list several folders joined by colons, and the first is used:
        // "/var/lib/a:/var/lib/b" gives "/var/lib/a/raceweb.sqlite". Without a colon find()
        // returns npos and the whole text is taken.
        return (std::filesystem::path(first.substr(0, first.find(':'))) / "raceweb.sqlite").string();
    }
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // HOME=/home/user leads to /home/user/.local/share/torvex/raceweb.sqlite; without HOME the
        // path is relative to the current folder.
        base = std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
    }
    return (base / "torvex" / "raceweb.sqlite").string();
}

int RunCommand(const std::vector<std::string>& args, const CommandContext& context) {
    // Serve's settings, each also an option, and the other commands' own.
    static const std::set<std::string, std::less<>> kOptions = [] {
        std::set<std::string, std::less<>> all = {"config", "id", "track", "key-file"};
        for (std::string_view name : ServeOptionNames()) all.emplace(name);
        return all;
    }();
    // Help that was asked for goes to the normal output with status 0, unlike the same text after
    // a mistake. It must be caught before Split(), which would refuse "--help" for lacking a
    // value.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        context.out << kUsageText;
        return 0;
    }
    Result<CommandLine> line = Split(args, kOptions);
    if (!line) {
        context.err << "torvex-raceweb: " << line.error() << "\n" << kUsageText;
        return kUsage;
    }
    // The temporary object is destroyed at the end of this statement, which also releases the
    // store before the status is returned.
    return Commands(context, std::move(*line)).Run();
}

}  // namespace torvex::raceweb
