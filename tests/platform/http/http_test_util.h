#pragma once
// Loops for the HTTP tests: the frame loop a game runs, bounded so that a request that never
// ends fails the test instead of hanging it.

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/http/http_client.h"

namespace torvex::test {

inline constexpr std::chrono::seconds kGenerousBound{10};

/// Polls like a frame loop (about 1 ms a frame) until `done`; false when the bound passes first.
inline bool PollUntil(HttpClient& client, const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + kGenerousBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline bool PollUntilReady(HttpClient& client, const HttpRequest& request) {
    return PollUntil(client, [&] { return request.ready(); });
}

/// Runs real frames of the runtime until `done`; false when the bound passes first.
inline bool RunFramesUntil(Runtime& runtime, const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + kGenerousBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        runtime.RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline int LinesWith(const LogCapture& log, std::string_view fragment) {
    int n = 0;
    for (const auto& line : log.lines()) n += line.find(fragment) != std::string::npos;
    return n;
}

/// A component that, when its scene starts, sends one request from a routine and waits for
/// it the way game code does, counting the frames that pass meanwhile.
class Awaiter : public Component {
public:
    std::function<std::shared_ptr<HttpRequest>()> send;  // set by the scene's builder
    std::shared_ptr<HttpRequest> request;
    long updates = 0;
    long updatesWhileWaiting = -1;  ///< frames that ran between sending and resuming
    bool resumed = false;

    void Start() override { StartRoutine(Run()); }
    void Update() override { ++updates; }

private:
    Routine Run() {
        request = send();
        long before = updates;
        co_await *request;
        updatesWhileWaiting = updates - before;
        resumed = true;
    }
};

/// Loads a one-object scene whose Awaiter sends with `send`; returns the Awaiter.
inline Awaiter& StartAwaiter(Runtime& runtime, std::function<std::shared_ptr<HttpRequest>()> send) {
    Awaiter* awaiter = nullptr;
    runtime.scenes().Register("http", [&awaiter, send = std::move(send)](Scene& scene) {
        awaiter = &scene.CreateObject("Client").AddComponent<Awaiter>();
        awaiter->send = send;
    });
    runtime.scenes().LoadSceneNow("http");
    return *awaiter;
}

}  // namespace torvex::test
