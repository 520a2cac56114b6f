#pragma once
// The opponents' driver: every physics step it looks ahead with five short rays and swerves
// from obstacles, otherwise steers for its current racing-line node; full drive up to its top
// speed, brakes above the node's target speed (plus the difficulty allowance), and puts itself
// back on the line when stuck. It counts its own laps and sectors from the gates and announces
// each lap it completes (RaceCar::onLap).

#include <vector>

#include "core/race_setup.h"
#include "platform/engine/math.h"
#include "track/race_car.h"

namespace torvex {

class AudioSource;
class Light;
class Rigidbody;
class SpeedForNode;
class WheelCollider;

class CarEngine : public RaceCar {
public:
    // Editor values (these are the component's own defaults; scenes tune them).
    Transform* path = nullptr;     ///< racing line root, carrying SpeedForNode
    float wayPointDistance = 20;   ///< (m) a node counts as reached within this distance
    float maxSteerAngle = 45;      ///< (degrees)
    WheelCollider* wheelFL = nullptr;
    WheelCollider* wheelFR = nullptr;
    WheelCollider* wheelRL = nullptr;
    WheelCollider* wheelRR = nullptr;
    float maxMotorTorque = 80;     ///< (N·m) per rear wheel
    float maxBrakeTorque = 150;    ///< (N·m) per wheel
    float maxSpeed = 20;           ///< (km/h of wheel speed) drive is cut at and above it
    Light* luz = nullptr;          ///< the start lamp that holds the car; may be unset
    float sensorLength = 3;        ///< (m)
    Vector3 frontSensorPosition{0, 0.2f, 0.5f};  ///< (m) y up, z forward in the car's frame
    float frontSideSensorPosition = 0.2f;        ///< (m)
    float frontSensorAngle = 30;                 ///< (degrees)
    /// The race it drives in: its difficulty sets the allowance over the node speeds.
    RaceSetup setup;

    // Computed every step; nothing else reads them.
    float currentSpeed = 0;  ///< (km/h)
    bool isBraking = false;

    /// The `maxSpeed` of the opponent set up last: scales every opponent's engine pitch.
    static thread_local float maxSpeedSound;

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    int GetLaps() const { return lapCounter.laps(); }
    int GetCheck() const { return lapCounter.check(); }
    /// (s) the lap clock at the last gate: 0 after the finish line.
    float GetTotalTime() const { return lapCounter.lapStamp(); }
    int GetCurrentNode() const { return currectNode; }
    float GetDistanceWayPoint() const;
    void SetPosition(int p) { position = p; }
    int GetPosition() const { return position; }
    bool FirstLap() const { return firstLap; }

    Progress RaceProgress() const override { return {GetLaps(), GetCheck(), GetCurrentNode(), GetDistanceWayPoint()}; }
    void SetRacePosition(int p) override { SetPosition(p); }
    int RacePosition() const override { return GetPosition(); }
    float RaceBestLap() const override { return bestLap(); }

    void Sensors();
    void ApplySteer();
    void Drive();
    void CheckWaypointDistance();
    void Bracking();
    void Crash();
    void EngineSound();

    // Run-time state, read-only (tests, the race report).
    bool isAvoiding() const { return avoiding; }
    float allowance() const { return velocityDifficulty; }  ///< (m/s)
    float stuckLimit() const { return timeCrash; }          ///< (s)
    float stuckTime() const { return timeStop; }            ///< (s)
    int resets() const { return resetCount; }
    float bestLap() const { return bestLapTime; }           ///< (s) 0 until a lap is done
    const std::vector<Transform*>& racingLine() const { return nodes; }

private:
    /// Steer multiplier of one sensor pass: -1, -0.5, 0, 0.5 or 1.
    float SenseObstacles();
    void ResetOntoLine();

    static constexpr float kDifficulty[3] = {0, 1.5f, 3};  ///< (m/s) allowance per difficulty

    Rigidbody* body = nullptr;
    AudioSource* audio = nullptr;
    SpeedForNode* speeds = nullptr;
    float velocityDifficulty = 0;
    float timeCrash = 0;
    float timeStop = 0;
    std::vector<Transform*> nodes;
    int currectNode = 0;
    bool avoiding = false;
    int position = 0;
    bool firstLap = true;
    float pitch = 0;
    int resetCount = 0;
    float bestLapTime = 0;
    AngleAxisCache turnRight, turnLeft;  // the angled sensors' spread, worked out once
};

/// Shows the first-lap braking markers until a watched opponent leaves the first braking
/// zone, then the markers of the later laps.
class ConfigBrakes : public Component {
public:
    GameObject* brakeFirstLap = nullptr;
    GameObject* brakeOtherLaps = nullptr;
    GameObject* car = nullptr;  ///< an opponent whose CarEngine is watched

    void Start() override;
    void Update() override;

private:
    bool firstLap = true;
};

}  // namespace torvex
