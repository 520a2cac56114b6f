/*
 * Keeps a process-wide quit flag and a replaceable link opener. A link is screened first, then
 * goes to the installed opener or, when none is set, to a spawned child process; a refusal or a
 * failed start is logged and returned as false.
 */
#include "platform/engine/app.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "platform/engine/log.h"

extern char** environ;

namespace torvex {
namespace {

std::atomic<bool> gQuit{false};
std::function<bool(const std::string&)> gOpener;

bool SpawnOpener(const std::string& url) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so any nonzero result means failure.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // Some openers run the browser in the foreground: reap it on the side, never in the frame.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    // True says only that the child started: its exit status is collected on the thread and
    // dropped.
    return true;
}

}  // namespace

void App::Quit() { gQuit = true; }
bool App::quitRequested() { return gQuit; }
void App::ResetQuit() { gQuit = false; }

bool App::OpenURL(const std::string& url) {
    if (url.empty() || url.front() == '-') {
        Log::Write("Link not opened: '" + url + "' is not a link");
        return false;
    }
    bool ok = gOpener ? gOpener(url) : SpawnOpener(url);
    if (!ok) Log::Write("Link not opened: no browser could take " + url);
    return ok;
}

void App::SetUrlOpener(std::function<bool(const std::string&)> opener) { gOpener = std::move(opener); }

}  // namespace torvex
