/*
 * Turns named text values into server settings and puts the difference between two sets of
 * settings into words. SetServeOption parses and stores a single value; ApplyServeConfigFile reads
 * a small file and passes it each "name = value" line, adding the path and line number to errors.
 * One table of numeric settings drives the storing, the list of names and the description of
 * changes. Lines take effect as they are read, so a failure leaves the earlier ones applied; a
 * caller who needs all or nothing should pass a copy.
 */
#include "raceweb/serve_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <set>

#include "raceweb/text.h"

namespace torvex::raceweb {
namespace {

/// A settings file is a few lines; anything larger is not one.
constexpr off_t kMaxConfigBytes = 64 * 1024;

// Each row sets exactly one of the four member pointers, which says where the number lives. Get
// and SetServeOption test `field`, `verify` and `verifyRate` and take `rate` for granted, so a row
// with none set would go through a null pointer.
struct NumberOption {
    std::string_view name;
    unsigned min, max;
    bool live;  ///< a running server takes it
    unsigned ServerOptions::*field = nullptr;
    double RateLimit::*rate = nullptr;
    unsigned VerifyLimits::*verify = nullptr;
    double RateLimit::*verifyRate = nullptr;
    double per = 1;  ///< the setting's unit in the field's: 60 for a rate per minute
};

// The pointers are positional, so a row fills the ones it skips with nullptr. With `per` at 60, a
// verify-rate-per-minute of 30 is stored as 0.5 per second.
constexpr NumberOption kNumbers[] = {
    {"threads", 1, 256, false, &ServerOptions::threads},
    {"timeout", 1, 3600, false, &ServerOptions::connectionTimeoutS},
    {"per-ip-connections", 1, 100000, false, &ServerOptions::perIpConnections},
    {"max-connections", 1, 1000000, false, &ServerOptions::maxConnections},
    {"rate-burst", 1, 1000000, true, nullptr, &RateLimit::burst},
    {"rate-per-second", 1, 1000000, true, nullptr, &RateLimit::perSecond},
    {"verify-queue", 1, 100000, false, nullptr, nullptr, &VerifyLimits::queue},
    {"verify-workers", 1, 64, false, nullptr, nullptr, &VerifyLimits::workers},
    {"verify-rate-burst", 1, 100000, false, nullptr, nullptr, nullptr, &RateLimit::burst},
    {"verify-rate-per-minute", 1, 100000, false, nullptr, nullptr, nullptr, &RateLimit::perSecond, 60},
};

constexpr std::string_view kVerifiedOnly = "verified-only";
constexpr std::string_view kData = "data";

// from_chars accepts no leading blank or plus sign and reports overflow; requiring `end` at the
// end of the text also refuses "8x".
std::optional<unsigned> Whole(std::string_view text, unsigned min, unsigned max) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

unsigned Get(const ServerOptions& options, const NumberOption& option) {
    if (option.field) return options.*option.field;
    if (option.verify) return options.verify.*option.verify;
    // Undoes the division made when storing. Dividing 7 by 60 and multiplying back may land just
    // under 7, and the cast cuts off, so 0.5 is added to round.
    if (option.verifyRate) return static_cast<unsigned>(options.verify.rate.*option.verifyRate * option.per + 0.5);
    return static_cast<unsigned>(options.rateLimit.*option.rate);
}

// Dropping '\r' lets files with CRLF line ends read the same.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

Result<std::string> ReadSmallFile(const std::string& path) {
    // Non-blocking, and its type checked before a byte is read: a FIFO must not hang the reload.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot read " + path + ": " + std::strerror(errno));
    struct stat info {};
    std::string text;
    // Failures after the open are collected here instead of returned, so that the one close below
    // serves every path.
    std::string fault;
    // Asks the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(fd, &info) != 0) fault = std::strerror(errno);
    else if (!S_ISREG(info.st_mode)) fault = "not a regular file";
    else if (info.st_size > kMaxConfigBytes) fault = "larger than " + std::to_string(kMaxConfigBytes) + " bytes";
    char buffer[4096];
    while (fault.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fault = std::strerror(errno);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // The size seen by fstat can be outdated by now; this check bounds the text to the limit
        // plus one buffer.
        if (text.size() > static_cast<size_t>(kMaxConfigBytes)) fault = "it grew while being read";
    }
    ::close(fd);
    if (!fault.empty()) return Fail("cannot read " + path + ": " + fault);
    return text;
}

}  // namespace

const std::vector<std::string_view>& ServeOptionNames() {
    // Built once, on the first call. The views point at string constants, so they stay valid for
    // the life of the program.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all{"listen", "database", kVerifiedOnly, kData};
        for (const NumberOption& option : kNumbers) all.push_back(option.name);
        return all;
    }();
    return names;
}

