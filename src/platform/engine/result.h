#pragma once
// The result of a call that can fail: its value, or one line that says why it failed.
//
//   Result<CircuitData> circuit = LoadCircuitFile(path);
//   if (!circuit) { Log::Write(circuit.error()); return; }
//   Build(*circuit);
//
// A failing call returns Fail("what failed and why"); a call with nothing to return on
// success returns Status (Ok() or a Fail). Absence that is not a failure (a lookup that finds
// nothing) stays a null pointer or an empty optional.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace torvex {

/// Why a call failed: one line, fit for a log or an error message.
struct Failure {
    std::string why;
};

inline Failure Fail(std::string why) { return {std::move(why)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.why)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    /// Why it failed; only for a failed result.
    const std::string& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

private:
    std::variant<T, std::string> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : error_(std::move(failure.why)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const {
        assert(failed_);
        return error_;
    }

private:
    std::string error_;
    bool failed_ = false;
};

using Status = Result<void>;

inline Status Ok() { return {}; }

}  // namespace torvex
