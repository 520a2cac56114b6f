#pragma once
// A player's car in a multiplayer game: one on every client for each player, driven only on
// the client that owns it (throttle, brake and button steering). The others move by the
// networking package's snapshots; this component leaves them alone.

#include <vector>

#include "platform/engine/component.h"

namespace torvex {

class AudioSource;
class GameObject;
class Rigidbody;
class Transform;
class WheelCollider;

/// One axle of the online car.
struct Axes {
    WheelCollider* leftWheel = nullptr;
    GameObject* leftWheelMesh = nullptr;
    WheelCollider* rightWheel = nullptr;
    GameObject* rightWheelMesh = nullptr;
    bool motor = false;
    bool steering = false;
    bool reverseTurn = false;  ///< steers the opposite way
};

class CarControllerOnline : public Component {
public:
    // Editor values.
    float maxMotorTorque = 0;    ///< (N·m) per driven wheel
    float maxSteeringAngle = 0;  ///< (degrees)
    std::vector<Axes> axesInfo;
    GameObject* camera = nullptr;  ///< the rig that travels with the car; may be unset
    Transform* centerOfMass = nullptr;

    void Start() override;
    void Update() override;
    /// The networked car has started on this client, ownership known: the owner drives it;
    /// on the others its engine sounds and its camera is off.
    void OnStartClient(bool isOwner);
    /// On another player's car, what its snapshots say: its engine sound takes the owner's
    /// pitch rule for `speedMS` (m/s), its front wheels the owner's steering (degrees), and the
    /// visible wheels follow.
    void ShowRemote(float speedMS, float steeringDeg);

    bool localPlayer() const { return isLocalPlayer; }
    float steeringAngle() const { return steering; }   ///< (degrees)
    float motorDemand() const { return motor; }        ///< (N·m)
    float brakeDemand() const { return brakeTorque; }  ///< (N·m)
    float bodySpeed() const { return velocity; }       ///< (m/s)
    float enginePitch() const { return pitch; }

private:
    void UpdateSteering();
    /// The pitch rule on `velocity`, given to the engine sound.
    void SoundEngine();
    /// Right, then left wheel of a steering axle take `steering`.
    void Steer(const Axes& axle) const;

    bool isLocalPlayer = false;
    float motor = 0;             ///< (N·m)
    float steering = 0;          ///< (degrees)
    float brakeTorque = 0;       ///< (N·m)
    float maxBrakeTorque = 600;  ///< (N·m)
    float velocity = 0;          ///< (m/s)
    float topSpeed = 180;        ///< (m/s × 7) what scales the engine sound
    float pitch = 0.1f;
    Rigidbody* _rigidBody = nullptr;
    AudioSource* audio = nullptr;
};

}  // namespace torvex
