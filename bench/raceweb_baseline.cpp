// What the race web service is measured against under wrk: the least a libmicrohttpd server
// can do with the same daemon options. `hello` answers every request with a fixed body;
// `insert` stores every POST body as one row in SQLite with the durability the service's
// store uses (WAL, synchronous=FULL), one connection behind a mutex.
//
//   bench_raceweb_baseline hello|insert PORT THREADS [DB_FILE]    (PORT 0: a free one, printed)

#include <microhttpd.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr size_t kMaxBody = 4096;
sqlite3* gDb = nullptr;
sqlite3_stmt* gInsert = nullptr;
std::mutex gDbMutex;
bool gInsertMode = false;

MHD_Result Reply(MHD_Connection* connection, unsigned status, const char* text) {
    MHD_Response* response = MHD_create_response_from_buffer(std::strlen(text), const_cast<char*>(text), MHD_RESPMEM_PERSISTENT);
    const MHD_Result r = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return r;
}

MHD_Result Handle(void*, MHD_Connection* connection, const char*, const char* method, const char*, const char* uploadData,
                  size_t* uploadSize, void** state) {
    if (!*state) {
        *state = new std::string;
        return MHD_YES;
    }
    auto* body = static_cast<std::string*>(*state);
    if (*uploadSize) {
        if (body->size() + *uploadSize > kMaxBody) return MHD_NO;
        body->append(uploadData, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    if (!gInsertMode || std::strcmp(method, "POST") != 0) return Reply(connection, 200, "hello\n");
    std::lock_guard lock(gDbMutex);
    sqlite3_bind_text(gInsert, 1, body->data(), static_cast<int>(body->size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(gInsert);
    sqlite3_reset(gInsert);
    return rc == SQLITE_DONE ? Reply(connection, 200, "{\"ok\":true}\n") : Reply(connection, 503, "{\"error\":\"store\"}\n");
}

void Done(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) { delete static_cast<std::string*>(*state); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "hello") != 0 && std::strcmp(argv[1], "insert") != 0) ||
        (std::strcmp(argv[1], "insert") == 0 && argc < 5)) {
        std::fprintf(stderr, "usage: bench_raceweb_baseline hello|insert PORT THREADS [DB_FILE]\n");
        return 2;
    }
    gInsertMode = std::strcmp(argv[1], "insert") == 0;
    if (gInsertMode) {
        if (sqlite3_open(argv[4], &gDb) != SQLITE_OK ||
            sqlite3_exec(gDb, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                              "CREATE TABLE IF NOT EXISTS laps(id INTEGER PRIMARY KEY, body TEXT NOT NULL);",
                         nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(gDb, "INSERT INTO laps(body) VALUES (?)", -1, &gInsert, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bench_raceweb_baseline: %s: %s\n", argv[4], sqlite3_errmsg(gDb));
            return 1;
        }
    }
    // Blocked before the daemon's threads start, so they inherit it and only sigwait sees them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    const auto port = static_cast<uint16_t>(std::atoi(argv[2]));
    const auto threads = static_cast<unsigned>(std::atoi(argv[3]));
    MHD_Daemon* daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, port, nullptr, nullptr, &Handle,
                                          nullptr, MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_CONNECTION_TIMEOUT,
                                          10u, MHD_OPTION_NOTIFY_COMPLETED, &Done, nullptr, MHD_OPTION_END);
    if (!daemon) {
        std::fprintf(stderr, "bench_raceweb_baseline: cannot listen on port %u\n", port);
        return 1;
    }
    const MHD_DaemonInfo* bound = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
    std::printf("listening on 127.0.0.1:%u\n", bound ? bound->port : port);
    std::fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
    MHD_stop_daemon(daemon);
    if (gInsert) sqlite3_finalize(gInsert);
    if (gDb) sqlite3_close(gDb);
    return 0;
}
