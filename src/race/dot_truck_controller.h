#pragma once
// The player's car: turns throttle, brake and steering into wheel torques and steer angles,
// caps its speed (with DRS and pit-lane caps), takes damage, tracks its place on the racing
// line, and times laps and sectors from the circuit's trigger volumes. It announces each lap
// it completes (RaceCar::onLap) and sends nothing anywhere itself.
//
// Its object is named objects::kPlayerCar ("Torvex2018"); other components find it by that
// name.

#include <string>
#include <vector>

#include "core/race_setup.h"
#include "platform/ui/widgets.h"
#include "track/race_car.h"

namespace torvex {

class AudioSource;
class Light;
class Rigidbody;
class WheelCollider;

/// One axle of the car.
struct Dot_Truck {
    WheelCollider* leftWheel = nullptr;
    GameObject* leftWheelMesh = nullptr;
    WheelCollider* rightWheel = nullptr;
    GameObject* rightWheelMesh = nullptr;
    bool motor = false;        ///< driven: gets motor torque and gives the speed measure
    bool steering = false;
    bool reverseTurn = false;  ///< steers the opposite way
};

class Dot_Truck_Controller : public RaceCar {
public:
    // Editor values.
    float maxMotorTorque = 0;    ///< (N·m) per driven wheel
    float topSpeed = 150;        ///< (km/h of wheel speed) the cap
    Transform* centerOfMass = nullptr;
    float maxSteeringAngle = 0;  ///< (degrees)
    float maxMotorDRS = 600;     ///< (N·m) kept for the scenes; the driving model never applies it
    float topSpeedDRS = 180;     ///< (km/h) the cap while DRS is open
    std::vector<Dot_Truck> truck_Infos;
    Transform* path = nullptr;   ///< racing line root; its descendants are the nodes
    Light* luz = nullptr;        ///< the start lamp that holds the car; may be unset
    Text* speed = nullptr;       ///< may be unset
    Text* time = nullptr;        ///< lap time display; without it the lap timer doesn't run
    Text* laps = nullptr;        ///< lap counter; required
    Image* volante = nullptr;    ///< steering-wheel icon; may be unset
    Sprite volanteSprite, volanteAcelerate, volanteBrake;
    GameObject* c1 = nullptr;
    GameObject* c2 = nullptr;
    GameObject* c3 = nullptr;
    GameObject* c4 = nullptr;
    /// The race it is in: its type, distance and, in a challenge, the best lap to beat.
    RaceSetup setup;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

    // Read by the positions controller, finish screen and pause menu.
    int GetLaps() const { return lapCounter.laps(); }
    int GetCheck() const { return lapCounter.check(); }
    /// (s) the race clock at the last gate.
    float GetTotalTime() const { return lapCounter.raceStamp(); }
    int GetCurrentNode() const { return currectNode; }
    float GetDistanceWayPoint() const;
    void setPosition(int p) { position = p; }
    int getPosition() const { return position; }

    Progress RaceProgress() const override { return {GetLaps(), GetCheck(), GetCurrentNode(), GetDistanceWayPoint()}; }
    void SetRacePosition(int p) override { setPosition(p); }
    int RacePosition() const override { return getPosition(); }
    float RaceBestLap() const override { return GetLaps() > 0 ? bestLap() : 0; }

    void setDRS() { drsON = true; }  ///< the caller checks the zone
    bool getStateDRS() const { return drsON; }
    bool getDRSAvailable() const { return drsAvailable; }
    float getDamage() const { return damageInc; }

    void SetDamageOptions(bool damage) { damageOn = damage; }
    void SetSounds(bool sound) { soundsOn = sound; }
    void SetGyro(bool gyroscope) { giro = gyroscope; }
    void setSteeringRate(float rate) { steeringRate = rate; }
    void StopSound();
    void StartSound();
    /// Switches on camera rig `camera` (1..4: c1..c4) and the other three off; any other number
    /// leaves all four off. The stored "Camera" does this when the scene starts.
    void UseCamera(int camera);
    /// Back onto the racing line; speed, damage and lap state stay as they are.
    void Crash();
    /// Times Crash put the car back in this race.
    int resetCount() const { return resets; }
    void VisualizeWheel(const Dot_Truck& wheelPair);

