#include "apps/game/stand_in_visuals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "apps/game/car_shape.h"
#include "apps/game/chase_camera.h"
#include "platform/engine/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/livery.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "scenes/circuits/circuit_builder.h"
#include "vehicles/livery_design.h"

namespace torvex::game {

namespace {

/// Marks a scene that has its stand-ins (a scene system lives exactly as long as its scene).
struct StandInMark : SceneSystem {
    explicit StandInMark(Scene&) {}
};

constexpr float kWheelRadius = 0.33f;  // (m) of the stand-in tyre
constexpr float kWheelWidth = 0.3f;    // (m)

/// Keeps the shell's paint on the livery the race logic chose.
class StandInLivery : public Component {
public:
    LiveryRenderer* livery = nullptr;
    MeshRenderer* shell = nullptr;
    int shown = -1;
    void LateUpdate() override { Apply(); }
    void Apply() {
        if (!livery || !shell || livery->livery == shown) return;
        shown = livery->livery;
        shell->material = LiveryMaterial(shown);
    }
};

/// A visible wheel that follows a WheelCollider's pose (for cars without wheel objects).
class StandInWheel : public Component {
public:
    WheelCollider* wheel = nullptr;
    void LateUpdate() override { Apply(); }
    void Apply() {
        if (!wheel) return;
        Vector3 p;
        Quaternion r;
        wheel->GetWorldPose(p, r);
        transform().SetPositionAndRotation(p, r);
    }
};

/// Follows a body from behind and above, looking a little ahead of it.
class ChaseCamera : public Component {
public:
    Transform* target = nullptr;
    void LateUpdate() override { Apply(); }
    void Apply() {
        if (!target) return;
        transform().SetPosition(target->TransformPoint({0, 2.4f, -7.5f}));
        transform().LookAt(target->TransformPoint({0, 0.6f, 4.0f}));
    }
};

bool HasRigidbodyAbove(const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (t->gameObject().GetComponent<Rigidbody>()) return true;
    return false;
}

MeshRenderer& AddRenderer(GameObject& g, Mesh mesh, const Material& material, bool isStatic) {
    auto& r = g.AddComponent<MeshRenderer>();
    r.mesh = std::make_shared<const Mesh>(std::move(mesh));
    r.material = material;
    r.isStatic = isStatic;
    return r;
}

Material Asphalt() {
    return Speckled({0.27f, 0.27f, 0.29f, 1}, {0.35f, 0.35f, 0.37f, 1}, 0.6f, 0.08f, 0.2f);
}

Material Grass() {
    return Speckled({0.27f, 0.52f, 0.2f, 1}, {0.33f, 0.6f, 0.24f, 1}, 2.5f, 0.02f, 0.1f);
}

Material Barrier(bool red) {
    return Plain(red ? Color{0.82f, 0.12f, 0.1f, 1} : Color{0.93f, 0.93f, 0.92f, 1}, 0.15f, 0.35f);
}

Material LampGlass() {
    return Plain({0.12f, 0.03f, 0.03f, 1}, 0.8f, 0.9f);
}

Material Housing() {
    return Plain({0.05f, 0.05f, 0.06f, 1}, 0.2f);
}

GameObject* ChildNamed(GameObject& parent, const std::string& name) {
    Transform* t = parent.transform().Find(name);
    return t ? &t->gameObject() : nullptr;
}

void DressCar(Scene& scene, GameObject& body) {
    auto& shell = AddRenderer(body, MakeCarShell(), LiveryMaterial(0), false);
    AddRenderer(body, MakeCarCarbon(), CarbonMaterial(), false);
    if (auto* livery = body.GetComponent<LiveryRenderer>()) {
        auto& paint = body.AddComponent<StandInLivery>();
        paint.livery = livery;
        paint.shell = &shell;
        paint.Apply();
    }
    auto wheelMesh = std::make_shared<const Mesh>(MakeWheelMesh(kWheelRadius, kWheelWidth));
    for (const char* corner : {"FL", "FR", "RL", "RR"}) {
        GameObject* visible = ChildNamed(body, std::string("WheelMesh") + corner);
        if (!visible) {
            // No wheel object to pose: make one that follows the wheel collider.
            GameObject* collider = ChildNamed(body, std::string("Wheel") + corner);
            WheelCollider* wheel = collider ? collider->GetComponent<WheelCollider>() : nullptr;
            if (!wheel) continue;
            visible = &scene.CreateObject(std::string("StandInWheel") + corner, &body.transform());
            auto& follow = visible->AddComponent<StandInWheel>();
            follow.wheel = wheel;
            follow.Apply();
        }
        if (visible->GetComponent<MeshRenderer>()) continue;
        auto& r = visible->AddComponent<MeshRenderer>();
        r.mesh = wheelMesh;
        r.material = WheelMaterial();
    }
}

bool IsCar(const GameObject& g) {
    if (!g.GetComponent<Rigidbody>()) return false;
    for (const Transform* c : g.transform().children())
        if (c->gameObject().GetComponent<WheelCollider>()) return true;
    return false;
}

void AddLampHousing(Scene& scene, GameObject& parent) {
    // A bank of lamps (the start gantry) hangs in a dark housing behind its lamps.
    Bounds lamps;
    int count = 0;
    for (Transform* c : parent.transform().children())
        if (c->gameObject().GetComponent<Light>()) {
            lamps.Encapsulate(c->localPosition);
            ++count;
        }
    if (count < 2) return;
    auto& housing = scene.CreateObject("StandInLampHousing", &parent.transform());
    Vector3 size = lamps.size() + Vector3{0.9f, 0.9f, 0};
    size.z = 0.35f;
    AddRenderer(housing, MakeBox(size, lamps.center() + Vector3{0, 0, 0.3f}), Housing(), true);
}

}  // namespace

void EnsureStandInVisuals(Scene& scene) {
    if (scene.FindSystem<StandInMark>()) return;
    scene.System<StandInMark>();

    // A copy: dressing a car adds objects.
    std::vector<GameObject*> objects;
    for (const auto& g : scene.objects())
        if (!g->destroyed()) objects.push_back(g.get());

    std::vector<GameObject*> lampParents;
    std::vector<GameObject*> cars;
    bool hasCamera = false;
    for (GameObject* g : objects) {
        if (g->GetComponent<Camera>()) hasCamera = true;
        if (g->GetComponent<MeshRenderer>()) continue;
        if (IsCar(*g)) {
            DressCar(scene, *g);
            cars.push_back(g);
            continue;
        }
        if (auto* light = g->GetComponent<Light>(); light && light->kind != Light::Kind::Directional) {
            auto& lamp = AddRenderer(*g, MakeSphere(0.3f, 10, 16), LampGlass(), false);
            lamp.castShadows = false;
            if (Transform* p = g->transform().parent();
                p && std::find(lampParents.begin(), lampParents.end(), &p->gameObject()) == lampParents.end())
                lampParents.push_back(&p->gameObject());
            continue;
        }
        if (HasRigidbodyAbove(*g)) continue;  // parts of a body move with it: nothing static here
        if (g->tag == circuits::kBoundaryTag) continue;  // the world's edge is felt, not seen
        if (auto* mesh = g->GetComponent<MeshCollider>(); mesh && !mesh->isTrigger) {
            auto& r = AddRenderer(*g, MeshFromTriangles(mesh->vertices(), mesh->triangles()),
                                  g->tag == "Terrain" ? Asphalt() : Barrier(false), true);
            r.castShadows = g->tag != "Terrain";  // ground shades nothing: it only receives
            continue;
        }
        if (auto* box = g->GetComponent<BoxCollider>(); box && !box->isTrigger) {
            Vector3 size = box->size, center = box->center;
            if (g->tag == "Terrain") {
                // The ground's top sits a few centimetres under its collider, so a road laid
                // just above it never flickers through.
                size.y = std::max(size.y - 0.06f, 0.01f);
                center.y -= 0.03f;
                AddRenderer(*g, MakeBox(size, center), Grass(), true).castShadows = false;
            } else {
                // Red and white in a checker over the ground, one block long, so the colours
                // alternate along any wall; the white ones stand 2 cm proud so blocks that
                // overlap end to end never fight over the same face.
                const Vector3 at = g->transform().TransformPoint(center);
                const float cell = std::max({size.x, size.z, 1.0f});
                const bool red = (static_cast<int>(std::floor(at.x / cell)) + static_cast<int>(std::floor(at.z / cell))) % 2 == 0;
                if (!red) size += Vector3{0.02f, 0.02f, 0};
                AddRenderer(*g, MakeBox(size, center), Barrier(red), true);
            }
        }
    }
    for (GameObject* p : lampParents) AddLampHousing(scene, *p);

    // The car's camera rigs become cameras; the chase rigs look slightly down at the car.
    for (GameObject* g : objects) {
        const std::string& n = g->name;
        if (n.size() != 7 || n.rfind("Camera", 0) != 0 || n[6] < '1' || n[6] > '4' || g->GetComponent<Camera>()) continue;
        auto& cam = g->AddComponent<Camera>();
        const Vector3 local = g->transform().localPosition;
        if (local.z < -2.0f && g->transform().localRotation == Quaternion::identity()) {
            cam.nearClipPlane = 0.3f;
            const float pitch = std::atan2(local.y - 0.5f, -local.z + 6.0f) * kRadToDeg;
            g->transform().localRotation = Quaternion::Euler(pitch, 0, 0);
            g->AddComponent<ChaseRig>().Attach();
        }
        hasCamera = true;
    }
    if (!hasCamera) {
        auto& g = scene.CreateObject("StandInCamera");
        auto& cam = g.AddComponent<Camera>();
        cam.nearClipPlane = 0.3f;
        auto& chase = g.AddComponent<ChaseCamera>();
        if (!cars.empty()) {
            chase.target = &cars.front()->transform();
            chase.Apply();
        } else {
            g.transform().localPosition = {0, 30, -60};
            g.transform().LookAt(Vector3::zero());
        }
    }
}

}  // namespace torvex::game
