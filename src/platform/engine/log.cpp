/*
 * Sends each line, with the registered secrets masked, to the live captures, the open file and
 * stderr. One mutex guards this shared state, as several threads may log. Muting is per thread and
 * is tested first, so a muted line reaches no capture either.
 */
#include "platform/engine/log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace torvex {
namespace {

struct LogState {
    std::mutex mutex;  // HTTP and store threads may log too
    std::FILE* file = nullptr;
    bool echo = false;
    std::vector<std::string> secrets;
    std::vector<LogCapture*> captures;
};

thread_local int gMuted = 0;

// Built on first use, so logging works even from another file's static initialiser.
LogState& state() {
    static LogState s;
    return s;
}

std::string Mask(std::string_view line, const std::vector<std::string>& secrets) {
    std::string out(line);
    for (const auto& s : secrets) {
        // The search resumes after the three stars, so a mask is never searched again for the same
        // secret.
        for (size_t at = out.find(s); at != std::string::npos; at = out.find(s, at + 3))
            out.replace(at, s.size(), "***");
    }
    return out;
}

}  // namespace

void Log::Write(std::string_view line) {
    if (gMuted > 0) return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::string text = Mask(line, s.secrets);
    for (auto* c : s.captures) c->lines_.push_back(text);
    if (s.file) {
        std::fprintf(s.file, "%s\n", text.c_str());
        // Flushed line by line, so what was logged survives if the program then aborts.
        std::fflush(s.file);
    }
    if (s.echo) std::fprintf(stderr, "%s\n", text.c_str());
}

bool Log::OpenFile(const std::string& path) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Every node of every lap is a line: keep one earlier log beside it instead of growing
    // without end.
    constexpr std::uintmax_t kKeepBytes = 4u << 20;
    // The size is checked only here, on opening. A missing file sets ec and skips the rename.
    if (auto size = std::filesystem::file_size(path, ec); !ec && size > kKeepBytes)
        std::filesystem::rename(path, path + ".1", ec);
    std::FILE* f = std::fopen(path.c_str(), "a");
    // The old file is closed only after this point, so a failed open leaves logging as it was.
    if (!f) return false;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = f;
    return true;
}

void Log::CloseFile() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

void Log::SetEcho(bool toStderr) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = toStderr;
}

void Log::AddSecret(std::string_view secret) {
    // Very short texts would match inside ordinary words, and an empty one would match everywhere
    // in Mask.
    if (secret.size() < 4) return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (std::find(s.secrets.begin(), s.secrets.end(), secret) == s.secrets.end())
        s.secrets.emplace_back(secret);
}

void Log::ForgetSecrets() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.secrets.clear();
}

// The list holds a bare pointer, so the capture must stay at this address until its destructor
// removes it.
LogCapture::LogCapture() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::erase(s.captures, this);
}

bool LogCapture::Contains(std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

// A count rather than a flag, so mutes can nest; each must end on the thread that began it.
ScopedLogMute::ScopedLogMute() { ++gMuted; }
ScopedLogMute::~ScopedLogMute() { --gMuted; }

}  // namespace torvex
