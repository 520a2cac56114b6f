/*
 * Looks up a track's length in a fixed table and derives the shortest accepted lap time from it.
 * An unknown track gives nothing in both functions, so callers must handle the empty result.
 */
#include "raceweb/lap_lengths.h"

#include <array>
#include <cmath>
#include <utility>

namespace torvex::raceweb {
namespace {

// (m) centreline lengths of the circuit files, by challenge track, in catalogue order.
constexpr std::array<std::pair<std::string_view, double>, 27> kLapLengths = {{
    {"AustralianGP", 2300},
    {"BahreinGP", 2350},
    {"ChineseGP", 2350},
    {"BakuGP", 2500},
    {"SpainGP", 2200},
    {"MonacoGP", 2000},
    {"CanadianGP", 2150},
    {"FrenchGP", 2400},
    {"AustrianGP", 2100},
    {"GBGP", 2450},
    {"GermanianGP", 2200},
    {"HungarianGP", 2150},
    {"BelgianGP", 2700},
    {"ItalianGP", 2500},
    {"SingapurGP", 2300},
    {"RusianGP", 2400},
    {"JapanGP", 2500},
    {"USAGP", 2400},
    {"MexicanGP", 2150},
    {"BrazilianGP", 2150},
    {"AbuDhabiGP", 2350},
    {"VietnamGP", 2300},
    {"ArgentinianGP", 2100},
    {"DutchGP", 2100},
    {"MugelloGP", 2400},
    {"NurburgringGP", 2300},
    {"SaudiGP", 1900},
}};

}  // namespace

// Names must match exactly, including case and the table's own spellings.
std::optional<double> LapLengthM(std::string_view track) {
    for (const auto& [name, length] : kLapLengths)
        if (name == track) return length;
    return std::nullopt;
}

std::optional<int64_t> MinLapMs(std::string_view track) {
    std::optional<double> length = LapLengthM(track);
    if (!length) return std::nullopt;
    // MonacoGP: 2000 / 90 * 1000 is 22222.2, so 22223 ms. Rounding up keeps the limit from
    // allowing a speed above 90 m/s.
    return static_cast<int64_t>(std::ceil(*length / 90.0 * 1000.0));
}

}  // namespace torvex::raceweb
