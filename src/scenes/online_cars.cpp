/*
 * Keeps the scene's cars in step with the network client's object list. Each frame Update settles
 * which client it is following, then Match adds and removes cars, and Follow sends out this
 * player's state and puts the other cars where their latest states say. Match runs first, so a new
 * car is handled in the frame it appears. All of them work on cars_, which RemoveAll empties when
 * the client changes or its game ends.
 */
#include "scenes/online_cars.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/names.h"
#include "core/prefs_keys.h"
#include "online/car_controller_online.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/net/net_session.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/livery.h"
#include "platform/ui/widgets.h"
#include "scenes/looks.h"
#include "scenes/race_kit.h"
#include "vehicles/livery_design.h"

namespace torvex {
namespace {

/// Liveries of the players in turn (0-based), far apart in the garage so that no two cars of a
/// small game look alike.
constexpr int kPlayerLiveries[] = {0, 11, 22, 33, 44, 6, 17, 28};
const Vector3 kChaseRig{0, 1.9f, -6.5f};  // (m) behind and above the car, as the player's car's first view

// Player numbers count from 1: player 1 takes entry 0, player 3 entry 2, and player 9 wraps round
// to entry 0. Adding n before taking 1 away keeps the index from going negative: player 0 gives (0
// + 8 - 1) % 8 = 7.
int LiveryOf(uint16_t player) {
    constexpr int n = static_cast<int>(std::size(kPlayerLiveries));
    return kPlayerLiveries[(player + n - 1) % n] % kLiveryCount;
}

Vector3 ToVector(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

}  // namespace

// Read once: cars added later go by this value, whatever the preference has become since.
void OnlineCars::Start() { soundOn_ = PlayerPrefs().GetInt(prefkeys::kSound) == 1; }

// Only forgets the cars; unlike RemoveAll it destroys no objects in the scene.
void OnlineCars::OnDestroy() { cars_.clear(); }

// The pointer leads into cars_, so it holds only until a car is next added, removed or sorted.
const OnlineCars::Car* OnlineCars::ownCar() const {
    for (const Car& c : cars_)
        if (c.own) return &c;
    return nullptr;
}

void OnlineCars::Update() {
    net::NetSession* session = net::Session();
    net::NetClient* client = session ? session->client() : nullptr;
    // The cars stand for one client's objects, so a change of client, to null as well, clears them
    // before anything is matched against the new one.
    if (client != client_) {
        RemoveAll();
        client_ = client;
        joined_ = false;
    }
    // Remembered because the phase is no longer Joined once the game has ended; a client that
    // ended without being seen in the game loads no scene below.
    if (client && client->phase() == net::NetClient::Phase::Joined) joined_ = true;
    if (client && client->phase() == net::NetClient::Phase::Ended) {
        RemoveAll();
        if (joined_) {
            // The game is over (the host stopped it, or it went silent): back to the menu,
            // unless the player is leaving for somewhere already.
            joined_ = false;
            Log::Write("The online game ended: " + client->endReason());
            if (!runtime().scenes().hasPendingLoad()) runtime().scenes().LoadScene(scene_names::kMenuMulti);
        }
    } else if (client) {
        Match(*client);
        Follow(*client);
    }
    // Checked after Match, so the overview gives way in the same frame this player's car appears,
    // and comes back when that car goes.
    if (overviewCamera) overviewCamera->SetActive(ownCar() == nullptr);
    if (players) players->text = cars_.empty() ? "" : "Players: " + std::to_string(cars_.size());
}

void OnlineCars::Match(net::NetClient& client) {
    const std::vector<net::NetObjectView> objects = client.Objects();
    // Backwards, because RemoveCar erases by index: the entries that move down have been checked
    // already.
    for (size_t i = cars_.size(); i-- > 0;) {
        const bool present = std::any_of(objects.begin(), objects.end(),
                                         [&](const net::NetObjectView& o) { return o.object == cars_[i].object; });
        if (!present) RemoveCar(i);
    }
    for (const net::NetObjectView& o : objects) {
        const bool known =
            std::any_of(cars_.begin(), cars_.end(), [&](const Car& c) { return c.object == o.object; });
        if (!known) AddCar(client, o.object, o.owner);
    }
    // AddCar appends, so the object order that cars() promises is restored here.
    std::sort(cars_.begin(), cars_.end(), [](const Car& a, const Car& b) { return a.object < b.object; });
}

void OnlineCars::AddCar(net::NetClient& client, uint16_t object, uint16_t owner) {
    Scene& s = scene();
    Vector3 at{0, 0, 0};
    float headingDeg = 0;
    if (!grid.empty()) {
        // Owner 1 takes slot 0, and numbers past the grid's end wrap: with 4 slots, owner 5 gives
        // 4 % 4 = 0. The max puts owner 0 on slot 0 instead of turning -1 into a huge index.
        const Transform& slot = *grid[static_cast<size_t>(std::max(0, owner - 1)) % grid.size()];
        at = slot.position();
        const Vector3 f = slot.forward();
        // The angle runs from +z towards +x, so a forward of {1, 0, 0} gives 90 degrees. The
        // slot's slope is dropped.
        headingDeg = std::atan2(f.x, f.z) * kRadToDeg;
    }
    CarChassis chassis = BuildCarChassis(s, "OnlineCar" + std::to_string(owner), at, headingDeg);
    chassis.body->GetComponent<LiveryRenderer>()->livery = LiveryOf(owner);
    auto& rig = s.CreateObject("Camera", &chassis.body->transform());
    rig.transform().localPosition = kChaseRig;
    s.AddVisuals([&rig] { DressCameraRigs(std::array<GameObject*, 1>{&rig}, 1); });

    // The chassis lists its wheels front left, front right, rear left, rear right. The front pair
    // steers and the rear pair drives.
    Axes front, rear;
    front.steering = true;
    front.leftWheel = chassis.wheels[0];
    front.rightWheel = chassis.wheels[1];
    front.leftWheelMesh = chassis.wheelMeshes[0];
    front.rightWheelMesh = chassis.wheelMeshes[1];
    rear.motor = true;
    rear.leftWheel = chassis.wheels[2];
    rear.rightWheel = chassis.wheels[3];
    rear.leftWheelMesh = chassis.wheelMeshes[2];
    rear.rightWheelMesh = chassis.wheelMeshes[3];
    auto& controller = chassis.body->AddComponent<CarControllerOnline>();
    controller.maxMotorTorque = kMotorTorque;
    controller.maxSteeringAngle = kSteeringLimit;
    controller.axesInfo = {front, rear};
    controller.camera = &rig;
    controller.centerOfMass = chassis.centerOfMass;

    Car car;
    car.object = object;
    car.owner = owner;
    // Asked once, here: whether Follow sends this car's state or shows a received one rests on
    // this flag from now on.
    car.own = client.IsOwner(object);
    car.body = chassis.body;
    car.controller = &controller;
    car.rigidbody = chassis.rigidbody;
    car.camera = &rig;
    // Another player's car is where the host says, not where this client's physics would take it.
    chassis.rigidbody->isKinematic = !car.own;
    controller.OnStartClient(car.own);
    if (auto* engine = chassis.body->GetComponent<AudioSource>(); engine && !soundOn_) engine->enabled = false;
    cars_.push_back(car);
    Log::Write("Online car of player " + std::to_string(owner) + (car.own ? " (this player's)" : "") + " in the scene");
    if (runtime().scenes().dressesScenes()) s.Dress();
}

void OnlineCars::RemoveCar(size_t index) {
    // A copy, since the erase destroys the element while its owner and body are still needed.
    Car car = cars_[index];
    cars_.erase(cars_.begin() + static_cast<std::ptrdiff_t>(index));
    Log::Write("Online car of player " + std::to_string(car.owner) + " has left the scene");
    // A body already destroyed elsewhere still leaves the list, but is not destroyed a second
    // time.
    if (!car.body->destroyed()) scene().Destroy(*car.body);
}

void OnlineCars::RemoveAll() {
    while (!cars_.empty()) RemoveCar(cars_.size() - 1);
}

void OnlineCars::Follow(net::NetClient& client) {
    const std::vector<net::NetObjectView> objects = client.Objects();
    for (Car& car : cars_) {
        if (car.own) {
            const Transform& t = car.body->transform();
            const Vector3 p = t.position(), v = car.rigidbody->velocity();
            const Quaternion q = t.rotation();
            net::NetState state;
            // The branch for other cars below reads these arrays by index, so the order of the
            // components must stay the same in both.
            state.position = {p.x, p.y, p.z};
            state.rotation = {q.x, q.y, q.z, q.w};
            state.velocity = {v.x, v.y, v.z};
            // Throttle and reverse, steering, brake, then the wheels' actual angle as a share of
            // the limit: 10 degrees of 20 is sent as 0.5, and the receiving side multiplies it
            // back.
            state.controls = {std::clamp(Input().GetAxis(axes::kVertical), -1.0f, 1.0f),
                              std::clamp(Input().GetAxis(axes::kHorizontal), -1.0f, 1.0f),
                              std::clamp(Input().GetAxis(axes::kJump), -1.0f, 1.0f),
                              std::clamp(car.controller->steeringAngle() / kSteeringLimit, -1.0f, 1.0f)};
            client.SetOwnState(state);
            // Speed times 7, cut to a whole number: 10.1 gives 70.7 and shows 70.
            if (speed) speed->text = std::to_string(static_cast<int>(v.magnitude() * 7));
            continue;
        }
        auto it = std::find_if(objects.begin(), objects.end(),
                               [&](const net::NetObjectView& o) { return o.object == car.object; });
        if (it == objects.end() || !it->hasState) continue;  // on its grid slot until the host says more
        const net::NetState& s = it->state;
        car.body->transform().SetPositionAndRotation(ToVector(s.position),
                                                     Quaternion(s.rotation[0], s.rotation[1], s.rotation[2], s.rotation[3]));
        car.controller->ShowRemote(ToVector(s.velocity).magnitude(), s.controls[3] * kSteeringLimit);
    }
}

}  // namespace torvex
