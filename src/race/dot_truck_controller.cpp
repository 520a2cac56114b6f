#include "race/dot_truck_controller.h"

#include <cmath>

#include "core/names.h"
#include "core/prefs_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/engine_note.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/light.h"
#include "race/lap_time_text.h"
#include "race/pit_sounds.h"
#include "race/times_timetrial.h"
#include "track/racing_line.h"

namespace torvex {

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kButtonSteerStep = 3.0f;  ///< (degrees per frame)
// Keys and a pad's D-pad steer like a stick: the wheel moves toward full lock at a rate and
// back to the middle when let go, and full lock is what the tyres can take at the speed, so a
// tap at 250 km/h moves the car over a lane instead of spinning it.
constexpr float kKeySteerRate = 4.0f;   ///< (full lock per second) toward the key held
constexpr float kKeyCentreRate = 7.0f;  ///< (full lock per second) back to the middle
constexpr float kKeyGrip = 30.0f;       ///< (m/s²) the sideways pull full lock asks of the tyres
constexpr float kWheelbase = 2.8f;      ///< (m)
constexpr float kDamageStep = 2.5f;
constexpr float kDamageFloor = 10.0f;
constexpr float kPitVoiceAt = 75.0f;  ///< damage shown from which the pit voice calls
}  // namespace

void Dot_Truck_Controller::Start() {
    _rigidBody = GetComponent<Rigidbody>();
    audio = GetComponent<AudioSource>();
    TORVEX_ASSERT(_rigidBody && centerOfMass, "the player's car is a body with its centre of mass marked");
    TORVEX_ASSERT(laps, "the player's car has its lap counter");
    TORVEX_ASSERT(path && path->childCount() > 0, "the player's car follows a racing line of at least one node");
    for (const Dot_Truck& axle : truck_Infos)
        TORVEX_ASSERT(axle.leftWheel && axle.rightWheel, "every axle of the player's car has its two wheels");
    _rigidBody->SetCenterOfMass(centerOfMass->localPosition);
    ApplyRaceSetup();
    nodes = path->Descendants();
    ApplyStoredOptions();
    topSpeedT = topSpeed;
    if (auto* leaderboard = GetComponent<TimesTimetrial>()) timeTrialKey = leaderboard->GetKey();
}

void Dot_Truck_Controller::ApplyRaceSetup() {
    totalLaps = setup.laps;
    // A challenge's best so far is the best to beat from the first lap.
    const float best = setup.type == RaceType::Challenge ? setup.challenge.bestTime : 0.0f;
    if (best != 0) {
        bestTime = best;
        bestTimeString = LapTimeText(best);
    }
}

void Dot_Truck_Controller::ApplyStoredOptions() {
    auto& prefs = PlayerPrefs();
    UseCamera(prefs.HasKey(prefkeys::kCamera) ? prefs.GetInt(prefkeys::kCamera) : 1);

    if (prefs.HasKey(prefkeys::kControls)) {
        // Any stored value other than the touch one selects tilt steering; with nothing stored,
        // the buttons steer.
        if (prefs.GetString(prefkeys::kControls) == prefkeys::kTouch) {
            giro = false;
            steeringRate = prefs.GetFloat(prefkeys::kSteeringRateTouch);
        } else {
            giro = true;
            steeringRate = prefs.GetFloat(prefkeys::kSteeringRateGyro);
        }
    } else {
        giro = false;
    }
    // These two lines only switch on. Both flags start false, so a missing or different value
    // leaves them off.
    if (prefs.GetInt(prefkeys::kDamage) == 1) damageOn = true;
    if (prefs.GetInt(prefkeys::kSound) == 1) soundsOn = true;
}

void Dot_Truck_Controller::UseCamera(int camera) {
    GameObject* rigs[] = {c1, c2, c3, c4};
    // All rigs go off before one goes on, so changing camera never leaves two active. Unset rigs
    // are skipped.
    for (GameObject* rig : rigs)
        if (rig) rig->SetActive(false);
    if (camera >= 1 && camera <= 4 && rigs[camera - 1]) rigs[camera - 1]->SetActive(true);
}

