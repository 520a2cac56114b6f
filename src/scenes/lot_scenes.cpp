#include "scenes/lot_scenes.h"

#include <array>
#include <vector>
#include <string>

#include "core/names.h"
#include "platform/engine/scene.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "scenes/fixture_scene.h"
#include "scenes/kit_widgets.h"
#include "scenes/looks.h"
#include "scenes/race_controls_art.h"
#include "scenes/register_scene.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_cs.h"
#include "vehicles/car_look.h"
#include "vehicles/car_wheel.h"
#include "vehicles/control_car_touch.h"

namespace torvex {

using namespace kit;

namespace {

constexpr float kLotHalf = 60.0f;   // (m) the lot runs from -60 to 60 m in x and z
constexpr float kWallBlock = 4.0f;  // (m) one red or white block of the walls round it

// Editor values of the lots' cars, for the 650 kg test car on 0.33 m wheels: enough torque to
// pull it briskly, brakes that lock, and the steer of a car on a tight lot.
constexpr float kDriveTorque = 600.0f;  // (N·m) per driven wheel at full input
// The rpm-curve cars start on a tenth of their torque, so theirs is more.
constexpr float kCurveTorque = 2000.0f;  // (N·m)
constexpr float kBrakeTorque = 1500.0f; // (N·m) per braked wheel
constexpr float kSteer = 25.0f;         // (degrees) at full input

/// The car's four wheels in the order front left, front right, rear left, rear right.
std::array<WheelCollider*, 4> Wheels(Scene& scene) {
    std::array<WheelCollider*, 4> w{};
    const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (size_t i = 0; i < w.size(); ++i) w[i] = scene.Find(names[i])->GetComponent<WheelCollider>();
    return w;
}

struct Lot {
    GameObject* ground = nullptr;
    std::vector<GameObject*> walls;
    GameObject* car = nullptr;
    std::array<WheelCollider*, 4> wheels{};    // FL, FR, RL, RR
    std::array<GameObject*, 4> visible{};      // the visible wheels, posed by the car's scripts
    GameObject* canvas = nullptr;
};

/// Grass inside walls, the test car, and the canvas with a line saying how to drive. The
/// builder sets the car up, then calls DressLot.
Lot BuildLot(Scene& scene, const char* howToDrive) {
    Lot lot;
    lot.ground = &AddBox(scene, "Ground", tags::kTerrain, {0, -0.5f, 0}, {2 * kLotHalf + 8, 1, 2 * kLotHalf + 8}, false);
    const int perSide = static_cast<int>(2 * kLotHalf / kWallBlock);
    for (int i = 0; i < perSide; ++i) {
        const float along = -kLotHalf + (static_cast<float>(i) + 0.5f) * kWallBlock;
        const Vector3 sizeX{kWallBlock, 1.2f, 1}, sizeZ{1, 1.2f, kWallBlock};
        const std::string n = std::to_string(i);
        lot.walls.push_back(&AddBox(scene, "WallN" + n, tags::kUntagged, {along, 0.6f, kLotHalf + 0.5f}, sizeX, false));
        lot.walls.push_back(&AddBox(scene, "WallS" + n, tags::kUntagged, {along, 0.6f, -kLotHalf - 0.5f}, sizeX, false));
        lot.walls.push_back(&AddBox(scene, "WallE" + n, tags::kUntagged, {kLotHalf + 0.5f, 0.6f, along}, sizeZ, false));
        lot.walls.push_back(&AddBox(scene, "WallW" + n, tags::kUntagged, {-kLotHalf - 0.5f, 0.6f, along}, sizeZ, false));
    }

    lot.car = &BuildTestCar(scene, Vector3::zero(), Quaternion::identity());
    lot.wheels = Wheels(scene);
    lot.canvas = &scene.CreateObject(std::string(objects::kCanvas));
    AddText(*lot.canvas, "HowToDrive", howToDrive, Pinned(0, 1, 40, -30, 1400, 50), 30, Text::Align::Left);

    return lot;
}

/// In a view: the looks of the lot and the car (its visible wheels as the builder set them),
/// and a chase camera.
void DressLot(Scene& scene, const Lot& lot) {
    scene.AddVisuals([&scene, lot] {
        DressGrass(*lot.ground);
        for (GameObject* b : lot.walls) DressWallBlock(*b);
        DressCarBody(*lot.car, lot.visible);
        auto& rig = scene.CreateObject("Camera", &lot.car->transform());
        rig.transform().localPosition = {0, 2.4f, -7.5f};
        GameObject* rigs[] = {&rig};
        DressCameraRigs(rigs, 1);
    });
}

/// Visible wheels beside the car's wheels, each posed by a CarWheel.
void AddCarWheels(Scene& scene, Lot& lot) {
    for (size_t i = 0; i < lot.wheels.size(); ++i) {
        GameObject& v = scene.CreateObject(lot.wheels[i]->gameObject().name + "Visual", &lot.car->transform());
        v.AddComponent<CarWheel>().targetWheel = lot.wheels[i];
        lot.visible[i] = &v;
    }
}

Text& SpeedText(Lot& lot) {
    return AddText(*lot.canvas, "SpeedText", "", Pinned(1, 1, -40, -30, 600, 70), 52, Text::Align::Right);
}

/// On-screen throttle, reverse and steering buttons, for the cars that read the virtual input.
void AddDrivingPads(Scene& scene, Lot& lot) {
    using namespace race_art;
    struct Pad {
        const char* name;
        std::string_view sprite, axis;
        float value;
        UiRect rect;
    };
    const Pad pads[] = {
        {"SteerLeft", kSteerLeft, axes::kHorizontal, -1, Pinned(0, 0, 50, 50, 190, 190)},
        {"SteerRight", kSteerRight, axes::kHorizontal, 1, Pinned(0, 0, 270, 50, 190, 190)},
        {"Throttle", kThrottle, axes::kVertical, 1, Pinned(1, 0, -50, 50, 200, 240)},
        {"Reverse", kReverse, axes::kVertical, -1, Pinned(1, 0, -280, 50, 190, 95)},
    };
    for (const Pad& p : pads) {
        auto& pad = AddWidget<AxisButton>(*lot.canvas, p.name, p.rect);
        pad.sprite = {std::string(p.sprite)};
        pad.axis = std::string(p.axis);
        pad.value = p.value;
        pad.color = {1, 1, 1, 0.85f};
        pad.focusable = false;
    }
    scene.AddVisuals(RegisterRaceControlArt);
}

template <class Curve>
void SetUpCurveCar(Curve& car, const Lot& lot, Text& speed) {
    car.wheelFL = lot.wheels[0];
    car.wheelFR = lot.wheels[1];
    car.wheelRL = lot.wheels[2];
    car.wheelRR = lot.wheels[3];
    car.torque = kCurveTorque;
    car.brakeTorque = kBrakeTorque;
    car.turnRadius = kSteer;
    car.speedText = &speed;
}

void BuildLotCarController(Scene& scene) {
    Lot lot = BuildLot(scene, "CarController: arrows or WASD, pad stick and triggers; Left Ctrl or pad B brakes");
    AddCarWheels(scene, lot);
    SetUpCurveCar(lot.car->AddComponent<CarController>(), lot, SpeedText(lot));
    DressLot(scene, lot);
}

void BuildLotCarControllerToouch(Scene& scene) {
    Lot lot = BuildLot(scene, "CarControllerToouch: on-screen buttons, arrows or WASD, pad; Left Ctrl or pad B brakes");
    AddCarWheels(scene, lot);
    SetUpCurveCar(lot.car->AddComponent<CarControllerToouch>(), lot, SpeedText(lot));
    AddDrivingPads(scene, lot);
    DressLot(scene, lot);
}

void BuildLotCarCS(Scene& scene) {
    Lot lot = BuildLot(scene, "CarCS: on-screen buttons, arrows or WASD, pad; F or LB engine on/off; Space or B brakes");
    AddCarWheels(scene, lot);
    auto& car = lot.car->AddComponent<CarCS>();
    car.RodaFE = lot.wheels[0];
    car.RodaFD = lot.wheels[1];
    car.RodaTE = lot.wheels[2];
    car.RodaTD = lot.wheels[3];
    car.MaximaDirecao = kSteer;
    car.FordaDeAceleracao = kDriveTorque;
    car.ForcaDeFreio = kBrakeTorque;
    car.speed = &SpeedText(lot);
    car.timeText = &AddText(*lot.canvas, "TimeText", "", Pinned(1, 1, -40, -110, 600, 60), 40, Text::Align::Right);
    AddDrivingPads(scene, lot);

    // The timer's reset line across the lot, between two posts.
    AddBox(scene, "TimerReset", tags::kCollider, {0, 1.5f, kLotTimerResetZ}, {2 * kLotHalf, 3, 1}, true);
    GameObject& left = AddBox(scene, "TimerPostL", tags::kUntagged, {-8, 1, kLotTimerResetZ}, {1, 2, 1}, false);
    GameObject& right = AddBox(scene, "TimerPostR", tags::kUntagged, {8, 1, kLotTimerResetZ}, {1, 2, 1}, false);
    scene.AddVisuals([&left, &right] {
        DressWallBlock(left);
        DressWallBlock(right);
    });
    DressLot(scene, lot);
}

void BuildLotControlCarTouch(Scene& scene) {
    Lot lot = BuildLot(scene, "controlCarTouch: on-screen buttons, arrows or WASD, pad; it has no brakes");
    for (size_t i = 0; i < lot.wheels.size(); ++i)
        lot.visible[i] = &scene.CreateObject(lot.wheels[i]->gameObject().name + "Visual", &lot.wheels[i]->transform());
    auto& car = lot.car->AddComponent<controlCarTouch>();
    car.maxMotorTorque = kDriveTorque;
    car.maxSteeringAngle = kSteer;
    car.axleInfos = {{lot.wheels[0], lot.wheels[1], false, true}, {lot.wheels[2], lot.wheels[3], true, false}};
    AddDrivingPads(scene, lot);
    DressLot(scene, lot);
}

void BuildLotCarWheel(Scene& scene) {
    Lot lot = BuildLot(scene, "CarWheel: the car rolls on its own, its wheels posed by CarWheel");
    AddCarWheels(scene, lot);
    lot.car->GetComponent<Rigidbody>()->SetVelocity({0, 0, 8});
    lot.wheels[0]->steerAngle = 12;
    lot.wheels[1]->steerAngle = 12;
    DressLot(scene, lot);
}

}  // namespace

void RegisterLotScenes(SceneManager& scenes) {
    RegisterScene(scenes, std::string(scene_names::kLotCarController), BuildLotCarController);
    RegisterScene(scenes, std::string(scene_names::kLotCarControllerToouch), BuildLotCarControllerToouch);
    RegisterScene(scenes, std::string(scene_names::kLotCarCS), BuildLotCarCS);
    RegisterScene(scenes, std::string(scene_names::kLotControlCarTouch), BuildLotControlCarTouch);
    RegisterScene(scenes, std::string(scene_names::kLotCarWheel), BuildLotCarWheel);
}

}  // namespace torvex
