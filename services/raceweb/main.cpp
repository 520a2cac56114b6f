// torvex-raceweb: the race web service and its administration (commands.h).

#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "raceweb/commands.h"
#include "raceweb/server.h"
#include "raceweb/storage.h"

int main(int argc, char** argv) {
    using namespace torvex::raceweb;
    std::vector<std::string> args(argv + 1, argv + argc);

    // serve waits for SIGINT or SIGTERM; blocked before the server's threads start, so that
    // they inherit the mask and the signal reaches sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    if (!args.empty() && args[0] == "serve") pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::mutex logMutex;
    CommandContext context{
        .open = [](const std::string& database) { return OpenStorage(database); },
        .out = std::cout,
        .err = std::cerr,
        .clock = &Server::SystemClock,
        .log =
            [&logMutex](std::string_view line) {
                std::lock_guard lock(logMutex);
                std::cerr << line << std::endl;
            },
        .waitForStop =
            [&stopSignals] {
                int received = 0;
                sigwait(&stopSignals, &received);
            },
    };
    return RunCommand(args, context);
}