    // Run-time state, read-only (tests, the HUD, the driving bot).
    float steeringAngle() const { return steering; }   ///< (degrees)
    /// (degrees) the lock the keys and a pad's D-pad steer to at `speed` (m/s).
    float KeyLock(float speed) const;
    float speedCap() const { return topSpeedT; }       ///< (km/h)
    float motorDemand() const { return motor; }        ///< (N·m)
    float brakeDemand() const { return brakeTorque; }  ///< (N·m)
    float wheelSpeed() const { return currentSpeed; }  ///< (km/h)
    float bodySpeed() const { return velocity; }       ///< (m/s)
    float enginePitch() const { return pitch; }
    bool inPitLane() const { return inPits; }
    float condition() const { return damageTotal; }    ///< 100 intact .. 10
    float torqueFactor() const { return indiceDamage; }
    bool tiltSteering() const { return giro; }
    float storedSteeringRate() const { return steeringRate; }
    bool damageEnabled() const { return damageOn; }
    bool soundEnabled() const { return soundsOn; }
    int totalLapCount() const { return totalLaps; }
    float raceClock() const { return lapCounter.raceClock(); }  ///< (s)
    float lapTimer() const { return timer; }           ///< (s)
    float bestLap() const { return bestTime; }         ///< (s) 10000 until a lap is done
    float lastLap() const { return lastTime; }         ///< (s) 0 until a lap is done
    const std::string& bestLapText() const { return bestTimeString; }
    const std::string& lastLapText() const { return lastTimeString; }
    const std::vector<Transform*>& racingLine() const { return nodes; }
    int raceType() const { return setup.type; }
    /// The circuit's time-trial leaderboard identifier; nothing sends it anywhere yet.
    const std::string& timeTrialLeaderboard() const { return timeTrialKey; }

private:
    void ApplyRaceSetup();
    void ApplyStoredOptions();
    void UpdateSteering();
    void SteerByKeys(float keys);
    void TrackNodes();
    void CountNode();
    void UpdateEngineSound();
    void UpdateLapTimer();
    void DamageStep();
    void LapComplete();
    void EnterDrsZone() { drsAvailable = true; }
    void LeaveDrsZone() { drsON = drsAvailable = false; }
    void PitEntry();
    void PitBox();
    void PitExit();

    Rigidbody* _rigidBody = nullptr;
    AudioSource* audio = nullptr;
    float maxBrakeTorque = 600;  ///< (N·m) on every wheel while braking
    float topSpeedT = 150;       ///< (km/h) the cap in force
    float motor = 0;             ///< (N·m)
    float brakeTorque = 0;       ///< (N·m)
    float steering = 0;          ///< (degrees)
    float keySteer = 0;          ///< -1..1: the keys' wheel, as a share of KeyLock()
    float steeringRate = 1.0f;
    bool giro = false;
    float currentSpeed = 0;      ///< (km/h)
    float velocity = 0;          ///< (m/s)
    float pitch = 0.1f;
    bool drsON = false;
    bool drsAvailable = false;
    bool inPits = false;
    float speedBox = 20;         ///< (km/h)
    float damageTotal = 100;
    float damageInc = 0;
    float indiceDamage = 1.0f;
    bool damageOn = false;
    bool soundsOn = false;
    std::vector<Transform*> nodes;
    int currectNode = 0;
    float wayPointDistance = 6;  ///< (m) a node this near counts as reached
    float passReach = 25;        ///< (m) a node passed this near counts: wide lines, the pit lane
    std::vector<int> velocityNodes;
    std::string velociryNodesStr;
    int position = 0;
    int resets = 0;
    std::string timeTrialKey;

    // Lap timing; the laps and gates themselves are the lap counter's (race clock: since the
    // scene started).
    int totalLaps = 5;
    float timer = 0;          ///< (s) lap timer
    bool showTime = false;
    std::string minutes, seconds;
    float bestTime = 10000;   ///< (s)
    float lastTime = 0;       ///< (s)
    std::string bestTimeString = "0:0.000";
    std::string lastTimeString = "0:0.000";
};

}  // namespace torvex
