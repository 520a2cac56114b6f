#pragma once
// A light of the scene. The start gantry's lamps are lights: a lamp is lit while its Light
// component is enabled, whatever else the renderer does with it.

#include "platform/engine/component.h"
#include "platform/ui/widgets.h"

namespace torvex {

class Light : public Component {
public:
    enum class Kind { Directional, Point, Spot } kind = Kind::Point;
    Color color{1, 0.1f, 0.05f, 1};
    float intensity = 1.0f;
    float range = 10.0f;  ///< (m) point and spot lights

    /// Lit: enabled, and its object active.
    bool lit() const { return isActiveAndEnabled(); }
};

}  // namespace torvex
