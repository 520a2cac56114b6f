/*
 * Turns its object each frame about whichever of its axes are switched on, by velocity times frame
 * time, so the speed does not depend on the frame rate: 90 degrees per second over 0.02 s is 1.8
 * degrees.
 */
#include "frontend/girar.h"

#include "platform/engine/game_object.h"
#include "platform/engine/time.h"

namespace torvex {

void Girar::Start() { time().timeScale = 1; }

void Girar::Update() {
    const float angle = velocity * time().deltaTime;
    Transform& t = transform();
    if (x) t.localRotation = t.localRotation * Quaternion::AngleAxis(angle, Vector3::right());
    if (y) t.localRotation = t.localRotation * Quaternion::AngleAxis(angle, Vector3::up());
    if (z) t.localRotation = t.localRotation * Quaternion::AngleAxis(angle, Vector3::forward());
}

}  // namespace torvex
