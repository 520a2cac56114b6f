/*
 * Maps a scene name to a filled-in Venue. Park, Street and Desert build on the struct's defaults
 * and change what sets their kind apart; VenueFor picks one by exact, case-sensitive name and then
 * adjusts single fields. The adjustments come after the choice because a preset returns a whole
 * Venue, which replaces whatever v held.
 */
#include "scenes/circuits/venue.h"

#include <string>

namespace torvex::circuits {
namespace {

constexpr Color kPaving{0.55f, 0.54f, 0.52f, 1};
constexpr Color kSand{0.78f, 0.68f, 0.5f, 1};

Venue Park(float trees) {
    Venue v;
    v.treesPer100m = trees;
    return v;
}

Venue Street(float share, float height, std::vector<Color> facades) {
    Venue v;
    v.buildingShare = share;
    v.buildingHeight = height;
    // The share alone decides the street treatment: 0.7 gets paving and two corner stands, while
    // 0.3 keeps the default green ground and three stands.
    v.street = share >= 0.5f;
    v.treesPer100m = 2;
    v.facades = std::move(facades);
    if (v.street) {
        v.ground = kPaving;
        v.runoff = {0.62f, 0.61f, 0.59f, 1};
        v.cornerStands = 2;
    }
    return v;
}

Venue Desert(float buildings) {
    // The shares passed below, 0.25 and 0.08, stay under Street's 0.5, so the street flag remains
    // off. Trees and colours are set after this call to replace what it chose.
    Venue v = Street(buildings, 14, {{0.85f, 0.8f, 0.7f, 1}, {0.9f, 0.88f, 0.84f, 1}, {0.7f, 0.62f, 0.5f, 1}});
    v.treesPer100m = 0.6f;
    v.ground = kSand;
    v.runoff = {0.72f, 0.63f, 0.47f, 1};
    return v;
}

// Street takes its list by value, so a Venue owns a copy of the palette and can change it without
// touching the shared one.
const std::vector<Color> kMediterranean = {{0.93f, 0.85f, 0.68f, 1}, {0.9f, 0.72f, 0.55f, 1}, {0.95f, 0.9f, 0.82f, 1},
                                           {0.86f, 0.62f, 0.55f, 1}, {0.98f, 0.95f, 0.88f, 1}, {0.8f, 0.75f, 0.6f, 1}};
const std::vector<Color> kGlass = {{0.55f, 0.66f, 0.75f, 1}, {0.82f, 0.84f, 0.86f, 1}, {0.4f, 0.5f, 0.58f, 1},
                                   {0.92f, 0.92f, 0.9f, 1}, {0.65f, 0.7f, 0.72f, 1}};
const std::vector<Color> kCity = {{0.78f, 0.74f, 0.68f, 1}, {0.62f, 0.58f, 0.55f, 1}, {0.85f, 0.82f, 0.75f, 1},
                                  {0.7f, 0.45f, 0.38f, 1}, {0.55f, 0.6f, 0.65f, 1}};
const std::vector<Color> kTropical = {{0.95f, 0.9f, 0.7f, 1}, {0.6f, 0.82f, 0.8f, 1}, {0.98f, 0.98f, 0.96f, 1},
                                      {0.95f, 0.7f, 0.65f, 1}, {0.75f, 0.85f, 0.6f, 1}};

}  // namespace

Venue VenueFor(std::string_view scene) {
    const std::string s(scene);
    Venue v;
    if (s == "Monaco") v = Street(1, 32, kMediterranean);
    else if (s == "Baku") v = Street(1, 28, {{0.85f, 0.78f, 0.62f, 1}, {0.8f, 0.72f, 0.58f, 1}, {0.9f, 0.86f, 0.78f, 1}});
    else if (s == "Singapur") v = Street(1, 60, kGlass);
    else if (s == "Vietnam") v = Street(1, 22, kTropical);
    else if (s == "Saudi") v = Street(0.8f, 20, {{0.95f, 0.94f, 0.9f, 1}, {0.85f, 0.8f, 0.7f, 1}, {0.6f, 0.7f, 0.75f, 1}});
    else if (s == "Miami") v = Street(0.7f, 40, kTropical);
    else if (s == "Canada") {
        // A share of 0.3 brings buildings without paving. The tree count has to follow this call,
        // which sets it to 2.
        v = Street(0.3f, 14, kCity);
        v.treesPer100m = 6;
    } else if (s == "Rusia") {
        v = Street(0.3f, 18, kCity);
        v.treesPer100m = 2;
    } else if (s == "Barhein" || s == "AbuDhabi") v = Desert(s == "AbuDhabi" ? 0.25f : 0.08f);
    else if (s == "Australia" || s == "Italia" || s == "Imola" || s == "Hungria" || s == "Mexico") v = Park(10);
    else if (s == "Belgica" || s == "Alemania" || s == "Nurburgring" || s == "Austria" || s == "Mugello") v = Park(16);
    else if (s == "Japon" || s == "Brazil") v = Park(7);
    else if (s == "Zandvort") {
        v = Park(2);
        v.ground = {0.75f, 0.7f, 0.52f, 1};
    } else
        v = Park(3);  // open circuits: wide land, few trees
    // Some venues paint their kerbs in their own colours.
    if (s == "Mexico" || s == "Hungria") v.kerbA = {0.1f, 0.55f, 0.25f, 1};
    if (s == "Zandvort" || s == "Brazil") v.kerbA = {0.12f, 0.3f, 0.75f, 1};
    // Park leaves the list empty; this fallback gives such a Venue facade colours even though its
    // buildingShare is 0.
    if (v.facades.empty()) v.facades = kCity;
    return v;
}

}  // namespace torvex::circuits
