#pragma once
// The stand-in single-seater until the cars have modelled bodies: a painted shell (its paint is
// the livery, vehicles/livery_design.h), its carbon parts and a wheel. Local frame of a car
// body: origin on the ground under its middle, nose toward +z.

#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace torvex::game {

/// Nose, cockpit tub, sidepods and engine cover: the parts that wear the livery.
Mesh MakeCarShell();
/// Wings, floor, halo and the driver's helmet (their own shades in vertex colours).
Mesh MakeCarCarbon();
/// A tyre with its rim, axle along x, centred on the origin.
Mesh MakeWheelMesh(float radius, float width);

Material CarbonMaterial();
Material WheelMaterial();

}  // namespace torvex::game
