/*
 * Dresses a car body by adding mesh renderers to it and its wheel objects, in solid paint for a
 * race car or a pale see-through one for a ghost. The overload that takes wheel colliders first
 * makes a visible object per collider, then hands those to the plain one. After that, two small
 * components carry livery changes and wheel poses over from the simulation.
 */
#include "vehicles/car_look.h"

#include <memory>

#include "platform/engine/scene.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/livery.h"
#include "platform/render/mesh_renderer.h"
#include "vehicles/car_shape.h"
#include "vehicles/livery_design.h"

namespace torvex {

void LiveryPaint::Apply() {
    // `shown_` starts at -1, so livery 0 also counts as a change the first time; after that the
    // material is rebuilt only when the number differs.
    if (!livery || !shell || livery->livery == shown_) return;
    shown_ = livery->livery;
    shell->material = LiveryMaterial(shown_);
}

void WheelFollower::Apply() {
    if (!wheel) return;
    Vector3 p;
    Quaternion r;
    wheel->GetWorldPose(p, r);
    transform().SetPositionAndRotation(p, r);
}

namespace {

MeshRenderer& AddRenderer(GameObject& g, std::shared_ptr<const Mesh> mesh, const Material& material) {
    auto& r = g.AddComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.material = material;
    return r;
}

}  // namespace

void DressCarBody(GameObject& body, const std::array<GameObject*, 4>& wheels) {
    // Livery 0 is what a body without a LiveryRenderer keeps. The reference is held because the
    // body gets a second MeshRenderer next, and only this one may be repainted.
    auto& shell = AddRenderer(body, std::make_shared<const Mesh>(MakeCarShell()), LiveryMaterial(0));
    AddRenderer(body, std::make_shared<const Mesh>(MakeCarCarbon()), CarbonMaterial());
    if (auto* livery = body.GetComponent<LiveryRenderer>()) {
        auto& paint = body.AddComponent<LiveryPaint>();
        paint.livery = livery;
        paint.shell = &shell;
        paint.Apply();
    }
    // One mesh serves all the wheels through the shared pointer.
    auto wheel = std::make_shared<const Mesh>(MakeWheelMesh(kWheelRadius, kWheelWidth));
    for (GameObject* w : wheels)
        if (w) AddRenderer(*w, wheel, WheelMaterial());
}

void DressGhostBody(GameObject& body, const std::array<GameObject*, 4>& wheels, int livery) {
    constexpr float kGhostOpacity = 0.45f;
    // Its livery's pattern in a pale blue wash: plainly not a car on the track.
    auto seeThrough = [](Material m) {
        m.opacity = kGhostOpacity;
        m.doubleSided = false;
        // Squeezes a colour into a pale blue range: black becomes (0.55, 0.75, 1) and white (0.85,
        // 0.95, 1), so the pattern stays faintly readable.
        auto wash = [](Color& c) { c = {0.55f + 0.3f * c.r, 0.75f + 0.2f * c.g, 1.0f, 1}; };
        wash(m.baseColor);
        wash(m.secondColor);
        wash(m.thirdColor);
        m.emissive = {0.08f, 0.12f, 0.2f, 1};
        return m;
    };
    AddRenderer(body, std::make_shared<const Mesh>(MakeCarShell()), seeThrough(LiveryMaterial(livery))).castShadows = false;
    AddRenderer(body, std::make_shared<const Mesh>(MakeCarCarbon()), seeThrough(CarbonMaterial())).castShadows = false;
    auto wheel = std::make_shared<const Mesh>(MakeWheelMesh(kWheelRadius, kWheelWidth));
    for (GameObject* w : wheels)
        if (w) AddRenderer(*w, wheel, seeThrough(WheelMaterial())).castShadows = false;
}

void DressCarBody(Scene& scene, GameObject& body, const std::array<WheelCollider*, 4>& wheels) {
    std::array<GameObject*, 4> visible{};
    for (size_t i = 0; i < wheels.size(); ++i) {
        // A missing collider leaves a null entry, which the overload called below skips.
        if (!wheels[i]) continue;
        visible[i] = &scene.CreateObject(wheels[i]->gameObject().name + "Mesh", &body.transform());
        auto& follow = visible[i]->AddComponent<WheelFollower>();
        follow.wheel = wheels[i];
        // Posed at once, so the wheel is in place before the first LateUpdate.
        follow.Apply();
    }
    DressCarBody(body, visible);
}

}  // namespace torvex
