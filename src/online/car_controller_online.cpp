/*
 * Runs one networked car in one of two ways. On the owner's client, Update turns the input axes
 * into motor torque, brake torque and steering for the axles each frame; on the others, ShowRemote
 * takes speed and steering as arguments and drives no wheel. OnStartClient sets the flag that
 * decides, and each path returns at once on the wrong kind of car. Both set velocity before
 * SoundEngine and steering before Steer, since those helpers read the fields.
 */
#include "online/car_controller_online.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/engine/assert.h"
#include "platform/engine/game_object.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace torvex {

namespace {
constexpr float kSteerStep = 3;  // (degrees) per frame, no rate factor
}  // namespace

void CarControllerOnline::Start() {
    _rigidBody = GetComponent<Rigidbody>();
    audio = GetComponent<AudioSource>();
    TORVEX_ASSERT(_rigidBody && centerOfMass, "the online car is a body with its centre of mass marked");
    _rigidBody->SetCenterOfMass(centerOfMass->localPosition);
}

void CarControllerOnline::OnStartClient(bool isOwner) {
    if (!audio) audio = GetComponent<AudioSource>();  // a car may start on the client before its Start
    if (isOwner) {
        isLocalPlayer = true;
        return;
    }
    if (audio) audio->enabled = true;
    if (camera) camera->SetActive(false);
}

void CarControllerOnline::Update() {
    if (!isLocalPlayer) return;
    motor = maxMotorTorque * Input().GetAxis(axes::kVertical);
    UpdateSteering();
    brakeTorque = std::abs(Input().GetAxis(axes::kJump));
    velocity = _rigidBody->velocity().magnitude();
    SoundEngine();
    // The axis works as a switch, not a measure: a reading of 0.2 cuts the motor to 0 and brakes
    // with the full 600.
    if (brakeTorque > 0.001f) {
        motor = 0;
        brakeTorque = maxBrakeTorque;
    } else {
        brakeTorque = 0;
    }
    for (const Axes& axle : axesInfo) {
        Steer(axle);
        if (axle.motor) {
            axle.leftWheel->motorTorque = motor;
            axle.rightWheel->motorTorque = motor;
        }
        axle.leftWheel->brakeTorque = brakeTorque;
        axle.rightWheel->brakeTorque = brakeTorque;
        ShowWheelPose(axle.leftWheel, axle.leftWheelMesh);
        ShowWheelPose(axle.rightWheel, axle.rightWheelMesh);
    }
}

void CarControllerOnline::ShowRemote(float speedMS, float steeringDeg) {
    if (isLocalPlayer) return;
    velocity = speedMS;
    SoundEngine();
    steering = steeringDeg;
    for (const Axes& axle : axesInfo) {
        Steer(axle);
        ShowWheelPose(axle.leftWheel, axle.leftWheelMesh);
        ShowWheelPose(axle.rightWheel, axle.rightWheelMesh);
    }
}

void CarControllerOnline::SoundEngine() {
    // At 18 m/s this is 18 * 7 / 180 + 0.1 = 0.8; a standing car idles at 0.1.
    pitch = velocity * 7 / topSpeed + 0.1f;
    if (audio) audio->SetPitch(pitch);
}

void CarControllerOnline::Steer(const Axes& axle) const {
    if (!axle.steering) return;
    const float angle = axle.reverseTurn ? -steering : steering;
    axle.rightWheel->steerAngle = angle;
    axle.leftWheel->steerAngle = angle;
}

void CarControllerOnline::UpdateSteering() {
    const float h = Input().GetAxis(axes::kHorizontal);
    // The angle moves only at full deflection, 1 or -1; a value in between holds it where it is.
    // With a limit of 30, ten frames at 1 take it from 0 to 30.
    if (h == 1.0f && steering < maxSteeringAngle) {
        steering += kSteerStep;
    } else if (h == -1.0f && steering > -maxSteeringAngle) {
        steering -= kSteerStep;
    }
    // On the driven car the angle starts at 0 and moves in whole steps of 3, so the return lands
    // exactly on 0 and stops there.
    if (h == 0.0f && steering != 0.0f) steering += steering > 0 ? -kSteerStep : kSteerStep;
}

}  // namespace torvex
