#pragma once
// How a car body looks in a view: its shell in the livery the race logic chose, its carbon
// parts, and wheels posed from the simulation. Only views add these; a headless race has
// none.

#include <array>

#include "platform/engine/component.h"

namespace torvex {

class LiveryRenderer;
class MeshRenderer;
class Scene;
class WheelCollider;

/// Keeps the shell's paint on the livery its body's LiveryRenderer names.
class LiveryPaint : public Component {
public:
    LiveryRenderer* livery = nullptr;
    MeshRenderer* shell = nullptr;

    void LateUpdate() override { Apply(); }
    void Apply();

private:
    int shown_ = -1;
};

/// Poses its object as the wheel collider's wheel, each frame (a car whose driver does not
/// pose visible wheels itself).
class WheelFollower : public Component {
public:
    WheelCollider* wheel = nullptr;

    void LateUpdate() override { Apply(); }
    void Apply();
};

/// The shell (painted from the body's LiveryRenderer when it has one), the carbon parts, and a
/// wheel on each of `wheels`, which something else poses.
void DressCarBody(GameObject& body, const std::array<GameObject*, 4>& wheels);
/// A see-through car in livery `livery` that casts no shadow: a ghost. Its wheels, on
/// `wheels`, are posed by something else.
void DressGhostBody(GameObject& body, const std::array<GameObject*, 4>& wheels, int livery);
/// The same, with visible wheels that follow `wheels` themselves.
void DressCarBody(Scene& scene, GameObject& body, const std::array<WheelCollider*, 4>& wheels);

}  // namespace torvex