void Dot_Truck_Controller::Update() {
    lapCounter.Advance(Component::time().deltaTime);

    float torqueLimit = (luz && luz->lit()) ? 0.0f : maxMotorTorque;
    motor = torqueLimit * indiceDamage * Input().GetAxis(axes::kVertical);
    brakeTorque = std::abs(Input().GetAxis(axes::kJump));

    UpdateSteering();

    if (brakeTorque > 0.001f) {
        brakeTorque = maxBrakeTorque;
        motor = 0;
        drsON = false;
        if (volante) volante->sprite = volanteBrake;
    } else {
        brakeTorque = 0;
        if (volante) volante->sprite = motor != 0 ? volanteAcelerate : volanteSprite;
    }

    TrackNodes();

    if (!inPits) topSpeedT = drsON ? topSpeedDRS : topSpeed;

    UpdateEngineSound();

    for (const Dot_Truck& axle : truck_Infos) {
        if (axle.steering) {
            float angle = axle.reverseTurn ? -steering : steering;
            axle.rightWheel->steerAngle = angle;
            axle.leftWheel->steerAngle = angle;
        }
        if (axle.motor) {
            currentSpeed = axle.leftWheel->radius * kTwoPi * axle.leftWheel->rpm() * 60 / 1000;
            float torque = currentSpeed < topSpeedT ? motor : 0.0f;
            axle.leftWheel->motorTorque = torque;
            axle.rightWheel->motorTorque = torque;
        }
        axle.leftWheel->brakeTorque = brakeTorque;
        axle.rightWheel->brakeTorque = brakeTorque;
        VisualizeWheel(axle);
    }

    velocity = _rigidBody->velocity().magnitude();
    if (speed) speed->text = std::to_string(static_cast<int>(velocity * 7));

    UpdateLapTimer();
}

void Dot_Truck_Controller::UpdateSteering() {
    // The stored rate never reaches the button step: it is reset every frame.
    steeringRate = 1.0f;
    if (giro) {
        steering = maxSteeringAngle * Input().acceleration().x;
        return;
    }
    const float keys = Input().GetEngineAxis(axes::kHorizontal);
    if (keys != 0 || keySteer != 0) {
        SteerByKeys(keys);
        return;
    }
    float h = Input().GetAxis(axes::kHorizontal);
    float step = kButtonSteerStep * steeringRate;
    if (h == 1.0f && steering < maxSteeringAngle) {
        steering += step;
    } else if (h == -1.0f && steering > -maxSteeringAngle) {
        steering -= step;
    }
    if (h == 0.0f && steering != 0.0f) steering += steering > 0 ? -step : step;
}

float Dot_Truck_Controller::KeyLock(float speed) const {
    if (speed < 1) return maxSteeringAngle;
    // A turn of radius r = wheelbase / tan(angle) pulls v²/r sideways.
    const float angle = std::atan(kKeyGrip * kWheelbase / (speed * speed)) * kRadToDeg;
    return std::min(maxSteeringAngle, angle);
}

void Dot_Truck_Controller::SteerByKeys(float keys) {
    const float dt = Component::time().deltaTime;
    const float target = keys > 0 ? 1.0f : keys < 0 ? -1.0f : 0.0f;
    // Toward the middle (let go, or the other way) at the quicker rate.
    const float rate = target == 0 || target * keySteer < 0 ? kKeyCentreRate : kKeySteerRate;
    const float step = rate * dt;
    keySteer = target > keySteer ? std::min(keySteer + step, target) : std::max(keySteer - step, target);
    steering = keySteer * KeyLock(velocity);
}

void Dot_Truck_Controller::TrackNodes() {
    // A node counts within wayPointDistance of it, or once the car has gone past it within
    // passReach. Everywhere, not only in the pit lane: a wide line or the run-off misses nodes
    // too, and the count then needs no pit gate to have fired. One node at a time from the
    // current one: the count reaches a node only through all before it, so the other leg of a
    // hairpin, near and "past" as seen from this leg, waits for the bend's own nodes.
    const Vector3 at = transform().position();
    // Several nodes can be counted in one frame when the car is fast. The bound allows at most one
    // full round, so the loop ends even if every node is within reach, and an empty list does
    // nothing.
    for (size_t step = 0; step < nodes.size(); ++step) {
        if (GetDistanceWayPoint() >= wayPointDistance && !PastNode(nodes, currectNode, at, passReach)) return;
        CountNode();
    }
}

void Dot_Truck_Controller::CountNode() {
    int s = static_cast<int>(velocity);  // last frame's body speed
    Log::Write("Nodo: " + std::to_string(currectNode) + " Velocidad: " + std::to_string(s));
    velocityNodes.push_back(s);
    velociryNodesStr += std::to_string(s) + ", ";
    // The last node wraps to 0, which keeps the index valid for the lookups. With 10 nodes, 9 is
    // followed by 0.
    currectNode = currectNode == static_cast<int>(nodes.size()) - 1 ? 0 : currectNode + 1;
}

float Dot_Truck_Controller::GetDistanceWayPoint() const {
    // Guards the lookup below, since the positions can be asked for before Start has filled the
    // list.
    if (nodes.empty()) return 0;
    return Distance(transform().position(), nodes[static_cast<size_t>(currectNode)]->position());
}

