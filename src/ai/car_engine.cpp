/*
 * Drives an opponent car round a racing line and swaps the braking markers once its first lap is
 * over. The order within a physics step matters: Sensors sets the avoiding flag that ApplySteer
 * reads, CheckWaypointDistance picks the node whose speed Bracking looks up, and Crash reads the
 * isBraking that Bracking leaves. While the light is lit, only the lap counter, the sensors and
 * the sound run. Trigger gates feed the lap counter, and ConfigBrakes polls the car for the end of
 * its first lap.
 */
#include "ai/car_engine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/names.h"
#include "core/prefs_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/engine_note.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/light.h"
#include "track/racing_line.h"

namespace torvex {

// One value per thread, shared by the cars on it: the last Start to run sets the speed that scales
// every car's engine note.
thread_local float CarEngine::maxSpeedSound = 0;

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kStuckBelow = 1;    ///< (m/s)
constexpr float kStuckAbove = 200;  ///< (m/s) a body this fast has been flung: reset it too
}  // namespace

void CarEngine::Start() {
    body = GetComponent<Rigidbody>();
    audio = GetComponent<AudioSource>();
    TORVEX_ASSERT(body && wheelFL && wheelFR && wheelRL && wheelRR, "an opponent is a body on four wheels");
    TORVEX_ASSERT(path && path->childCount() > 0, "an opponent follows a racing line of at least one node");
    speeds = path->gameObject().GetComponent<SpeedForNode>();
    TORVEX_ASSERT(speeds, "the racing line carries its node speeds");

    // Each car draws its own patience, so cars stuck together need not be reset in the same step.
    timeCrash = runtime().random().Range(2.0f, 6.0f);
    // Out-of-range settings take the nearest level: 0 reads the first entry, 7 the third.
    velocityDifficulty = kDifficulty[std::clamp(setup.difficulty, 1, 3) - 1];
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(velocityDifficulty));
    Log::Write(std::string("Velocidad: ") + text);
    maxSpeedSound = maxSpeed;
    nodes = RacingLineNodes(*path);
    if (audio) {
        audio->SetPitch(0.1f);
        if (PlayerPrefs().GetInt(prefkeys::kSound) != 1) audio->enabled = false;
    }
}

void CarEngine::FixedUpdate() {
    lapCounter.Advance(time().fixedDeltaTime);
    Sensors();
    if (luz && luz->lit()) {
        EngineSound();  // idling on the grid: heard at its distance, like any other time
        return;
    }
    ApplySteer();
    Drive();
    CheckWaypointDistance();
    Bracking();
    Crash();
    EngineSound();
}

// Adds up a steering share from both front corners; negative turns left, positive right. A
// straight ray counts 1; an angled one counts 0.5 and is cast only when the straight one on its
// side hits nothing. An obstacle straight ahead on the right and one at an angle on the left give
// -1 + 0.5 = -0.5. Terrain adds nothing, yet it still keeps the angled ray on its side from being
// cast.
float CarEngine::SenseObstacles() {
    const Transform& t = transform();
    const Vector3 forward = t.forward(), right = t.right(), up = t.up();
    const Vector3 origin = t.position() + forward * frontSensorPosition.z + up * frontSensorPosition.y;
    const Vector3 rightPoint = origin + right * frontSideSensorPosition;
    const Vector3 leftPoint = rightPoint - right * (2 * frontSideSensorPosition);
    const Vector3 toRight = turnRight(frontSensorAngle, up) * forward;
    const Vector3 toLeft = turnLeft(-frontSensorAngle, up) * forward;

    enum class Seen { Nothing, Terrain, Obstacle };
    RaycastHit hit;
    auto cast = [&](const Vector3& from, const Vector3& dir) {
        if (!Physics::Raycast(*this, from, dir, hit, sensorLength)) return Seen::Nothing;
        return hit.tag == tags::kTerrain ? Seen::Terrain : Seen::Obstacle;
    };

    float m = 0;
    Seen a = cast(rightPoint, forward);
    if (a == Seen::Obstacle) {
        avoiding = true;
        m = -1;
    } else if (a == Seen::Nothing && cast(rightPoint, toRight) == Seen::Obstacle) {
        avoiding = true;
        m = -0.5f;
    }
    Seen c = cast(leftPoint, forward);
    const float straightLeftNormalX = hit.normal.x;
    if (c == Seen::Obstacle) {
        avoiding = true;
        m += 1;
    } else if (c == Seen::Nothing && cast(leftPoint, toLeft) == Seen::Obstacle) {
        avoiding = true;
        m += 0.5f;
    }
    // The last ray is the left straight one again: nothing has moved since, so its answer
    // is the one already had.
    if (m == 0 && c == Seen::Obstacle) {
        avoiding = true;
        // Only two straight hits get here, as -1 + 1 = 0. The normal of the left hit breaks the
        // tie with full lock, so the car does not drive straight on into the obstacle.
        m = straightLeftNormalX < 0 ? -1.0f : 1.0f;
    }
    return m;
}

void CarEngine::Sensors() {
    avoiding = false;
    float m = SenseObstacles();
    // Tests the flag and not `m`: two angled hits cancel to 0 but still count as avoiding, and the
    // wheels are then set straight between them.
    if (!avoiding) return;
    wheelFL->steerAngle = m * maxSteerAngle;
    wheelFR->steerAngle = m * maxSteerAngle;
}

