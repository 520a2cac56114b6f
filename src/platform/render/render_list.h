#pragma once
// What one frame draws, gathered from the scenes without touching the graphics device: the
// camera, the sun, the lit lamps, the moving meshes, and the static meshes merged into
// batches of one material and one patch of ground each. The window's renderer uploads and
// draws these; tests and benchmarks read them headless.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_math.h"

namespace torvex {

class Camera;
class MeshRenderer;
class SceneManager;

struct RenderSettings {
    Vector3 sunDirection = Vector3{-0.45f, -0.8f, 0.4f}.normalized();  ///< the way sunlight travels
    Color sunColor{1.0f, 0.95f, 0.86f, 1};
    float sunIntensity = 1.1f;
    Color skyZenith{0.20f, 0.42f, 0.78f, 1};   ///< sRGB
    Color skyHorizon{0.72f, 0.83f, 0.93f, 1};  ///< sRGB
    Color groundAmbient{0.33f, 0.31f, 0.26f, 1};  ///< sRGB, light bounced up from the ground
    float fogDistance = 900.0f;   ///< (m) where the haze reaches two thirds
    float staticCellSize = 160.0f;  ///< (m) side of one static batch's patch of ground
    int maxPointLights = 8;       ///< nearest the camera
};

struct DrawItem {
    std::shared_ptr<const Mesh> mesh;
    const Material* material = nullptr;  ///< valid until the scene changes
    Matrix4 model;
    Bounds bounds;     ///< (m) world
    Color glow{0, 0, 0, 1};  ///< linear, added unlit: a lit lamp
    bool castShadows = true;
    float sceneryShare = 0;  ///< drawn while the scenery density is at least this (MeshRenderer)
};

struct StaticBatch {
    Material material;
    std::shared_ptr<Mesh> mesh;  ///< world coordinates
    Bounds bounds;
    bool castShadows = true;
    float sceneryShare = 0;  ///< as its renderers'
};

struct PointLightItem {
    Vector3 position;
    Color color;  ///< linear, intensity included
    float range = 10;  ///< (m)
};

class RenderList {
public:
    explicit RenderList(RenderSettings settings = {}) : settings_(settings) {}

    /// Collects this frame's parts from the running scene and the kept objects. Rebuilds the
    /// static batches when the set of static renderers (or any one's active state) changed.
    void Gather(SceneManager& scenes);

    const RenderSettings& settings() const { return settings_; }
    RenderSettings& settings() { return settings_; }
    Camera* camera() const { return camera_; }
    Vector3 sunDirection() const { return sunDirection_; }
    Color sunColor() const { return sunColor_; }  ///< linear, intensity included
    const std::vector<DrawItem>& dynamicItems() const { return dynamic_; }
    const std::vector<StaticBatch>& staticBatches() const { return statics_; }
    const std::vector<PointLightItem>& pointLights() const { return points_; }
    /// Grows each time the static batches are rebuilt.
    uint64_t staticGeneration() const { return staticGeneration_; }

private:
    void RebuildStatics(const std::vector<MeshRenderer*>& renderers);

    RenderSettings settings_;
    Camera* camera_ = nullptr;
    Vector3 sunDirection_;
    Color sunColor_;
    std::vector<DrawItem> dynamic_;
    std::vector<StaticBatch> statics_;
    std::vector<PointLightItem> points_;
    std::vector<uint64_t> staticSignature_;
    uint64_t staticGeneration_ = 0;
};

/// sRGB to linear for one colour (alpha kept).
Color ToLinear(const Color& c);

}  // namespace torvex