void Dot_Truck_Controller::UpdateEngineSound() {
    if (!audio) return;
    if (soundsOn) {
        // Revs and throttle, not speed alone: the note climbs through the gears and drops at
        // each change, louder on the throttle than lifted (the throttle heard at the lights too).
        const EngineNote note = EngineNoteFor(velocity * 7 / topSpeed, Input().GetAxis(axes::kVertical));
        pitch = note.pitch;
        audio->SetPitch(pitch);
        audio->SetVolume(note.volume);
    }
    audio->enabled = soundsOn;
}

void Dot_Truck_Controller::StopSound() {
    if (audio) audio->Pause();
}

void Dot_Truck_Controller::StartSound() {
    if (audio) audio->UnPause();
}

void Dot_Truck_Controller::VisualizeWheel(const Dot_Truck& wheelPair) {
    ShowWheelPose(wheelPair.leftWheel, wheelPair.leftWheelMesh);
    ShowWheelPose(wheelPair.rightWheel, wheelPair.rightWheelMesh);
}

void Dot_Truck_Controller::Crash() {
    ResetOntoRacingLine(transform(), nodes, currectNode);
    ++resets;
}

void Dot_Truck_Controller::UpdateLapTimer() {
    if (!time) return;
    timer += Component::time().deltaTime;
    // The timer already runs before the first finish crossing, but nothing is shown until that
    // crossing restarts it.
    if (!showTime) return;
    std::string text = LapTimeText(timer);
    auto colon = text.find(':');
    minutes.assign(text, 0, colon);
    seconds.assign(text, colon + 1);
    // Every frame: written over last frame's text, which has room for it already.
    time->text.assign("Time: ").append(minutes).append(":").append(seconds);
    time->text.append("\nBest: ").append(bestTimeString).append("\nLast: ").append(lastTimeString);
}

void Dot_Truck_Controller::OnTriggerEnter(Collider& other) {
    const std::string& name = other.gameObject().name;
    if (other.gameObject().tag != tags::kTerrain && damageOn) DamageStep();
    const LapCounter::Pass pass = lapCounter.Enter(name);
    if (pass.lapDone) LapComplete();
    if (pass.finishLine) {
        timer = 0;
        showTime = true;
        Log::Write("Finish Line");
        Log::Write(velociryNodesStr);
        velocityNodes.clear();
        velociryNodesStr.clear();
    }
    if (name == gates::kDrsIn) EnterDrsZone();
    if (name == gates::kDrsOut) LeaveDrsZone();
    if (name == gates::kPitIn) PitEntry();
    if (name == gates::kPitBox) PitBox();
    if (name == gates::kPitOut) PitExit();
}

void Dot_Truck_Controller::LapComplete() {
    float lap = timer;
    timer = 0;
    std::string text = LapTimeText(lap);
    laps->text = "Laps: " + std::to_string(GetLaps()) + "/ " + std::to_string(totalLaps);
    if (lap < bestTime) {
        bestTime = lap;
        bestTimeString = text;
    }
    lastTimeString = text;
    lastTime = lap;
    onLap.Invoke({GetLaps(), lap, setup.circuit});
}

// Starting from 100, 36 hits of 2.5 bring damageTotal to exactly 10, where it stops and torque is
// down to a tenth. damageInc mirrors it, rising from 0 to 90.
void Dot_Truck_Controller::DamageStep() {
    if (damageTotal > kDamageFloor) {
        damageTotal -= kDamageStep;
        damageInc += kDamageStep;
        indiceDamage = damageTotal / 100;
    }
    // Reached at the 30th hit. The test sits outside the floor check, so each later hit calls the
    // voice again, even once damage has stopped growing.
    if (damageInc >= kPitVoiceAt) {
        if (GameObject* pitIn = FindObject(gates::kPitIn))
            if (auto* voice = pitIn->GetComponent<BoxVoice>()) voice->PlaySound();
    }
}

void Dot_Truck_Controller::PitEntry() {
    // The flag keeps Update from replacing the pit cap on the next frame; it holds until PitExit.
    inPits = true;
    topSpeedT = speedBox;
}

void Dot_Truck_Controller::PitBox() {
    // All three damage values are reset together, since torque uses the factor and the pit voice
    // uses damageInc. Touching the box is enough; the car needn't stop.
    damageTotal = 100;
    damageInc = 0;
    indiceDamage = 1;
    if (GameObject* box = FindObject(gates::kPitBox))
        if (auto* sound = box->GetComponent<Box>()) sound->PlaySound();
}

void Dot_Truck_Controller::PitExit() {
    inPits = false;
    // Holds until the next Update, which picks the cap by the DRS state again.
    topSpeedT = topSpeed;
}

}  // namespace torvex
