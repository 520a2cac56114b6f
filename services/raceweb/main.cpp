// torvex-raceweb: the race web service and its administration (commands.h).

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <iostream>
#include <string>
#include <vector>

#include "raceweb/commands.h"
#include "raceweb/server.h"
#include "raceweb/storage.h"

int main(int argc, char** argv) {
    using namespace torvex::raceweb;
    std::vector<std::string> args(argv + 1, argv + argc);

    // serve waits for SIGINT or SIGTERM, and SIGHUP to reload; blocked before the server's
    // threads start, so that they inherit the mask and the signal reaches sigwait.
    sigset_t serveSignals;
    sigemptyset(&serveSignals);
    sigaddset(&serveSignals, SIGINT);
    sigaddset(&serveSignals, SIGTERM);
    sigaddset(&serveSignals, SIGHUP);
    if (!args.empty() && args[0] == "serve") pthread_sigmask(SIG_BLOCK, &serveSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    CommandContext context{
        .open = [](const std::string& database, StoreOpening how) { return OpenStorage(database, how); },
        .out = std::cout,
        .err = std::cerr,
        .clock = &Server::SystemClock,
        // One write a line, no lock: the worker threads' lines never interleave (a write of one
        // buffer lands whole on a pipe or an appended file), and none waits on another's.
        .log =
            [](std::string_view line) {
                std::string text(line);
                text += '\n';
                for (std::string_view rest = text; !rest.empty();) {
                    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    rest.remove_prefix(static_cast<size_t>(n));
                }
            },
        .waitForSignal =
            [&serveSignals] {
                int received = 0;
                sigwait(&serveSignals, &received);
                return received == SIGHUP ? ServeSignal::Reload : ServeSignal::Stop;
            },
    };
    return RunCommand(args, context);
}
