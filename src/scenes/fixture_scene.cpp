#include "scenes/fixture_scene.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/names.h"
#include "platform/engine/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "scenes/looks.h"
#include "vehicles/car_look.h"

namespace torvex {

namespace {

constexpr float kGroundMinX = -200.0f, kGroundMaxX = 400.0f;  // (m)
constexpr float kGroundMinZ = -200.0f, kGroundMaxZ = 200.0f;  // (m)
constexpr float kGroundCell = 10.0f;                          // (m) grid step; the slope's ends lie on it

void AddGround(Scene& scene) {
    GameObject& ground = scene.CreateObject("Ground");
    ground.tag = tags::kTerrain;
    const int nx = static_cast<int>((kGroundMaxX - kGroundMinX) / kGroundCell);
    const int nz = static_cast<int>((kGroundMaxZ - kGroundMinZ) / kGroundCell);
    std::vector<Vector3> vertices;
    for (int i = 0; i <= nx; ++i) {
        for (int k = 0; k <= nz; ++k) {
            const float x = kGroundMinX + static_cast<float>(i) * kGroundCell;
            vertices.push_back({x, FixtureGroundHeight(x), kGroundMinZ + static_cast<float>(k) * kGroundCell});
        }
    }
    std::vector<int> triangles;
    auto at = [nz](int i, int k) { return i * (nz + 1) + k; };
    for (int i = 0; i < nx; ++i) {
        for (int k = 0; k < nz; ++k) {
            triangles.insert(triangles.end(), {at(i, k), at(i, k + 1), at(i + 1, k + 1)});
            triangles.insert(triangles.end(), {at(i, k), at(i + 1, k + 1), at(i + 1, k)});
        }
    }
    ground.AddComponent<MeshCollider>().SetMesh(std::move(vertices), std::move(triangles));
    scene.AddVisuals([&ground] { DressRoad(ground); });
}

}  // namespace

GameObject& AddBox(Scene& scene, const std::string& name, std::string_view tag, const Vector3& center,
                   const Vector3& size, bool trigger) {
    GameObject& g = scene.CreateObject(name);
    g.tag = tag;
    g.transform().localPosition = center;
    auto& box = g.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return g;
}

float FixtureGroundHeight(float x) {
    return std::clamp(x - kFixtureSlopeStartX, 0.0f, kFixtureSlopeEndX - kFixtureSlopeStartX) * kFixtureSlopeGrade;
}

void BuildFixtureScene(Scene& scene) {
    AddGround(scene);
    GameObject& wall = AddBox(scene, "Wall", "Wall", {kFixtureWallFaceX - 0.5f, 1.0f, 40.0f}, {1.0f, 2.0f, 40.0f}, false);
    AddBox(scene, "Gate", tags::kUntagged, {0.0f, 1.5f, kFixtureGateZ}, {2.0f * kFixtureGateHalfWidth, 3.0f, 1.0f}, true);
    GameObject& car = BuildTestCar(scene, Vector3::zero(), Quaternion::identity());
    // In a view: the car with wheels that follow its colliders, seen from a chase camera.
    scene.AddVisuals([&scene, &wall, &car] {
        DressWallBlock(wall);
        std::array<WheelCollider*, 4> wheels{};
        size_t i = 0;
        for (Transform* c : car.transform().children())
            if (auto* w = c->gameObject().GetComponent<WheelCollider>(); w && i < wheels.size()) wheels[i++] = w;
        DressCarBody(scene, car, wheels);
        auto& rig = scene.CreateObject("Camera", &car.transform());
        rig.transform().localPosition = {0, 2.4f, -7.5f};
        GameObject* rigs[] = {&rig};
        DressCameraRigs(rigs, 1);
    });
}

GameObject& BuildTestCar(Scene& scene, const Vector3& position, const Quaternion& rotation) {
    GameObject& car = scene.CreateObject("TestCar");
    car.transform().SetPositionAndRotation(position, rotation);
    auto& body = car.AddComponent<Rigidbody>();
    body.mass = 650.0f;  // (kg) open-wheel car with driver and fuel
    auto& shell = car.AddComponent<BoxCollider>();
    shell.center = {0.0f, 0.4f, 0.0f};  // 15 cm ground clearance at rest, wheels inside the box
    shell.size = {1.9f, 0.5f, 4.5f};

    // Low and a little behind the middle, as on a mid-engined single-seater.
    GameObject& com = scene.CreateObject("CenterOfMass", &car.transform());
    com.transform().localPosition = {0.0f, 0.25f, -0.1f};
    body.SetCenterOfMass(com.transform().localPosition);

    // Top of travel 0.37 m up: with the default spring the wheel centres sit at their radius
    // (0.33 m) above the ground at rest, so `position` is where the tyres touch.
    struct WheelPlace {
        const char* name;
        Vector3 local;
    };
    const WheelPlace places[] = {
        {"WheelFL", {-0.8f, 0.37f, 1.6f}},
        {"WheelFR", {0.8f, 0.37f, 1.6f}},
        {"WheelRL", {-0.8f, 0.37f, -1.5f}},
        {"WheelRR", {0.8f, 0.37f, -1.5f}},
    };
    for (const WheelPlace& p : places) {
        GameObject& w = scene.CreateObject(p.name, &car.transform());
        w.transform().localPosition = p.local;
        w.AddComponent<WheelCollider>();
    }
    return car;
}

}  // namespace torvex
