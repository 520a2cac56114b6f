#pragma once
// The stand-in single-seater until the cars have modelled bodies: a painted shell (its paint is
// the livery, vehicles/livery_design.h), its carbon parts and a wheel. Local frame of a car
// body: origin on the ground under its middle, nose toward +z.

#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace torvex {

// Where the wheels sit on every car body, which is 4 m long on a 2.8 m wheelbase.
inline constexpr float kWheelRadius = 0.33f;  ///< (m)
inline constexpr float kWheelWidth = 0.3f;    ///< (m)
inline constexpr float kHalfTrack = 0.78f;    ///< (m) centre line to wheel centre
inline constexpr float kFrontAxle = 1.35f;    ///< (m) ahead of the body origin
inline constexpr float kRearAxle = -1.45f;    ///< (m)

/// Nose, cockpit tub, sidepods and engine cover: the parts that wear the livery.
Mesh MakeCarShell();
/// Wings, floor, halo and the driver's helmet (their own shades in vertex colours).
Mesh MakeCarCarbon();
/// A tyre with its rim, axle along x, centred on the origin.
Mesh MakeWheelMesh(float radius, float width);

Material CarbonMaterial();
Material WheelMaterial();

}  // namespace torvex
