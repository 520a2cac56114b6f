#pragma once
// Visuals for scenes that do not have their own yet: what the window draws from the objects a
// scene already has. Every object with a collider but no MeshRenderer gets a plain look — a
// road mesh in asphalt, "Terrain" boxes as grass, other static boxes as barrier blocks — each
// car body a stand-in single-seater on wheels posed from its "WheelMesh*" objects, each
// point light a lamp that glows while lit, the "Camera1".."Camera4" rigs Cameras, and a chase
// camera when the scene has none. Triggers stay invisible. Objects the scene already draws
// are left alone.

namespace torvex {
class Scene;
}

namespace torvex::game {

/// Adds the stand-ins once per scene; later calls on the same scene do nothing.
void EnsureStandInVisuals(Scene& scene);

}  // namespace torvex::game
