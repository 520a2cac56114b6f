#pragma once
// Drives the player's car round the racing line through the virtual input, as a careful
// person with buttons would: steer toward a point two nodes ahead, hold the angle with a
// half-pressed button, lift and brake before the bends.

#include <algorithm>
#include <cmath>

#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "race/dot_truck_controller.h"

namespace torvex::testing {

class ScriptedDriver : public Component {
public:
    Dot_Truck_Controller* car = nullptr;
    float cruise = 19;  ///< (m/s) target speed

    void Update() override {
        const auto& nodes = car->racingLine();
        if (nodes.empty()) return;
        size_t n = nodes.size();
        Vector3 target = nodes[(static_cast<size_t>(car->GetCurrentNode()) + 1) % n]->position();
        Vector3 local = car->transform().InverseTransformPoint(target);
        float want = std::clamp(std::atan2(local.x, local.z) * kRadToDeg * 1.5f, -car->maxSteeringAngle,
                                car->maxSteeringAngle);
        float h = 0.5f;  // hold
        if (car->steeringAngle() < want - 1.5f) h = 1;
        if (car->steeringAngle() > want + 1.5f) h = -1;
        if (std::abs(want) < 1.5f && std::abs(car->steeringAngle()) < 1.5f) h = 0;
        Input().SetAxis(axes::kHorizontal, h);
        float v = car->bodySpeed();
        Input().SetAxis(axes::kVertical, v < cruise ? 1.0f : 0.0f);
        Input().SetAxis(axes::kJump, v > cruise + 4 ? 1.0f : 0.0f);
    }
};

}  // namespace torvex::testing
