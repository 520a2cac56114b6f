// The player's car under scripted input on the test circuit: start lights, brake, speed caps,
// steering, damage, cameras and pause.

#include <cmath>

#include "core/prefs_keys.h"
#include "support/circuit_context.h"
#include "platform/input/virtual_input.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/engine_note.h"
#include "platform/physics/wheel_collider.h"
#include "race/pit_sounds.h"

namespace torvex {
namespace {

// Builds on the circuit fixture: a test sets input or preferences, calls Load, steps frames, then
// reads the car. Input set with Hold survives a Load, because SetUp and TearDown are what reset
// it, so an axis held before Load already acts in the frame that Load runs.
class CarControls : public testing::CircuitContext {
protected:
    // Valid after Load has set the car, which is null until then. Load also replaces the pointer,
    // so fetch the wheel again rather than keep a reference across loads. Index 1 is the rear
    // axle, the one that doesn't steer.
    WheelCollider& RearLeft() { return *car->truck_Infos[1].leftWheel; }
    WheelCollider& RearRight() { return *car->truck_Infos[1].rightWheel; }
};

// Load(1) is the race and Load(2) the time trial. At 60 frames a second, Load's own frame plus 170
// makes 171 frames, or 2.85 s, still held; 12 more make 183, or 3.05 s, and the motor is released.
TEST_F(CarControls, StartLightsHoldTheMotorForThreeSecondsInARaceButNotInATimeTrial) {
    Hold(axes::kVertical, 1);
    Hold(axes::kHorizontal, 1);
    Load(1);
    EXPECT_EQ(car->motorDemand(), 0);
    EXPECT_EQ(RearLeft().motorTorque, 0);
    EXPECT_GT(car->steeringAngle(), 0);  // steering works on the grid
    Hold(axes::kHorizontal, 0);
    Frames(170);
    EXPECT_EQ(car->motorDemand(), 0);
    Frames(12);  // past 3 s
    EXPECT_EQ(car->motorDemand(), car->maxMotorTorque);
    EXPECT_EQ(RearLeft().motorTorque, car->maxMotorTorque);

    // The throttle is still held from above, so the single frame inside Load is enough to show
    // full demand without any wait.
    Load(2);
    EXPECT_EQ(car->motorDemand(), car->maxMotorTorque);
}

// The throttle stays down throughout, so zero motor demand can come from the brake alone. The two
// brake values, 0.002 and 0.0005, sit on either side of the 0.001 threshold.
TEST_F(CarControls, BrakeWinsOverThrottleAtFullForceAndClosesDrs) {
    Load(2);
    Hold(axes::kVertical, 1);
    // Opened first so that the closed state checked below is the brake's doing.
    car->setDRS();
    Hold(axes::kJump, 0.002f);  // any press past 0.001 is the full brake
    Frames(1);
    EXPECT_EQ(car->motorDemand(), 0);
    EXPECT_EQ(car->brakeDemand(), 600);
    EXPECT_EQ(RearRight().brakeTorque, 600);
    EXPECT_EQ(car->truck_Infos[0].leftWheel->brakeTorque, 600);  // every axle brakes
    EXPECT_FALSE(car->getStateDRS());
    EXPECT_EQ(car->volante->sprite, car->volanteBrake);

    // Under the threshold the brake lets go completely, and the throttle that is still held brings
    // back the accelerating sprite.
    Hold(axes::kJump, 0.0005f);
    Frames(1);
    EXPECT_EQ(car->brakeDemand(), 0);
    EXPECT_EQ(car->volante->sprite, car->volanteAcelerate);
}

// Pins the comparison at the cap: torque flows while wheel speed is strictly below topSpeed and
// stops when the two are equal. Setting the cap to the measured speed, then to the next float
// above it, tests both sides of that edge.
TEST_F(CarControls, WheelsTurningAtExactlyTheCapGetNoTorque) {
    Load(2);
    Hold(axes::kVertical, 1);
    Seconds(3);
    // Makes sure the wheels are really spinning before their speed becomes the cap.
    ASSERT_GT(car->wheelSpeed(), 30);
    // Paused, the wheels keep their spin while the frame step still runs: the measure holds.
    rt.time().timeScale = 0;
    Frames(1);
    const float measured = car->wheelSpeed();
    car->topSpeed = measured;
    Frames(1);
    // Guards the method: had the spin drifted during the frame, the zero torque below would no
    // longer prove the case of exact equality.
    EXPECT_EQ(car->wheelSpeed(), measured);
    EXPECT_EQ(RearLeft().motorTorque, 0);
    EXPECT_EQ(RearRight().motorTorque, 0);
    // The 1000 just gives the direction; the result is the smallest float greater than the
    // measured speed.
    car->topSpeed = std::nextafter(measured, 1000.0f);
    Frames(1);
    EXPECT_EQ(RearLeft().motorTorque, car->maxMotorTorque);
}

// Wheel speed is signed, so backward spin lies below any positive cap. A check on its magnitude
// would cut the torque as soon as the wheels turned backwards faster than 0.5.
TEST_F(CarControls, ReversingIsNeverCapped) {
    Load(2);
    Hold(axes::kVertical, -1);
    Seconds(3);
    EXPECT_LT(car->wheelSpeed(), 0);
    car->topSpeed = 0.5f;
    Frames(1);
    EXPECT_EQ(RearLeft().motorTorque, -car->maxMotorTorque);
}

// The cap runs 150 normally, 180 with DRS open, 20 in the pit lane, 180 after the exit and 150
// once braked. Enter calls the trigger handler directly, so inPitLane changes at once, while the
// cap is read after a frame has run.
TEST_F(CarControls, PitLaneCapHoldsWhateverDrsDoesUntilTheExit) {
    Load(2);
    Frames(1);
    EXPECT_EQ(car->speedCap(), 150);
    car->setDRS();
    Frames(1);
    EXPECT_EQ(car->speedCap(), 180);
    Enter("PIT-IN");
    EXPECT_TRUE(car->inPitLane());
    Frames(1);
    EXPECT_EQ(car->speedCap(), 20);
    // Asking for DRS inside the pit lane must not lift the cap, nor lose the open state that shows
    // again after the exit.
    car->setDRS();
    Frames(1);
    EXPECT_EQ(car->speedCap(), 20);
    Enter("PIT-OUT");
    Frames(1);
    EXPECT_EQ(car->speedCap(), 180);  // DRS still open
    Hold(axes::kJump, 1);
    Frames(1);
    EXPECT_EQ(car->speedCap(), 150);  // the brake closed it in the same frame
}

// Gates act inside the trigger handler, so no frame is needed between entering and checking. DRS
// is opened within the zone so that leaving has something to close.
TEST_F(CarControls, DrsZoneMakesDrsAvailableAndLeavingCloses) {
    Load(2);
    Enter("DRS-IN");
    EXPECT_TRUE(car->getDRSAvailable());
    car->setDRS();
    Enter("DRS-OUT");
    EXPECT_FALSE(car->getDRSAvailable());
    EXPECT_FALSE(car->getStateDRS());
}

// The limit is tested before the step is added: 24 is under 25, so one more step gives 27, and
// from 27 no further step is taken. Coming back, 27 / 3 is nine frames.
TEST_F(CarControls, ButtonSteeringStepsThreeAFramePastTheLimitOnceAndBackInNineFrames) {
    Load(2);
    car->maxSteeringAngle = 25;
    car->setSteeringRate(2.0f);  // a stored rate never changes the step
    std::vector<float> angles;
    Hold(axes::kHorizontal, 1);
    for (int i = 0; i < 11; ++i) {
        Frames(1);
        angles.push_back(car->steeringAngle());
    }
    EXPECT_EQ(angles, (std::vector<float>{3, 6, 9, 12, 15, 18, 21, 24, 27, 27, 27}));

    Hold(axes::kHorizontal, 0.4f);  // partly pressed: holds the angle
    Frames(5);
    EXPECT_EQ(car->steeringAngle(), 27);

    Hold(axes::kHorizontal, 0);
    // Eight steps of three leave 27 - 24 = 3, and the ninth lands exactly on zero. The extra
    // frames afterwards show that the angle rests there instead of swinging to the other side.
    Frames(8);
    EXPECT_EQ(car->steeringAngle(), 3);
    Frames(1);
    EXPECT_EQ(car->steeringAngle(), 0);
    Frames(3);
    EXPECT_EQ(car->steeringAngle(), 0);

    Hold(axes::kHorizontal, -1);
    Frames(20);
    EXPECT_EQ(car->steeringAngle(), -27);
    EXPECT_EQ(car->truck_Infos[0].leftWheel->steerAngle, -27);
    EXPECT_EQ(car->truck_Infos[0].rightWheel->steerAngle, -27);
    EXPECT_EQ(car->truck_Infos[1].leftWheel->steerAngle, 0);  // the rear axle doesn't steer
}

// Keyboard input moves the angle by a share of the lock per second: 4 locks a second outward, so 7
// frames give 20 * 4 * 7 / 60 = 9.33 degrees and 15 frames reach the full 20.
TEST_F(CarControls, KeysSteerTowardFullLockAtARateAndBackWhenLetGoAndTheLockFallsWithSpeed) {
    Load(2);
    car->maxSteeringAngle = 20;
    // Standing: full lock in a quarter of a second, the middle again in a seventh.
    Input().SetAxis(axes::kHorizontal, 1, InputSource::Keyboard);
    Frames(7);
    EXPECT_NEAR(car->steeringAngle(), 20 * 7 * 4 / 60.0f, 1e-4f);
    Frames(8);
    EXPECT_EQ(car->steeringAngle(), 20);
    Frames(5);
    EXPECT_EQ(car->steeringAngle(), 20);
    Input().SetAxis(axes::kHorizontal, -1, InputSource::Keyboard);  // the other way: through the middle quickly
    // At the outward rate nine frames would cover 12 degrees and leave the wheel at +8. Being past
    // zero by now requires the quicker return rate, 20 * 7 / 60 = 2.33 degrees a frame.
    Frames(9);
    EXPECT_LT(car->steeringAngle(), 0);
    Input().SetAxis(axes::kHorizontal, 0, InputSource::Keyboard);
    Frames(9);
    EXPECT_EQ(car->steeringAngle(), 0);
    // Let go, the buttons steer as they always have.
    Hold(axes::kHorizontal, 1);
    Frames(2);
    // Two button steps of three; the keyboard rate would have given about 2.7.
    EXPECT_EQ(car->steeringAngle(), 6);
    Hold(axes::kHorizontal, 0);
    Frames(2);

    // Full lock asks the same sideways pull of the tyres at every speed.
    const struct {
        float kmh, lock;  // (degrees)
    } locks[] = {{0, 20}, {40, 20}, {100, 6.2f}, {180, 1.94f}, {250, 1.0f}, {300, 0.7f}};
    // KeyLock takes metres per second, hence the division by 3.6. The lock falls with the square
    // of speed: from 100 to 300 km/h it shrinks ninefold, 6.2 to about 0.7. At 40 that rule would
    // allow about 39 degrees, so maxSteeringAngle still decides.
    for (const auto& c : locks) EXPECT_NEAR(car->KeyLock(c.kmh / 3.6f), c.lock, 0.05f) << c.kmh << " km/h";
}

// The sideways acceleration is multiplied by maxSteeringAngle and not clamped, so 1.2 turns the
// wheels beyond the maximum that the factor is based on.
TEST_F(CarControls, TiltSteeringFollowsTheDeviceWithoutALimit) {
    prefs.SetString(prefkeys::kControls, "Gyro");
    Load(2);
    EXPECT_TRUE(car->tiltSteering());
    Input().SetAcceleration({1.2f, 0, -0.5f});
    Frames(1);
    EXPECT_FLOAT_EQ(car->steeringAngle(), 1.2f * car->maxSteeringAngle);
    Input().SetAcceleration({-0.25f, 0, -1});
    Frames(1);
    EXPECT_FLOAT_EQ(car->steeringAngle(), -0.25f * car->maxSteeringAngle);
}

TEST_F(CarControls, StoredControlsChooseTheSteeringMethod) {
    struct Case {
        const char* controls;  // null: no key
        bool tilt;
    } cases[] = {
        {nullptr, false},
        {"Touch", false},
        {"Gyro", true},
        {"anything", true},  // any value but "Touch" is tilt
    };
    for (const auto& c : cases) {
        // Clears the previous case's choice so that the null case really has no key; Load then
        // writes the race mode and laps again.
        prefs.DeleteAll();
        if (c.controls) prefs.SetString(prefkeys::kControls, c.controls);
        Load(2);
        Frames(1);
        EXPECT_EQ(car->tiltSteering(), c.tilt) << (c.controls ? c.controls : "none");
    }
}

// A hit costs 2.5 points of condition: 100 - 36 * 2.5 = 10, the floor. The voice starts at hit 30,
// where condition is 25, so hits 30 to 36 make seven calls. Damage is the remainder to 100, and
// condition 10 leaves a tenth of the torque.
TEST_F(CarControls, DamageFloorsAtTheThirtySixthHitAndThePitVoiceCallsFromTheThirtieth) {
    prefs.SetInt(prefkeys::kDamage, 1);
    prefs.SetInt(prefkeys::kSound, 1);
    Load(2);
    Frames(1);
    auto* voice = Object("PIT-IN").GetComponent<AudioSource>();
    auto* boxSound = Object("PIT-BOX").GetComponent<AudioSource>();
    ASSERT_NE(voice, nullptr);

    for (int hit = 1; hit <= 36; ++hit) Enter("S1");  // an untagged gate is a hit
    EXPECT_EQ(car->condition(), 10);
    EXPECT_EQ(car->getDamage(), 90);
    EXPECT_FLOAT_EQ(car->torqueFactor(), 0.1f);
    EXPECT_EQ(voice->playCount(), 7);  // hits 30 to 36

    Enter("S1");  // the 37th changes nothing but still calls
    EXPECT_EQ(car->condition(), 10);
    EXPECT_EQ(car->getDamage(), 90);
    EXPECT_EQ(voice->playCount(), 8);

    Hold(axes::kVertical, 1);
    Frames(1);
    EXPECT_FLOAT_EQ(car->motorDemand(), car->maxMotorTorque * 0.1f);

    // The box restores condition in the trigger itself, without a frame.
    Enter("PIT-BOX");
    EXPECT_EQ(car->condition(), 100);
    EXPECT_EQ(car->getDamage(), 0);
    EXPECT_EQ(boxSound->playCount(), 1);
}

// The first part has no damage key stored, so hits cost nothing. The second turns damage on and
// ends with an ordinary gate, S2, whose 2.5 points prove that the Terrain tag, and not a disabled
// option, spared the car at S1.
TEST_F(CarControls, NoDamageWhenOffOrFromTerrainVolumes) {
    Load(2);
    Frames(1);
    for (int i = 0; i < 5; ++i) Enter("S1");
    EXPECT_EQ(car->condition(), 100);

    prefs.SetInt(prefkeys::kDamage, 1);
    Load(2);
    Frames(1);
    Object("S1").tag = "Terrain";
    Enter("S1");
    EXPECT_EQ(car->condition(), 100);
    Enter("S2");
    EXPECT_EQ(car->condition(), 97.5f);
}

// A missing key falls back to rig 1, but a stored value outside 1 to 4 is not corrected: 0 and 5
// leave all four rigs inactive.
TEST_F(CarControls, CameraFromTheStoredOption) {
    struct Case {
        int camera;  // 0 below: stored as 0; -1: no key
        int active;  // 0 none, else rig number
    } cases[] = {{-1, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 0}, {5, 0}};
    for (const auto& c : cases) {
        prefs.DeleteAll();
        if (c.camera >= 0) prefs.SetInt(prefkeys::kCamera, c.camera);
        Load(2);
        Frames(1);
        GameObject* rigs[] = {car->c1, car->c2, car->c3, car->c4};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rigs[i]->activeSelf(), c.active == i + 1) << "stored " << c.camera << " rig " << i + 1;
    }
}

TEST_F(CarControls, PauseFreezesTheRaceClockAndTheLapTimer) {
    Load(2);
    Enter("Finish");
    Frames(30);
    float clock = car->raceClock(), lap = car->lapTimer();
    std::string shown = car->time->text;
    // Frames still run at time scale zero, so the clocks must advance by scaled time, not by
    // counting frames.
    rt.time().timeScale = 0;
    Frames(120);
    EXPECT_EQ(car->raceClock(), clock);
    EXPECT_EQ(car->lapTimer(), lap);
    EXPECT_EQ(car->time->text, shown);
    rt.time().timeScale = 1;
    Frames(1);
    // Greater than the paused value, so the timer resumed rather than restarted.
    EXPECT_GT(car->lapTimer(), lap);
}

TEST_F(CarControls, SpeedShowsBodySpeedTimesSevenAndTheEngineFollowsItsRevsAndThrottle) {
    prefs.SetInt(prefkeys::kSound, 1);
    Load(2);
    Hold(axes::kVertical, 1);
    Seconds(2);
    // The cast truncates: a body speed of 5.3 gives 37.1 and shows 37.
    EXPECT_EQ(car->speed->text, std::to_string(static_cast<int>(car->bodySpeed() * 7)));
    EXPECT_GT(car->bodySpeed(), 5);
    // The pitch is set before this frame's speed is taken: it follows last frame's.
    float previous = car->bodySpeed();
    Frames(1);
    auto* engine = car->GetComponent<AudioSource>();
    // The note takes the displayed speed as a share of topSpeed, plus the throttle, here 1.
    const EngineNote flatOut = EngineNoteFor(previous * 7 / car->topSpeed, 1);
    EXPECT_FLOAT_EQ(engine->pitch, flatOut.pitch);
    EXPECT_FLOAT_EQ(engine->volume, 1) << "flat out";
    EXPECT_TRUE(engine->enabled);
    Hold(axes::kVertical, 0);
    Frames(1);
    EXPECT_LT(engine->volume, 0.7f) << "lifted: quieter";

    car->SetSounds(false);
    Frames(1);
    EXPECT_FALSE(engine->enabled);
}

// After a crash the car stands on the node before its current one, facing the node after it: at
// node 5 it is put on 4, looking at 6. The first node has no predecessor and the last no
// successor, so there the car stays on the node itself.
TEST_F(CarControls, CrashPutsTheCarBackOnTheRacingLine) {
    Load(2);
    Frames(1);
    const auto& nodes = car->racingLine();
    ASSERT_GT(nodes.size(), 10u);
    struct Case {
        int node;
        int at, toward;
    } cases[] = {
        {5, 4, 6},
        {0, 0, 1},  // the ends face along the line to the next node
        {static_cast<int>(nodes.size()) - 1, static_cast<int>(nodes.size()) - 1, 0},
    };
    for (const auto& c : cases) {
        // Moves the car onto its current target and runs a frame so that the index advances. Going
        // from node 5 to node 0 relies on the index wrapping at the end of the line; otherwise
        // this loop would not finish.
        while (car->GetCurrentNode() != c.node) {
            car->transform().SetPosition(nodes[static_cast<size_t>(car->GetCurrentNode())]->position());
            Frames(1);
        }
        car->Crash();
        Vector3 at = nodes[static_cast<size_t>(c.at)]->position();
        Vector3 dir = (nodes[static_cast<size_t>(c.toward)]->position() - at).normalized();
        EXPECT_LT(Distance(car->transform().position(), at), 1e-3f) << c.node;
        // A dot product above 0.999 allows about 2.5 degrees of error.
        EXPECT_GT(Dot(car->transform().forward(), dir), 0.999f) << c.node;
    }
}

}  // namespace
}  // namespace torvex
