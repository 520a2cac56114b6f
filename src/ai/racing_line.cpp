/*
 * Supplies the nodes of a racing line and, for three circuits, a target speed for each node. When
 * a SpeedForNode starts, it looks its scene's name up in the built-in tables and a match replaces
 * its velocity list; in other scenes the list stays as it was set. DrivingBot pairs velocity[i]
 * with line node i, so a table has to follow the order of the nodes.
 */
#include "ai/racing_line.h"

#include <array>

#include "platform/engine/scene.h"
#include "platform/prefs/keys.h"
#include "platform/prefs/player_prefs.h"

namespace torvex {
namespace {

// Target speeds (m/s) per node of the three circuits that carry their own.
constexpr std::array<int, 104> kSaudi = {
    18, 16, 11, 11, 12, 13, 14, 14, 14, 14,  //
    12, 16, 16, 18, 18, 14, 14, 15, 16, 16,  //
    16, 16, 17, 17, 17, 17, 18, 18, 18, 18,  //
    17, 17, 17, 18, 18, 18, 18, 19, 19, 19,  //
    19, 17, 11, 11, 13, 13, 10, 10, 13, 15,  //
    16, 17, 18, 18, 18, 19, 19, 18, 18, 18,  //
    18, 18, 18, 18, 18, 18, 18, 18, 18, 18,  //
    19, 19, 19, 19, 18, 18, 18, 18, 16, 13,  //
    14, 15, 16, 17, 17, 18, 18, 19, 19, 19,  //
    19, 19, 19, 19, 19, 17, 11, 12, 9, 14,   //
    20, 22, 24, 24};
// The declared size doesn't catch a missing entry: with one number fewer the last node would
// silently get 0, while one too many fails to compile.
constexpr std::array<int, 67> kImola = {
    17, 18, 18, 19, 19, 14, 14, 15, 16, 17,  //
    18, 17, 18, 18, 18, 19, 19, 19, 18, 18,  //
    18, 15, 11, 10, 9, 11, 16, 17, 18, 18,   //
    17, 15, 15, 15, 15, 16, 17, 18, 16, 15,  //
    13, 13, 10, 15, 18, 18, 18, 19, 19, 19,  //
    18, 19, 19, 18, 18, 12, 11, 9, 11, 13,   //
    13, 14, 17, 18, 18, 22, 23};
constexpr std::array<int, 85> kMiami = {
    16, 17, 11, 10, 9, 9, 12, 15, 16, 16,    //
    17, 18, 18, 19, 19, 16, 16, 17, 17, 16,  //
    15, 16, 16, 17, 14, 12, 13, 13, 11, 14,  //
    17, 17, 18, 18, 18, 19, 19, 19, 19, 19,  //
    19, 16, 8, 9, 8, 11, 13, 12, 9, 12,      //
    14, 12, 12, 13, 15, 16, 16, 13, 12, 11,  //
    10, 16, 22, 24, 24, 24, 24, 18, 10, 9,   //
    8, 8, 7, 10, 13, 15, 16, 17, 18, 18,     //
    18, 18, 18, 19, 19};

}  // namespace

std::vector<Transform*> RacingLineNodes(const Transform& root) { return root.Descendants(); }

// The match is exact and case-sensitive. The span views static tables, so it stays valid for the
// whole run.
std::span<const int> SpeedForNode::BuiltInSpeeds(std::string_view scene) {
    if (scene == "Saudi") return kSaudi;
    if (scene == "Imola") return kImola;
    if (scene == "Miami") return kMiami;
    return {};
}

void SpeedForNode::Start() {
    auto builtIn = BuiltInSpeeds(scene().name());
    // On Imola this leaves 67 entries; DrivingBot ignores the list if its line has more nodes than
    // that.
    if (!builtIn.empty()) velocity.assign(builtIn.begin(), builtIn.end());
}

void ControlIA::Start() {
    if (PlayerPrefs().GetInt(prefkeys::kTipoCarrera) != 2) return;
    for (GameObject* car : {car1, car2, car3, car4})
        if (car) car->SetActive(false);
}

}  // namespace torvex
