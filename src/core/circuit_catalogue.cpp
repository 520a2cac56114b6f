/*
 * Holds the circuits in one compile-time table and answers lookups by scanning or indexing it.
 * Selection numbers index straight into the rows, while calendar, track and scene lookups go
 * through one linear search that returns the first match. The leaderboard query builds on the
 * scene lookup. Results point into the static table, so callers never free them and they stay
 * valid for the whole run; a lookup that finds nothing gives null or an empty optional.
 */
#include "core/circuit_catalogue.h"

#include <array>

namespace torvex {
namespace {

// Row order matters: the row at index i must carry number i + 1, because selection lookup indexes
// by position and does not check the number field. Too many rows fail to compile, but too few
// would leave zeroed entries at the end.
constexpr std::array<Circuit, CircuitCatalogue::kCount> kCircuits = {{
    {1, "Australia", "australia", "australiaB", 1, "australia", "AustralianGP", "leaderboard_australia", false},
    {2, "Barhein", "bahrain", "bahrainB", 2, "bahrain", "BahreinGP", "leaderboard_bahrain", false},
    {3, "China", "china", "chinaB", 3, "china", "ChineseGP", "leaderboard_china", false},
    {4, "Baku", "baku", "bakuB", 4, "baku", "BakuGP", "leaderboard_azerbaijan", false},
    {5, "España", "españa", "españaB", 5, "españa", "SpainGP", "leaderboard_spain", false},
    {6, "Monaco", "monaco", "monacoB", 6, "monaco", "MonacoGP", "leaderboard_monaco", false},
    {7, "Canada", "canada", "canadaB", 7, "canada", "CanadianGP", "leaderboard_canada", false},
    {8, "Francia", "francia", "franciaB", 8, "francia", "FrenchGP", "leaderboard_france", false},
    {9, "Austria", "austria", "austriaB", 9, "austria", "AustrianGP", "leaderboard_austria", false},
    {10, "GranBretaña", "gbr", "gbrB", 10, "gbr", "GBGP", "leaderboard_great_britain", false},
    {11, "Alemania", "alemania", "alemaniaB", 11, "alemania", "GermanianGP", "leaderboard_germany", false},
    {12, "Hungria", "hungria", "hungriaB", 12, "hungria", "HungarianGP", "leaderboard_hungary", false},
    {13, "Belgica", "belgica", "belgicaB", 13, "belgica", "BelgianGP", "leaderboard_belgium", false},
    {14, "Italia", "italia", "italiaB", 14, "italia", "ItalianGP", "leaderboard_italy", false},
    {15, "Singapur", "singapur", "singapurB", 15, "singapur", "SingapurGP", "leaderboard_singapore", false},
    {16, "Rusia", "rusia", "rusiaB", 16, "rusia", "RusianGP", "leaderboard_russia", false},
    {17, "Japon", "japon", "japonB", 17, "japon", "JapanGP", "leaderboard_japan", false},
    {18, "EstadosUnidos", "estadosUnidos", "estadosUnidosB", 18, "estadosUnidos", "USAGP", "leaderboard_united_states", false},
    {19, "Mexico", "mexico", "mexicoB", 19, "mexico", "MexicanGP", "leaderboard_mxico", false},
    {20, "Brazil", "brazil", "brazilB", 20, "brazil", "BrazilianGP", "leaderboard_brazil", false},
    {21, "AbuDhabi", "abuDhabi", "abuDhabiB", 21, "abuDhabi", "AbuDhabiGP", "leaderboard_abu_dhabi", false},
    {22, "Vietnam", "Vietnam", "vietnamB", 0, "", "VietnamGP", "", false},
    {23, "Argentina", "argentina", "argentinaB", 0, "", "ArgentinianGP", "leaderboard_argentina", false},
    {24, "Zandvort", "zanvort", "zanvortB", 0, "", "DutchGP", "", false},
    {25, "Mugello", "Mugello", "mugelloB", 0, "", "MugelloGP", "", false},
    {26, "Nurburgring", "Eifel", "eifelB", 0, "", "NurburgringGP", "", false},
    {27, "Saudi", "Saudi", "saudiB", 0, "", "SaudiGP", "", true},
    {28, "Imola", "Imola", "imolaB", 0, "", "", "", true},
    {29, "Miami", "Miami", "miamiB", 0, "", "", "", true},
}};

template <class Pred>
const Circuit* FindIf(Pred pred) {
    // Bound by reference so that the returned address is that of the table's row, not of a loop
    // copy that dies on return.
    for (const Circuit& c : kCircuits)
        if (pred(c)) return &c;
    return nullptr;
}

}  // namespace

std::span<const Circuit> CircuitCatalogue::All() { return kCircuits; }

const Circuit* CircuitCatalogue::BySelection(int number) {
    if (number < 1 || number > kCount) return nullptr;
    // Number 1 is index 0 and 29 is index 28, the last row.
    return &kCircuits[static_cast<size_t>(number - 1)];
}

const Circuit* CircuitCatalogue::ByCalendar(int calendar) {
    // Rejecting 0 matters: it marks rows outside the championship, so a search for it would return
    // number 22, the first of them.
    if (calendar < 1 || calendar > kCalendarRounds) return nullptr;
    return FindIf([calendar](const Circuit& c) { return c.calendar == calendar; });
}

const Circuit* CircuitCatalogue::ByChallengeTrack(std::string_view track) {
    // Rows without a track hold an empty string, so an empty query would otherwise match number
    // 28.
    if (track.empty()) return nullptr;
    return FindIf([track](const Circuit& c) { return c.challengeTrack == track; });
}

const Circuit* CircuitCatalogue::BySceneName(std::string_view scene) {
    return FindIf([scene](const Circuit& c) { return c.scene == scene; });
}

std::optional<std::string_view> CircuitCatalogue::LeaderboardSetting(std::string_view scene) {
    const Circuit* c = BySceneName(scene);
    // An unknown scene and a known circuit with no setting, such as "Mugello", both give nullopt;
    // callers cannot tell them apart.
    if (!c || c->leaderboardSetting.empty()) return std::nullopt;
    return c->leaderboardSetting;
}

}  // namespace torvex
