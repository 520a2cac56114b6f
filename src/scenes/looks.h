#pragma once
// The plain looks of the race kit's pieces in a view: what a scene builder hands to
// Scene::AddVisuals for the parts it makes (the circuits dress their own surfaces and barriers,
// circuits/circuit_scenery.h). Each call adds the renderers to the object it is given, once.

#include <array>
#include <span>
#include <vector>

#include "platform/engine/component.h"

namespace torvex {

class Scene;

/// A static triangle mesh (its MeshCollider) drawn as asphalt, shadows only received.
void DressRoad(GameObject& road);
/// A static box (its BoxCollider) drawn as grass, its top a little under the collider's so a
/// road laid just above never flickers through it.
void DressGrass(GameObject& ground);
/// A static wall box drawn red or white by where it stands, so that the colours alternate
/// along a wall of blocks.
void DressWallBlock(GameObject& block);
/// Each lamp under `gantry` a glass that glows while its light is lit, in a dark housing.
void DressLamps(Scene& scene, GameObject& gantry);
/// The car's camera rigs as cameras; the first `chase` of them chase views that look a little
/// down at the car and swing round after it.
void DressCameraRigs(std::span<GameObject* const> rigs, size_t chase);

/// On an object whose solid collider nobody is meant to see (the walls round the world's edge).
class Unseen : public Component {};

/// Objects with a solid collider but nothing drawn for it: not on the object, not on the body
/// it is part of, and not marked Unseen. After a scene is dressed this is empty; anything here
/// is its builder's fault.
std::vector<const GameObject*> UndrawnColliders(const Scene& scene);
/// Asserts (in builds that check invariants) that the dressed `scene` draws every collider.
void AssertEveryColliderDrawn(const Scene& scene);

}  // namespace torvex
