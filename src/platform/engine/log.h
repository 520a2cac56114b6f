#pragma once
// The debug log: plain text lines for players' bug reports and for tests.
//
// Lines go to a file in the user's data folder once OpenFile() is called, to standard error
// when asked, and to every active LogCapture. Secrets registered with AddSecret() are masked
// in every line before it goes anywhere.

#include <string>
#include <string_view>
#include <vector>

namespace torvex {

class Log {
public:
    static void Write(std::string_view line);

    /// Appends lines to `path` (created, with its folder); a file past 4 MB is first moved to
    /// `path`.1, replacing the one there. False when it cannot be opened.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    static void SetEcho(bool toStderr);

    /// Masks every later occurrence of `secret` (ignored when shorter than 4 characters).
    static void AddSecret(std::string_view secret);
    /// Drops every secret added: only for a process that reads settings again and again (the
    /// settings fuzzer), where the list would grow without end. The game never calls it.
    static void ForgetSecrets();
};

/// While it lives, the lines this thread writes go nowhere: a race run again to be looked at
/// (a ghost, a lap being checked) is not the player's race.
class ScopedLogMute {
public:
    ScopedLogMute();
    ~ScopedLogMute();
    ScopedLogMute(const ScopedLogMute&) = delete;
    ScopedLogMute& operator=(const ScopedLogMute&) = delete;
};

/// Collects every line written while it lives (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool Contains(std::string_view fragment) const;
    void Clear() { lines_.clear(); }

private:
    friend class Log;
    std::vector<std::string> lines_;
};

}  // namespace torvex
