#pragma once
// Poses one visible wheel: each frame its object takes the world position and rotation of
// `targetWheel`.

#include "platform/engine/component.h"

namespace torvex {

class WheelCollider;

class CarWheel final : public Component {
public:
    WheelCollider* targetWheel = nullptr;  ///< unset: the object stays where it is

    void Update() override;
};

}  // namespace torvex
