/*
 * Gives objects that already have colliders something to see, building road, ground and wall
 * meshes from the collider's own shape so that picture and physics agree. Those colliders must
 * exist before dressing, since they are asserted and then read. Lamps and camera rigs are
 * recognised instead by their place in the hierarchy or in the list passed in. The check at the
 * end walks a dressed scene and relies on the MeshRenderer components added here, so it belongs
 * after the dressing calls.
 */
#include "scenes/looks.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/names.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_math.h"
#include "vehicles/chase_rig.h"

namespace torvex {
namespace {

// Takes over the mesh and holds it as shared, const data. The returned reference lets a caller
// adjust the new renderer, as the road, grass and lamps do to turn off shadow casting.
MeshRenderer& AddRenderer(GameObject& g, Mesh mesh, const Material& material, bool isStatic) {
    auto& r = g.AddComponent<MeshRenderer>();
    r.mesh = std::make_shared<const Mesh>(std::move(mesh));
    r.material = material;
    r.isStatic = isStatic;
    return r;
}

Material Asphalt() { return Speckled({0.27f, 0.27f, 0.29f, 1}, {0.35f, 0.35f, 0.37f, 1}, 0.6f, 0.08f, 0.2f); }
Material Grass() { return Speckled({0.27f, 0.52f, 0.2f, 1}, {0.33f, 0.6f, 0.24f, 1}, 2.5f, 0.02f, 0.1f); }
Material Barrier(bool red) {
    return Plain(red ? Color{0.82f, 0.12f, 0.1f, 1} : Color{0.93f, 0.93f, 0.92f, 1}, 0.15f, 0.35f);
}
Material LampGlass() { return Plain({0.12f, 0.03f, 0.03f, 1}, 0.8f, 0.9f); }
Material Housing() { return Plain({0.05f, 0.05f, 0.06f, 1}, 0.2f); }

constexpr float kChaseNearClip = 0.3f;  // (m) the chase views sit close behind the car

}  // namespace

void DressRoad(GameObject& road) {
    auto* mesh = road.GetComponent<MeshCollider>();
    TORVEX_ASSERT(mesh, "a road has its mesh collider");
    AddRenderer(road, MeshFromTriangles(mesh->vertices(), mesh->triangles()), Asphalt(), true).castShadows = false;
}

void DressGrass(GameObject& ground) {
    auto* box = ground.GetComponent<BoxCollider>();
    TORVEX_ASSERT(box, "the ground has its box collider");
    Vector3 size = box->size, center = box->center;
    // Taking 6 cm off the height and lowering the centre by 3 cm drops only the top: a 1 m box
    // centred at 0 then spans -0.5 to 0.44. The floor of 1 cm keeps a very thin box from getting a
    // zero or negative height.
    size.y = std::max(size.y - 0.06f, 0.01f);
    center.y -= 0.03f;
    AddRenderer(ground, MakeBox(size, center), Grass(), true).castShadows = false;
}

void DressWallBlock(GameObject& block) {
    auto* box = block.GetComponent<BoxCollider>();
    TORVEX_ASSERT(box, "a wall block has its box collider");
    // A checker over the ground, one block long; the white blocks stand 2 cm proud so that
    // blocks overlapping end to end never fight over the same face.
    Vector3 size = box->size;
    const Vector3 at = block.transform().TransformPoint(box->center);
    const float cell = std::max({size.x, size.z, 1.0f});
    // Blocks 4 m long centred at x = -58 and -54 with z = 60.5 give -15 + 15 = 0, red, and -14 +
    // 15 = 1, white. Odd negative sums leave -1, so the test must be against 0.
    const bool red = (static_cast<int>(std::floor(at.x / cell)) + static_cast<int>(std::floor(at.z / cell))) % 2 == 0;
    if (!red) size += Vector3{0.02f, 0.02f, 0};
    AddRenderer(block, MakeBox(size, box->center), Barrier(red), true);
}

void DressLamps(Scene& scene, GameObject& gantry) {
    Bounds lamps;
    int count = 0;
    for (Transform* c : gantry.transform().children()) {
        if (!c->gameObject().GetComponent<Light>()) continue;
        AddRenderer(c->gameObject(), MakeSphere(0.3f, 10, 16), LampGlass(), false).castShadows = false;
        lamps.Encapsulate(c->localPosition);
        ++count;
    }
    if (count < 2) return;
    // Made after the loop because it becomes a child of the gantry, whose children the loop walks.
    // As a child it also shares the space of the lamps' local positions.
    auto& housing = scene.CreateObject("LampHousing", &gantry.transform());
    Vector3 size = lamps.size() + Vector3{0.9f, 0.9f, 0};
    size.z = 0.35f;
    AddRenderer(housing, MakeBox(size, lamps.center() + Vector3{0, 0, 0.3f}), Housing(), true);
}

void DressCameraRigs(std::span<GameObject* const> rigs, size_t chase) {
    for (size_t i = 0; i < rigs.size(); ++i) {
        GameObject& rig = *rigs[i];
        auto& camera = rig.AddComponent<Camera>();
        if (i >= chase) continue;
        // Aimed at a point a little ahead of the car's middle, half a metre up.
        camera.nearClipPlane = kChaseNearClip;
        const Vector3 local = rig.transform().localPosition;
        // A rig at height 2.4 and z = -7.5 gives atan2(1.9, 13.5), about 8 degrees down. The local
        // position must therefore be set before this call.
        const float pitch = std::atan2(local.y - 0.5f, -local.z + 6.0f) * kRadToDeg;
        rig.transform().localRotation = Quaternion::Euler(pitch, 0, 0);
        rig.AddComponent<ChaseRig>().Attach();
    }
}

std::vector<const GameObject*> UndrawnColliders(const Scene& scene) {
    auto drawn = [](const GameObject& g) { return g.GetComponent<MeshRenderer>() != nullptr; };
    std::vector<const GameObject*> out;
    for (const auto& owned : scene.objects()) {
        const GameObject& g = *owned;
        if (g.destroyed() || g.GetComponent<Unseen>()) continue;
        bool solid = false;
        for (const auto& c : g.components())
            if (auto* collider = dynamic_cast<const Collider*>(c.get()); collider && !collider->isTrigger) solid = true;
        if (!solid || drawn(g)) continue;
        // A part of a body is drawn with the body.
        bool onDrawnBody = false;
        // One ancestor must have both the Rigidbody and the renderer; a drawn parent without a
        // body does not count, and the climb goes on.
        for (const Transform* t = g.transform().parent(); t && !onDrawnBody; t = t->parent())
            onDrawnBody = t->gameObject().GetComponent<Rigidbody>() && drawn(t->gameObject());
        if (!onDrawnBody) out.push_back(&g);
    }
    return out;
}

void AssertEveryColliderDrawn(const Scene& scene) {
#if TORVEX_ASSERTS_ON
    // The log line names the first offender, which the fixed assertion text cannot.
    auto undrawn = UndrawnColliders(scene);
    if (!undrawn.empty())
        Log::Write("scene " + scene.name() + ": '" + undrawn.front()->name + "' has a collider and nothing drawn for it");
    TORVEX_ASSERT(undrawn.empty(), "a dressed scene draws every solid collider");
#else
    (void)scene;
#endif
}

}  // namespace torvex
