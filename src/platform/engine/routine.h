#pragma once
// Routine: a C++20 coroutine that the runtime resumes once per frame until it ends.
//
//   Routine Countdown() {
//       co_await WaitSeconds{3};              // scaled time: stops while paused
//       co_await NextFrame{};
//       co_await WaitUntil{[&] { return done; }};
//       co_await request;                     // anything with `bool ready() const`
//   }
//
// A routine belongs to the component that started it and ends with it. An exception that
// escapes a routine is written to the debug log and ends that routine only.

#include <concepts>
#include <coroutine>
#include <functional>
#include <utility>

namespace torvex {

struct NextFrame {};
struct WaitSeconds {
    float seconds = 0;  ///< (s) of scaled time
};
struct WaitUntil {
    std::function<bool()> ready;
};

template <class T>
concept Readiable = requires(const T& t) {
    { t.ready() } -> std::convertible_to<bool>;
};

class Routine {
public:
    struct promise_type {
        std::function<bool()> resumeWhen;  // empty: resume on the next frame
        float secondsLeft = 0;             // (s) of a WaitSeconds in progress

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(NextFrame) {
            resumeWhen = nullptr;
            return {};
        }
        std::suspend_always await_transform(WaitSeconds w) {
            secondsLeft = w.seconds;
            resumeWhen = [this] { return secondsLeft <= 1e-5f; };  // float sums of frame times
            return {};
        }
        std::suspend_always await_transform(WaitUntil w) {
            resumeWhen = std::move(w.ready);
            return {};
        }
        /// Waits on an object that says when it is ready; the object must outlive the wait.
        template <Readiable T>
        std::suspend_always await_transform(const T& t) {
            resumeWhen = [&t] { return static_cast<bool>(t.ready()); };
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }

    /// Advances the wait by `scaledDt` and resumes when its condition holds. True when it ran.
    bool Tick(float scaledDt);
    /// Runs up to the first wait.
    void Begin() {
        if (handle_ && !handle_.done()) handle_.resume();
    }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

}  // namespace torvex
