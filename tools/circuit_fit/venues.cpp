/*
 * Keeps one compile-time table of circuit settings and serves it in two ways, as a read-only view
 * of every row or as a lookup of one row by its number. Both hand out references into the same
 * static array, so nothing is copied, no caller frees anything, and the rows stay valid for the
 * whole run.
 */
#include "circuit_fit/venues.h"

#include <array>

namespace torvex::circuit_fit {
namespace {

// Street circuits get narrower road and run-off; hilly venues rise and fall a few metres.
constexpr std::array<Venue, 29> kVenues = {{
    {1, "Australia", true, 2300, 40, 0, 0, 10.0, 3.0, 1.0},
    {2, "Barhein", true, 2350, 36, 0, 0, 10.0, 3.5, 1.5},
    {3, "China", true, 2350, 40, 0, 0, 10.0, 3.5, 1.0},
    {4, "Baku", false, 2500, 44, 0, 0, 9.5, 2.0, 2.0},
    {5, "España", true, 2200, 40, 0, 0, 10.0, 3.5, 3.0},
    {6, "Monaco", true, 2000, 44, 0, 0, 9.5, 2.0, 4.0},
    {7, "Canada", true, 2150, 36, 0, 0, 10.0, 2.5, 0.5},
    {8, "Francia", true, 2400, 44, 0, 0, 10.0, 3.5, 1.0},
    {9, "Austria", true, 2100, 28, 0, 0, 10.0, 3.5, 4.0},
    {10, "GranBretaña", true, 2450, 40, 0, 0, 10.0, 3.5, 1.0},
    {11, "Alemania", true, 2200, 36, 0, 0, 10.0, 3.5, 1.0},
    {12, "Hungria", true, 2150, 40, 0, 0, 10.0, 3.0, 3.0},
    {13, "Belgica", true, 2700, 44, 0, 0, 10.0, 3.5, 5.0},
    {14, "Italia", true, 2500, 32, 0, 0, 10.0, 3.5, 0.5},
    {15, "Singapur", false, 2300, 48, 0, 0, 9.5, 2.0, 0.5},
    {16, "Rusia", true, 2400, 40, 0, 0, 10.0, 3.0, 0.5},
    {17, "Japon", true, 2500, 48, 0, 0, 10.0, 3.0, 0.0},
    {18, "EstadosUnidos", false, 2400, 48, 0, 0, 10.0, 3.5, 3.0},
    {19, "Mexico", true, 2150, 36, 0, 0, 10.0, 3.0, 0.5},
    {20, "Brazil", false, 2150, 36, 0, 0, 10.0, 3.0, 4.0},
    {21, "AbuDhabi", false, 2350, 44, 0, 0, 10.0, 3.0, 0.5},
    {22, "Vietnam", true, 2300, 40, 0, 0, 9.5, 2.0, 0.5},
    {23, "Argentina", true, 2100, 32, 0, 0, 10.0, 3.0, 0.5},
    {24, "Zandvort", true, 2100, 36, 0, 0, 10.0, 3.0, 2.5},
    {25, "Mugello", true, 2400, 36, 0, 0, 10.0, 3.5, 4.0},
    {26, "Nurburgring", true, 2300, 36, 0, 0, 10.0, 3.5, 3.0},
    {27, "Saudi", false, 1900, 52, 0, 0, 9.5, 2.0, 0.5},
    {28, "Imola", false, 1850, 36, 0, 0, 10.0, 3.0, 3.0},
    {29, "Miami", false, 1750, 40, 0, 0, 10.0, 2.5, 0.5},
}};

}  // namespace

// The span covers the rows in table order. It does not own them, and its elements are const, so
// callers cannot alter a setting.
std::span<const Venue> Venues() { return kVenues; }

// Matches on the number field, not the row's position, so reordering rows is harmless. Numbers
// must stay unique, as the first match wins.
const Venue* VenueByNumber(int number) {
    // Bound by reference because the address is returned; a by-value copy would leave the caller a
    // dangling pointer.
    for (const Venue& v : kVenues)
        if (v.number == number) return &v;
    // Reached for a number no row carries, such as 0 or 30, so callers must test for null.
    return nullptr;
}

}  // namespace torvex::circuit_fit
