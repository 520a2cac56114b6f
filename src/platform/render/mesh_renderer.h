#pragma once
// Draws a mesh with a material at its object's transform. Scene builders add these.
//
// `isStatic` renderers never move: the renderer merges them per material into a few large
// batches when it first meets them (and again when the set of static renderers or their
// active state changes), so change a static renderer's mesh or material only before its first
// frame. Everything else is drawn on its own each frame.
//
// On an object that also carries a Light, the mesh glows in the light's colour while the
// light is lit: that is how the gantry's lamps show.

#include <cstdint>
#include <memory>

#include "platform/engine/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace torvex {

class MeshRenderer : public Component {
public:
    MeshRenderer();

    std::shared_ptr<const Mesh> mesh;
    Material material;
    bool isStatic = false;
    bool castShadows = true;
    /// Props the player may thin out: drawn only while the scenery density (RenderQuality)
    /// is at least this. 0: always drawn.
    float sceneryShare = 0;

    /// Unique over the process, never reused: tells a new renderer from one at the same address.
    uint64_t serial() const { return serial_; }

private:
    uint64_t serial_;
};

}  // namespace torvex
