#pragma once
// The stand-in single-seater until the cars have modelled bodies: a painted shell, its carbon
// parts, a wheel, and a palette standing in for the 53 liveries. Local frame of a car body:
// origin on the ground under its middle, nose toward +z.

#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace torvex::game {

/// Nose, cockpit tub, sidepods and engine cover: the parts that wear the livery.
Mesh MakeCarShell();
/// Wings, floor, halo and the driver's helmet (their own shades in vertex colours).
Mesh MakeCarCarbon();
/// A tyre with its rim, axle along x, centred on the origin.
Mesh MakeWheelMesh(float radius, float width);

/// The stand-in paint of a livery (0-based, any number wraps around the 53).
Material LiveryMaterial(int livery);
Material CarbonMaterial();
Material WheelMaterial();

}  // namespace torvex::game
