#pragma once
// Command-line words of torvex-sim: options with values and the words left over.

#include <optional>
#include <string>
#include <vector>

namespace torvex::sim {

class Args {
public:
    explicit Args(std::vector<std::string> words) : words_(std::move(words)) {}

    /// Takes `--name VALUE` out of the words. A missing value sets error().
    std::optional<std::string> TakeOption(const std::string& name);
    /// Takes `--name` out of the words.
    bool TakeFlag(const std::string& name);
    /// Takes `--name N` as a whole number in [min, max]; a bad number sets error().
    std::optional<long long> TakeInt(const std::string& name, long long min, long long max);

    /// Words not taken, in order. Any leftover `--option` is an error for the caller to report.
    const std::vector<std::string>& rest() const { return words_; }
    const std::string& error() const { return error_; }

private:
    std::vector<std::string> words_;
    std::string error_;
};

/// Parses a whole decimal number in [min, max].
std::optional<long long> ParseInt(const std::string& text, long long min, long long max);

}  // namespace torvex::sim
