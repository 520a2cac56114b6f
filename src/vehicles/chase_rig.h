#pragma once
// The chase views swing round behind the car instead of being bolted to it: the rig keeps its
// height and distance, but its heading follows the car's with a short lag, so a corner shows
// the car turning in and the horizon stays level over kerbs and crests. At rest it is exactly
// the rig the scene built.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace torvex {

class ChaseRig : public Component {
public:
    static constexpr float kHeadingLag = 0.18f;  ///< (s) time constant of the heading's follow
    static constexpr float kSnapDistance = 15.0f;  ///< (m) a car moved further in a frame was put back

    /// Takes the rig's offset and turn as the scene built them (call once, with the rig under
    /// its car).
    void Attach();
    void LateUpdate() override;

    /// (degrees) the heading the view is on now.
    float heading() const { return heading_; }

private:
    Vector3 offset_;       // the rig's place in its car's frame
    Quaternion turn_;      // and its turn (the chase views look slightly down)
    Transform* car_ = nullptr;
    Vector3 lastCar_;
    float heading_ = 0;
    bool placed_ = false;
};

}  // namespace torvex