void CarEngine::ApplySteer() {
    Vector3 v = transform().InverseTransformPoint(nodes[static_cast<size_t>(currectNode)]->position());
    // A node behind the car (a collision turned it round): full lock toward it, even against
    // what the sensors see. Steering by the sideways share alone drives a car facing away
    // straight on, and the sensors would lead it along a wall, round the lap backwards.
    const bool turnedRound = v.z < 0;
    if (avoiding && !turnedRound) return;
    float m = v.magnitude();
    // The sideways share of the distance: a node 3 to the right and 4 ahead is 5 away, giving 0.6
    // of full lock. Zero distance would divide by zero, so it steers straight.
    float angle = m > 0 ? v.x / m * maxSteerAngle : 0.0f;
    if (turnedRound) angle = v.x < 0 ? -maxSteerAngle : maxSteerAngle;
    wheelFL->steerAngle = angle;
    wheelFR->steerAngle = angle;
}

void CarEngine::Drive() {
    // Wheel circumference times turns per minute, brought to km/h: a radius of 0.5 m at 600 rpm
    // gives about 113. It is the wheel's speed, so a spinning wheel reads faster than the car
    // moves.
    currentSpeed = kTwoPi * wheelFL->radius * wheelFL->rpm() * 60 / 1000;
    float torque = currentSpeed < maxSpeed ? maxMotorTorque : 0.0f;
    wheelRL->motorTorque = torque;
    wheelRR->motorTorque = torque;
}

void CarEngine::CheckWaypointDistance() {
    if (GetDistanceWayPoint() >= wayPointDistance) return;
    // Moves on by one node per step at most, and from the last back to node 0, which closes the
    // lap.
    currectNode = currectNode == static_cast<int>(nodes.size()) - 1 ? 0 : currectNode + 1;
}

float CarEngine::GetDistanceWayPoint() const {
    if (nodes.empty()) return 0;
    return Distance(transform().position(), nodes[static_cast<size_t>(currectNode)]->position());
}

void CarEngine::Bracking() {
    // The body's speed in m/s, not the km/h of currentSpeed. With a node speed of 40 and a
    // difficulty share of 5, the brakes come on above 45.
    float s = body->velocity().magnitude();
    float target = velocityDifficulty;
    // A stored list shorter than the line (a hand-edited scene) leaves the last nodes unbraked.
    if (currectNode < static_cast<int>(speeds->velocity.size()))
        target += static_cast<float>(speeds->velocity[static_cast<size_t>(currectNode)]);
    isBraking = s > target;
    float brake = isBraking ? maxBrakeTorque : 0.0f;
    // Written on every step, because the zero is what releases the brakes again.
    for (WheelCollider* w : {wheelFL, wheelFR, wheelRL, wheelRR}) w->brakeTorque = brake;
}

void CarEngine::Crash() {
    // Braking freezes the stuck clock: it neither counts on nor goes back to zero.
    if (isBraking) return;
    float s = body->velocity().magnitude();
    if (s < kStuckBelow || s > kStuckAbove) {
        timeStop += time().fixedDeltaTime;
    } else {
        timeStop = 0;
    }
    if (timeStop <= timeCrash) return;
    // Cleared so that the car gets its full patience again after the reset, not another reset on
    // the next step.
    timeStop = 0;
    ResetOntoLine();
}

void CarEngine::ResetOntoLine() {
    ResetOntoRacingLine(transform(), nodes, currectNode);
    ++resetCount;
}

void CarEngine::EngineSound() {
    if (!audio) return;
    // Read on every call, so switching the sound off or on takes effect during the race.
    if (PlayerPrefs().GetInt(prefkeys::kSound) != 1) {
        audio->enabled = false;
        return;
    }
    GameObject* player = FindObject(objects::kPlayerCar);
    // Without a player car the distance is made huge, which leaves the engine all but silent.
    float d = player ? Distance(transform().position(), player->transform().position()) : 1e9f;
    const float throttle = maxMotorTorque > 0 ? wheelRL->motorTorque / maxMotorTorque : 0.0f;
    const EngineNote note = EngineNoteFor(currentSpeed / maxSpeedSound, throttle);
    pitch = note.pitch;
    audio->enabled = true;
    audio->SetPitch(pitch);
    // Full volume within 2 m of the player, then falling with distance: 0.25 of the note's volume
    // at 8 m.
    audio->SetVolume(note.volume * (d > 0 ? std::min(1.0f, 2.0f / d) : 1.0f));
}

void CarEngine::OnTriggerEnter(Collider& other) {
    const LapCounter::Pass pass = lapCounter.Enter(other.gameObject().name);
    // A best time of 0 means no lap yet, so the first finished lap always sets it. This comes
    // before onLap, whose listeners can then read the new best.
    if (pass.lapDone && (bestLapTime == 0 || pass.lapClock < bestLapTime)) bestLapTime = pass.lapClock;
    if (pass.finishLine) Log::Write(std::to_string(pass.lapClock));
    if (pass.lapDone) onLap.Invoke({GetLaps(), pass.lapClock, setup.circuit});
}

void CarEngine::OnTriggerExit(Collider& other) {
    if (other.gameObject().name == gates::kFirstLapBraking) firstLap = false;
}

void ConfigBrakes::Start() {
    TORVEX_ASSERT(car && car->GetComponent<CarEngine>(), "the braking markers watch an opponent");
    if (brakeFirstLap) brakeFirstLap->SetActive(true);
    if (brakeOtherLaps) brakeOtherLaps->SetActive(false);
}

void ConfigBrakes::Update() {
    // The marker's own flag is tested first: after the swap it is false, so the swap happens once
    // and the car is no longer asked.
    if (!firstLap || car->GetComponent<CarEngine>()->FirstLap()) return;
    firstLap = false;
    if (brakeFirstLap) brakeFirstLap->SetActive(false);
    if (brakeOtherLaps) brakeOtherLaps->SetActive(true);
}

}  // namespace torvex
