#pragma once
// A picture of one livery as the garage would show it: the stand-in car twice on a plain floor,
// from the front three-quarters and from the rear, optionally with its car number and field
// name in the corner. The contact sheet tool and the livery render test draw these
// (apps/game/game_view.h).

#include <string>

#include "platform/render/material.h"

namespace torvex {

class Scene;

/// Fills `scene` with the card's floor, cars and camera, the shells in `paint` (a livery's
/// material). `label` goes in the top left corner (none when empty). A scene for a view only:
/// everything in it is drawn, nothing simulated.
void BuildLiveryCard(Scene& scene, const Material& paint, const std::string& label);

}  // namespace torvex
