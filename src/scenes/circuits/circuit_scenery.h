#pragma once
// The circuit's visible world, made from its file for a view only (headless races never
// build it): road with its markings, striped kerbs, run-off, barriers, pit lane with its
// boxes and garages, braking boards, the gantry's frame, grandstands, trees and buildings.
//
// Everything is drawn with two materials, its colours carried by the vertices, so that the
// renderer's static batches stay few.

#include <string_view>

#include "platform/render/material.h"

namespace torvex {
class Scene;
}

namespace torvex::circuits {

struct Venue;

/// The parent object of the surroundings; its children "Stands", "Garages", "Gantry",
/// "Buildings" and "Trees" each carry one mesh in world coordinates, the buildings and trees
/// with a half and a quarter share of their own ("TreesHalf", "TreesQuarter"...) that a lower
/// scenery density keeps.
inline constexpr std::string_view kSceneryRoot = "Scenery";

/// The ground's material (asphalt, grass, gravel, kerbs' neighbours): a fine speckle that the
/// vertex colours tint.
Material SurfaceMaterial();
/// Everything painted: markings, kerbs, barriers, boards, buildings, trees.
Material PaintedMaterial();

/// Dresses a scene built by BuildCircuitScene, once: its surface and barrier objects get their
/// MeshRenderers, the braking boards theirs, and the surroundings are added. Does nothing to
/// any other scene. The circuit's builder hands it to the scene's visuals.
void DressCircuit(Scene& scene);
/// The same with a given venue's look instead of the circuit's own.
void DressCircuit(Scene& scene, const Venue& venue);

}  // namespace torvex::circuits