// A value is stored only after it has parsed, so a refused one leaves the settings as they were.
// The errors start with a verb because the caller puts the name in front: "threads takes a whole
// number from 1 to 256".
Status SetServeOption(ServeSettings& settings, std::string_view name, std::string_view value) {
    ServerOptions& options = settings.server;
    if (name == "listen") {
        // The last colon splits, so "[::1]:8080" gives the address "[::1]" and port 8080.
        const std::size_t colon = value.rfind(':');
        if (colon == std::string_view::npos) return Fail("takes ADDR:PORT");
        std::optional<unsigned> port = Whole(value.substr(colon + 1), 0, 65535);
        if (!port) return Fail("takes ADDR:PORT with a port from 0 to 65535");
        options.address = std::string(value.substr(0, colon));
        options.port = static_cast<uint16_t>(*port);
        return Ok();
    }
    if (name == "database") {
        if (value.empty()) return Fail("takes a SQLite file's path or a postgresql:// URL");
        settings.database = std::string(value);
        return Ok();
    }
    if (name == kVerifiedOnly) {
        if (value != "true" && value != "false") return Fail("takes true or false");
        options.verifiedOnly = value == "true";
        return Ok();
    }
    if (name == kData) {
        if (value.empty()) return Fail("takes the game's data folder, the one holding circuits/");
        settings.data = std::string(value);
        return Ok();
    }
    for (const NumberOption& option : kNumbers) {
        if (option.name != name) continue;
        std::optional<unsigned> number = Whole(value, option.min, option.max);
        if (!number)
            return Fail("takes a whole number from " + std::to_string(option.min) + " to " + std::to_string(option.max));
        // Keep the order of these tests in step with Get, which reads back what is stored here.
        if (option.field) options.*option.field = *number;
        else if (option.verify) options.verify.*option.verify = *number;
        else if (option.verifyRate) options.verify.rate.*option.verifyRate = *number / option.per;
        else options.rateLimit.*option.rate = *number;
        return Ok();
    }
    return Fail("is no setting of serve");
}

Status ApplyServeConfigFile(ServeSettings& settings, const std::string& path) {
    Result<std::string> text = ReadSmallFile(path);
    if (!text) return Fail(text.error());
    std::set<std::string, std::less<>> seen;
    // `rest`, `line`, `name` and `value` are views into `text`, which must outlive the loop.
    std::string_view rest = *text;
    // Blank and comment lines are counted too, so the number in an error matches the one an editor
    // shows.
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        std::string_view line = Trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // '#' opens a comment only at the start of a line: "threads = 4 # four" is refused, as "4
        // # four" is no number.
        if (line.empty() || line.front() == '#') continue;
        const std::string where = path + " line " + std::to_string(number) + ": ";
        // The first '=' splits, so a database URL may contain more of them.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return Fail(where + "not a \"name = value\" line");
        const std::string_view name = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        bool known = false;
        for (std::string_view option : ServeOptionNames()) known = known || option == name;
        // An unknown name can be any text, so it goes through LogSafe; past this check it is one
        // of the listed names and is printed as it is.
        if (!known) return Fail(where + "\"" + LogSafe(name, 64) + "\" is no setting of serve");
        if (!seen.emplace(name).second) return Fail(where + std::string(name) + " given twice");
        if (Status set = SetServeOption(settings, name, value); !set)
            return Fail(where + std::string(name) + " " + set.error());
    }
    return Ok();
}

// Gives text such as "threads 4 -> 8 (at restart), rate-burst 60 -> 100", or an empty string when
// nothing differs.
std::string DescribeServeChanges(const ServeSettings& was, const ServeSettings& now) {
    std::string changes;
    auto add = [&](std::string_view name, const std::string& from, const std::string& to, bool live) {
        if (from == to) return;
        if (!changes.empty()) changes += ", ";
        changes += std::string(name) + " " + from + " -> " + to + (live ? "" : " (at restart)");
    };
    add("listen", LogSafe(was.server.address, 64) + ":" + std::to_string(was.server.port),
        LogSafe(now.server.address, 64) + ":" + std::to_string(now.server.port), false);
    for (const NumberOption& option : kNumbers)
        add(option.name, std::to_string(Get(was.server, option)), std::to_string(Get(now.server, option)), option.live);
    add(kVerifiedOnly, was.server.verifiedOnly ? "true" : "false", now.server.verifiedOnly ? "true" : "false", false);
    add(kData, LogSafe(was.data, 200), LogSafe(now.data, 200), false);
    // Only the fact of a change is told, not the values, since a database URL can carry a
    // password.
    if (was.database != now.database) {
        if (!changes.empty()) changes += ", ";
        changes += "database (at restart)";
    }
    return changes;
}

}  // namespace torvex::raceweb
