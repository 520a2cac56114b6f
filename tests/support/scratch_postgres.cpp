#include "support/scratch_postgres.h"

#include <fcntl.h>
#include <glob.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace torvex::test {
namespace {

/// The newest installed server's programs folder, or empty.
std::string ServerBin() {
    glob_t found{};
    std::string bin;
    if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        bin = std::filesystem::path(found.gl_pathv[found.gl_pathc - 1]).parent_path();
    globfree(&found);
    if (!bin.empty() && access((bin + "/pg_ctl").c_str(), X_OK) != 0) bin.clear();
    return bin;
}

/// A port nobody listens on now. The server takes no TCP, but the port names its socket.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 54329;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

/// Runs a server program in `folder`, as "postgres" when we are root (the server refuses
/// root), its output appended to `log`; gives its exit status.
int RunAsServer(std::vector<std::string> argv, const std::string& folder, const std::string& log) {
    if (geteuid() == 0) argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        // The server outlives this call: it must hold none of the test's pipes.
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        std::vector<char*> args;
        for (std::string& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Starts a process that stops the server and removes `folder` once the write end it gives
/// is closed: by the destructor, or by the kernel when the test program dies (a crash, a
/// timeout's kill), so no server is left behind. Gives -1 when it cannot start.
int StartWatchdog(const std::string& bin, const std::string& folder, int& watchdog) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    watchdog = fork();
    if (watchdog < 0) {
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    if (watchdog == 0) {
        setsid();  // out of the test's process group, so a kill of the group leaves it to clean up
        dup2(ends[0], STDIN_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        const char* script =
            "read -r _; if [ -f \"$1/data/postmaster.pid\" ]; then $3 \"$2/pg_ctl\" -D \"$1/data\" -m immediate -w stop; fi;"
            " rm -rf \"$1\"";
        const char* asServer = geteuid() == 0 ? "runuser -u postgres --" : "";
        execl("/bin/sh", "sh", "-c", script, "sh", folder.c_str(), bin.c_str(), asServer, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    return ends[1];
}

std::string LastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last.empty() ? "no output" : last;
}

}  // namespace

std::optional<std::string> PostgresUnavailable() {
    if (ServerBin().empty())
        return "PostgreSQL server programs are not installed (no /usr/lib/postgresql/*/bin/initdb)";
    return std::nullopt;
}

ScratchPostgres::ScratchPostgres(std::string bin, std::string folder, int port)
    : bin_(std::move(bin)), folder_(std::move(folder)), port_(port) {}

Result<std::unique_ptr<ScratchPostgres>> ScratchPostgres::Start() {
    std::string bin = ServerBin();
    if (bin.empty()) return Fail(*PostgresUnavailable());
    char folderName[] = "/tmp/torvex-pg-XXXXXX";  // short: a socket path has at most 107 bytes
    if (!mkdtemp(folderName)) return Fail("cannot make a temporary folder for PostgreSQL");
    std::unique_ptr<ScratchPostgres> server(new ScratchPostgres(bin, folderName, FreePort()));
    server->watchdog_ = StartWatchdog(bin, folderName, server->watchdogPid_);
    if (geteuid() == 0) {
        const passwd* postgres = getpwnam("postgres");
        if (!postgres) return Fail("running as root, and there is no \"postgres\" user to run the server as");
        if (chown(folderName, postgres->pw_uid, postgres->pw_gid) != 0)
            return Fail(std::string("cannot give ") + folderName + " to the postgres user");
    }
    const std::string& folder = server->folder_;
    std::string log = folder + "/tools.log";
    if (RunAsServer({bin + "/initdb", "-D", folder + "/data", "-A", "trust", "-U", "torvex", "-E", "UTF8",
                     "--locale=C", "--no-sync"},
                    folder, log) != 0)
        return Fail("initdb failed: " + LastLine(log));
    // A scratch server: no fsync, since losing it in a power cut loses nothing.
    std::string options = "-p " + std::to_string(server->port_) + " -k " + folder +
                          " -c listen_addresses='' -c fsync=off -c max_connections=60";
    if (RunAsServer({bin + "/pg_ctl", "-D", folder + "/data", "-o", options, "-l", folder + "/server.log", "-w",
                     "-t", "120", "start"},
                    folder, log) != 0)
        return Fail("the PostgreSQL server did not start: " + LastLine(folder + "/server.log"));
    return server;
}

Result<ScratchPostgres*> ScratchPostgres::Shared() {
    static std::mutex mutex;
    static std::unique_ptr<ScratchPostgres> server;  // stopped when the program exits
    static std::optional<std::string> failure;
    std::lock_guard lock(mutex);
    if (!server && !failure) {
        Result<std::unique_ptr<ScratchPostgres>> started = Start();
        if (started) server = std::move(*started);
        else failure = started.error();
    }
    if (failure) return Fail(*failure);
    return server.get();
}

ScratchPostgres::~ScratchPostgres() {
    if (std::filesystem::exists(folder_ + "/data/postmaster.pid"))
        RunAsServer({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"}, folder_,
                    folder_ + "/tools.log");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    if (watchdog_ >= 0) {
        close(watchdog_);
        waitpid(watchdogPid_, nullptr, 0);
    }
}

std::string ScratchPostgres::Address(const std::string& database) const {
    return "postgresql://torvex@/" + database + "?host=" + folder_ + "&port=" + std::to_string(port_);
}

Result<std::string> ScratchPostgres::CreateDatabase() {
    std::string name = "scratch" + std::to_string(++databases_);
    PGconn* connection = PQconnectdb(Address("postgres").c_str());
    std::string why;
    if (PQstatus(connection) != CONNECTION_OK) {
        why = PQerrorMessage(connection);
    } else {
        PGresult* result = PQexec(connection, ("CREATE DATABASE " + name).c_str());
        if (PQresultStatus(result) != PGRES_COMMAND_OK) why = PQresultErrorMessage(result);
        PQclear(result);
    }
    PQfinish(connection);
    if (!why.empty()) return Fail("cannot create a scratch database: " + why.substr(0, why.find('\n')));
    return Address(name);
}

}  // namespace torvex::test
