// The test-scene cars of vehicles/ on their lots (scenes/lot_scenes.h), with the real physics.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "core/names.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/ui/widgets.h"
#include "scenes/lot_scenes.h"
#include "support/game_context.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_cs.h"
#include "vehicles/car_wheel.h"
#include "vehicles/control_car_touch.h"

namespace torvex {
namespace {

using testing::GameContext;

// The order matches LotCar::wheels, so one index serves both. With "Visual" appended, these are
// also the names of the visible wheels.
constexpr const char* kWheelNames[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};

struct LotCar : GameContext {
    std::array<WheelCollider*, 4> wheels{};  // FL, FR, RL, RR

    // Loads the lot and looks its wheels up afresh. The pointers kept from an earlier lot belong
    // to that scene, so a test that changes scenes has to come through here again.
    GameObject& Open(std::string_view scene) {
        Load(scene);
        for (size_t i = 0; i < wheels.size(); ++i) wheels[i] = Object(kWheelNames[i]).GetComponent<WheelCollider>();
        return Object("TestCar");
    }
    Rigidbody& Body() { return *Object("TestCar").GetComponent<Rigidbody>(); }
    const std::string& TextOf(std::string_view name) { return Object(name).GetComponent<Text>()->text; }
};

// ---- CarController and CarControllerToouch ----

// Each car with the input source that drives it: the engine's own axes (keyboard) for one,
// the on-screen buttons of the virtual-input layer for the other.
template <class Car, InputSource Drives, const std::string_view& Scene>
struct CurveCase {
    using Type = Car;
    static constexpr InputSource kSource = Drives;
    // A reference, because std::string_view has private members and cannot be a template argument
    // by value, whereas a reference to a named constant can.
    static constexpr const std::string_view& kScene = Scene;
};
using CurveCases = ::testing::Types<CurveCase<CarController, InputSource::Keyboard, scene_names::kLotCarController>,
                                    CurveCase<CarControllerToouch, InputSource::Touch, scene_names::kLotCarControllerToouch>>;

// Runs each test below once per CurveCase, so both cars must meet the same expectations, each
// driven through its own input source.
template <class Case>
struct CurveCarTest : LotCar {
    using Car = typename Case::Type;
    Car* car = nullptr;

    void SetUp() override { car = Open(Case::kScene).template GetComponent<Car>(); }
    static void Axis(std::string_view axis, float value) { Input().SetAxis(axis, value, Case::kSource); }
    /// (rev/min) of the measured wheel after driving `seconds` at `throttle`.
    float DriveFor(float throttle, double seconds) {
        // The axis stays set after the return, so a later direct call of FixedUpdate still sees
        // this throttle.
        Axis(axes::kVertical, throttle);
        Seconds(seconds);
        return car->Rpm();
    }
};
TYPED_TEST_SUITE(CurveCarTest, CurveCases);

TYPED_TEST(CurveCarTest, TorqueFollowsTheRpmCurveOnTheAxlesOfEachDriveMode) {
    using Car = typename TestFixture::Car;
    using Mode = typename Car::DriveMode;
    auto& car = *this->car;
    // The car is driven only once. Afterwards the rows call FixedUpdate directly with no physics
    // step in between, so the wheel keeps turning at r while the limits are moved around it.
    const float r = this->DriveFor(1, 1.5);
    ASSERT_GT(r, 50) << "the car got going";
    const float v = car.torque;  // full throttle, still held

    // Limits set around the wheel's own rpm r, as multiples of it.
    struct Row {
        const char* what;
        float ideal, max;  // × r
        // Below idealRPM the share is 0.1 + 0.9 * rpm / ideal: with ideal at 2r that is 0.1 + 0.45
        // = 0.55, at 10r it is 0.19. Above it the share is (max - rpm) / (max - ideal): with 0.5r
        // and 1.5r that is 0.5 / 1 = 0.5.
        float expected;    // × v
    } rows[] = {
        {"below idealRPM: a rising share from a tenth", 2, 4, 0.55f},
        {"far below: a little above a tenth", 10, 20, 0.19f},
        {"at idealRPM: all of it", 1, 2, 1},
        {"half way down the falling side", 0.5f, 1.5f, 0.5f},
        {"at maxRPM: none", 0.5f, 1, 0},
        {"above maxRPM: none, never negative", 0.25f, 0.5f, 0},
        {"no falling side, above its top: none", 0.5f, 0.5f, 0},
        {"no falling side, at its top: none", 1, 1, 0},
    };
    struct Drive {
        Mode mode;
        bool front, rear;
    } drives[] = {{Mode::Front, true, false}, {Mode::Rear, false, true}, {Mode::All, true, true}};
    for (const Drive& d : drives) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + ", mode " + std::to_string(static_cast<int>(d.mode)));
            car.driveMode = d.mode;
            car.idealRPM = row.ideal * r;
            car.maxRPM = row.max * r;
            car.FixedUpdate();
            const float t = row.expected * v;
            const float tolerance = 1e-3f * v;
            // The axle a mode leaves out is checked for zero as well, so torque left from the
            // drive before or from another mode would show.
            EXPECT_NEAR(this->wheels[0]->motorTorque, d.front ? t : 0, tolerance);
            EXPECT_NEAR(this->wheels[1]->motorTorque, d.front ? t : 0, tolerance);
            EXPECT_NEAR(this->wheels[2]->motorTorque, d.rear ? t : 0, tolerance);
            EXPECT_NEAR(this->wheels[3]->motorTorque, d.rear ? t : 0, tolerance);
            // Where ideal equals max the falling side has no width, and dividing by it would give
            // infinity or NaN.
            EXPECT_TRUE(std::isfinite(this->wheels[2]->motorTorque));
        }
    }
    // Pins the numeric values too, so that reordering the enumerators does not quietly change what
    // a mode given as a number means.
    EXPECT_EQ(static_cast<int>(Mode::Front), 0);
    EXPECT_EQ(static_cast<int>(Mode::Rear), 1);
    EXPECT_EQ(static_cast<int>(Mode::All), 2);
}

TYPED_TEST(CurveCarTest, StandingOrRollingBackwardsGivesATenth) {
    using Mode = typename TestFixture::Car::DriveMode;
    auto& car = *this->car;
    car.driveMode = Mode::All;
    struct Row {
        const char* what;
        float throttle;
    } rows[] = {{"throttle", 1}, {"reverse", -1}, {"half throttle", 0.5f}};

    // Standing on the lot as the scene starts.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("standing, ") + row.what);
        TestFixture::Axis(axes::kVertical, row.throttle);
        car.FixedUpdate();
        // The expected torque keeps the throttle's sign: half throttle gives a twentieth of the
        // full torque, reverse gives minus a tenth. The tolerance is absolute because the share
        // climbs from a tenth as soon as rpm exceeds zero, so a wheel that has crept slightly may
        // sit a hair above it.
        for (WheelCollider* w : this->wheels) EXPECT_NEAR(w->motorTorque, row.throttle * car.torque / 10, 1e-3f);
    }
    // Full reverse gets the wheels turning backwards. The rows then call FixedUpdate without
    // physics, so even the forward throttles are tried at this negative rpm.
    const float r = this->DriveFor(-1, 1.5);
    ASSERT_LT(r, -50) << "the car reversed";
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("rolling backwards, ") + row.what);
        TestFixture::Axis(axes::kVertical, row.throttle);
        car.FixedUpdate();
        // At negative rpm the share is a flat tenth whatever the speed, so this comparison can be
        // tighter than the standing one.
        for (WheelCollider* w : this->wheels) EXPECT_FLOAT_EQ(w->motorTorque, row.throttle * car.torque / 10);
    }
}

TYPED_TEST(CurveCarTest, SteersTheFrontWheelsAndBrakesAllFourOnFire1) {
    auto& car = *this->car;
    TestFixture::Axis(axes::kHorizontal, -0.5f);
    // The keyboard source serves here for both cars, as the touch car listens to it too.
    Input().SetButton(buttons::kFire1, true, InputSource::Keyboard);
    car.FixedUpdate();
    EXPECT_FLOAT_EQ(this->wheels[0]->steerAngle, -0.5f * car.turnRadius);
    EXPECT_FLOAT_EQ(this->wheels[1]->steerAngle, -0.5f * car.turnRadius);
    EXPECT_EQ(this->wheels[2]->steerAngle, 0);
    EXPECT_EQ(this->wheels[3]->steerAngle, 0);
    for (WheelCollider* w : this->wheels) EXPECT_EQ(w->brakeTorque, car.brakeTorque);

    // Brake torque stays on a wheel until it is written again, so the step after the release has
    // to put it back to zero.
    Input().SetButton(buttons::kFire1, false, InputSource::Keyboard);
    car.FixedUpdate();
    for (WheelCollider* w : this->wheels) EXPECT_EQ(w->brakeTorque, 0);
}

TYPED_TEST(CurveCarTest, SpeedTextShowsTheRearRightWheelInWholeKmH) {
    this->DriveFor(1, 2);
    this->DriveFor(0, 0.5);  // coasting: the wheels roll with the ground
    const std::string& text = this->TextOf("SpeedText");
    ASSERT_EQ(text.rfind("Speed: ", 0), 0u) << text;
    // Guards the unsigned subtractions below, size() - 5 and size() - 12, against wrapping round
    // on a short text.
    ASSERT_GE(text.size(), 12u) << text;
    ASSERT_EQ(text.substr(text.size() - 5), " km/h") << text;
    // Cuts off the 7 characters of "Speed: " and the 5 of " km/h", 12 together: "Speed: 42 km/h"
    // has 14 characters and leaves the 2 of "42".
    const std::string number = text.substr(7, text.size() - 12);
    // Digits alone are allowed, which rules out a sign, a decimal point and an exponent.
    ASSERT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << text;
    const float bodyKmh = this->Body().velocity().magnitude() * 3.6f;
    ASSERT_GT(bodyKmh, 10);
    // The text comes from a wheel and the expected value from the body (m/s times 3.6). The margin
    // of 2 covers the cut to whole numbers and small differences between rolling and moving.
    EXPECT_NEAR(std::stof(number), bodyKmh, 2) << text;
    EXPECT_NEAR(this->car->Speed(), bodyKmh, 2);
}

TEST(RpmCurveTorque, RisesFromATenthAndFallsToNothing) {
    struct Row {
        // The curve by itself, without a car: 250 is half of 500, so 100 * (0.1 + 0.45) = 55; 750
        // is half way from 500 to 1000, so 50. The row at 499 gives 99.82, which shows that the
        // two sides meet at idealRPM without a jump.
        float rpm, expected;  // with v = 100, idealRPM 500, maxRPM 1000
    } rows[] = {
        {0, 10}, {-300, 10}, {250, 55}, {499, 100 * (0.1f + 0.9f * 499 / 500)},
        {500, 100}, {750, 50}, {1000, 0}, {1e6f, 0},
    };
    for (const Row& row : rows) EXPECT_NEAR(RpmCurveTorque(100, row.rpm, 500, 1000), row.expected, 1e-3f) << row.rpm;
}

// Only the virtual-input car hears the on-screen buttons; both hear the keyboard and pads.
TEST_F(LotCar, OnlyTheTouchCarHearsTheOnScreenButtons) {
    struct Row {
        std::string_view scene;
        InputSource source;
        bool heard;
    } rows[] = {
        {scene_names::kLotCarController, InputSource::Touch, false},
        {scene_names::kLotCarController, InputSource::Code, false},
        {scene_names::kLotCarController, InputSource::Gamepad, true},
        {scene_names::kLotCarControllerToouch, InputSource::Touch, true},
        {scene_names::kLotCarControllerToouch, InputSource::Keyboard, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.scene) + " source " + std::to_string(static_cast<int>(row.source)));
        // Clears the axes held for the previous row, which could otherwise pass for input heard in
        // this one.
        Input().Reset();
        Open(row.scene);
        Input().SetAxis(axes::kVertical, 1, row.source);
        Input().SetAxis(axes::kHorizontal, 1, row.source);
        Frames(1);
        // Index 2 is a rear wheel, so this relies on both lots using a drive mode that powers the
        // rear axle. Index 0 below is a front wheel, which steers.
        EXPECT_EQ(wheels[2]->motorTorque != 0, row.heard);
        EXPECT_EQ(wheels[0]->steerAngle != 0, row.heard);
    }
}

// ---- CarCS ----

struct CarCSTest : LotCar {
    CarCS* car = nullptr;
    long stepsAtLoad = 0;

    void SetUp() override {
        // Read before Open because loading already runs one physics step: Step() is 1 when SetUp
        // returns, and that is the earliest step RunTo can reach.
        stepsAtLoad = rt.time().fixedStepCount;
        car = Open(scene_names::kLotCarCS).GetComponent<CarCS>();
    }
    long Step() { return rt.time().fixedStepCount - stepsAtLoad; }
    /// Runs frames until `step` physics steps have run since the scene started.
    void RunTo(long step) {
        while (Step() < step) Frames(1);
        // Fails when a frame ran more than one step or the wanted step had already passed; either
        // would shift the timing the tests count on.
        ASSERT_EQ(Step(), step);
    }
};

TEST_F(CarCSTest, FIsIgnoredFor03SecondsFromTheStartAndFromTheLastSwitch) {
    // Steps of 1/60 s: 18 steps are 0.3 s; the scene's first frame runs step 1. F goes down
    // at each listed step, is held for the steps given, and the engine's state is read after.
    struct Press {
        // The first step that sees the key down, and the number of steps it stays down. A
        // following press has to start later than at + held, the step at which the state is read.
        long at, held;
    };
    struct Row {
        const char* what;
        std::vector<Press> presses;
        std::vector<bool> ligadoAfter;  // after each press
    } rows[] = {
        {"right at the start", {{2, 1}}, {true}},
        {"just short of 0.3 s", {{17, 1}}, {true}},
        {"held from the start past 0.3 s: only a press counts", {{2, 40}}, {true}},
        {"past 0.3 s", {{20, 1}}, {false}},
        {"held for a second: one switch", {{20, 60}}, {false}},
        {"again 0.2 s after a switch", {{20, 1}, {32, 1}}, {false, false}},
        {"again 0.35 s after a switch", {{20, 1}, {41, 1}}, {false, true}},
        {"ignored press does not restart the wait", {{20, 1}, {32, 1}, {42, 1}}, {false, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Input().Reset();
        // Loads the scene anew for each row, which restarts the step count and gives a fresh car
        // with its engine on.
        SetUp();
        for (size_t i = 0; i < row.presses.size(); ++i) {
            const Press& p = row.presses[i];
            // Input set after step n is first seen by step n + 1. For {20, 1} the key goes down
            // after step 19, is seen by step 20 and goes up before step 21, after which the state
            // is read. In the last row the press at 42 comes 22 steps after the switch but only 10
            // after the ignored press, so it counts only if the ignored one left the wait alone.
            RunTo(p.at - 1);
            Input().SetKey(keys::kF, true, InputSource::Keyboard);
            RunTo(p.at + p.held - 1);
            Input().SetKey(keys::kF, false, InputSource::Keyboard);
            RunTo(p.at + p.held);
            EXPECT_EQ(car->GetLigado(), row.ligadoAfter[i]) << "press " << i;
        }
    }
}

TEST_F(CarCSTest, SpeedTextIsWholeMetresPerSecondTimesFive) {
    struct Row {
        Vector3 velocity;  // (m/s)
        // The speed is cut to a whole number before it is multiplied: 10.9 becomes 10 and then 50,
        // where multiplying first would give 54. Likewise 20.5 gives 100 and not 102.
        const char* text;
    } rows[] = {
        {{0, 0, 10.9f}, "50Km/h"},
        {{0, 0, -10.9f}, "50Km/h"},  // backwards: the magnitude
        {{6, 0, 8}, "50Km/h"},       // 10 m/s across the lot
        {{0, 0, 0.99f}, "0Km/h"},
        {{0, 0, 0}, "0Km/h"},
        {{0, 0, 20.5f}, "100Km/h"},
    };
    for (const Row& row : rows) {
        Body().SetVelocity(row.velocity);
        // Called directly after setting the velocity, so no physics step can alter it before the
        // car reads it.
        car->FixedUpdate();
        EXPECT_EQ(TextOf("SpeedText"), row.text) << row.velocity.z;
        // The getter returns the speed uncut, unlike the text.
        EXPECT_FLOAT_EQ(car->GetVelocidade(), row.velocity.magnitude());
    }
}

TEST_F(CarCSTest, TimerTextIsTheShortestDigitsOfTheTimer) {
    EXPECT_EQ(TextOf("TimeText"), "Time: 0.016666668") << "one step of 1/60 s";
    // Steps of chosen length, run on the component alone.
    struct Row {
        // Added to what the timer already holds, so the rows build on each other and their order
        // matters: 1/60 + (0.25 - 1/60) = 0.25, then 0.5, 1, 1.25, and 1.25 + 99998.75 = 100000.
        float step;  // (s)
        const char* text;
    } rows[] = {
        {0.25f - 1.0f / 60.0f, "Time: 0.25"}, {0.25f, "Time: 0.5"}, {0.5f, "Time: 1"}, {0.25f, "Time: 1.25"},
        {99998.75f, "Time: 100000"},  // no exponent
    };
    for (const Row& row : rows) {
        // The component adds this step length to its timer, so changing it lets one call stand for
        // any stretch of time without running physics.
        rt.time().fixedDeltaTime = row.step;
        car->FixedUpdate();
        EXPECT_EQ(TextOf("TimeText"), row.text);
    }
}

TEST_F(CarCSTest, OnlyATriggerTaggedColliderResetsTheTimer) {
    struct Row {
        std::string_view tag;
        bool resets;
    } rows[] = {{tags::kCollider, true}, {tags::kUntagged, false}, {tags::kTerrain, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        Input().Reset();
        SetUp();
        // Changed after the load and before the car gets there, so the same collider in the same
        // place is tried under each tag.
        Object("TimerReset").tag = row.tag;
        Input().SetAxis(axes::kVertical, 1);
        // Looked up after SetUp, since each row has a new scene. The loop below gives up after
        // 1200 steps, 20 s, so a car that never arrives fails the assertion after it and does not
        // hang the test.
        GameObject& carObject = Object("TestCar");
        while (carObject.transform().position().z < kLotTimerResetZ + 5 && Step() < 60 * 20) Frames(1);
        ASSERT_GT(carObject.transform().position().z, kLotTimerResetZ + 5) << "the car crossed the line";
        const float sinceStart = static_cast<float>(Step()) / 60.0f;
        // After a reset the timer holds only the time since the line; without one it has to match
        // the step count divided by 60.
        if (row.resets) EXPECT_LT(car->GetTimer(), 2.0f) << "since the line, not since " << sinceStart << " s";
        else EXPECT_NEAR(car->GetTimer(), sinceStart, 1e-3f);
    }
}

TEST_F(CarCSTest, DrivesAndBrakesTheRearWheelsWhileTheEngineIsOn) {
    Input().SetAxis(axes::kVertical, 0.5f);
    Input().SetAxis(axes::kHorizontal, 1);
    car->FixedUpdate();
    EXPECT_FLOAT_EQ(wheels[2]->motorTorque, 0.5f * car->FordaDeAceleracao);
    EXPECT_FLOAT_EQ(wheels[3]->motorTorque, 0.5f * car->FordaDeAceleracao);
    // Only the rear axle is powered, and below only the rear axle brakes, while steering belongs
    // to the front.
    EXPECT_EQ(wheels[0]->motorTorque, 0);
    EXPECT_FLOAT_EQ(wheels[0]->steerAngle, car->MaximaDirecao);
    EXPECT_FLOAT_EQ(wheels[1]->steerAngle, car->MaximaDirecao);

    Input().SetKey(keys::kSpace, true);
    car->FixedUpdate();
    EXPECT_EQ(wheels[2]->brakeTorque, car->ForcaDeFreio);
    EXPECT_EQ(wheels[3]->brakeTorque, car->ForcaDeFreio);
    EXPECT_EQ(wheels[0]->brakeTorque, 0);
    // Released before the engine goes off, so the zero brake torque checked at the end belongs to
    // the engine being off and not to a held key.
    Input().SetKey(keys::kSpace, false);

    // Engine off with the throttle still held: nothing drives, nothing holds.
    RunTo(20);
    // Pressed after step 20 because F is ignored during the first 18 steps. The single frame that
    // follows runs the step that sees it.
    Input().SetKey(keys::kF, true);
    Frames(1);
    ASSERT_FALSE(car->GetLigado());
    EXPECT_EQ(wheels[2]->motorTorque, 0);
    EXPECT_EQ(wheels[3]->motorTorque, 0);
    EXPECT_EQ(wheels[2]->brakeTorque, 0);
    EXPECT_FLOAT_EQ(wheels[0]->steerAngle, car->MaximaDirecao) << "it still steers";
}

// ---- controlCarTouch ----

struct ControlCarTouchTest : LotCar {
    controlCarTouch* car = nullptr;
    void SetUp() override { car = Open(scene_names::kLotControlCarTouch).GetComponent<controlCarTouch>(); }
};

TEST_F(ControlCarTouchTest, EachAxleSteersAndDrivesByItsFlags) {
    // The flags apply per axle, not per wheel, and motor and steering are independent, so one axle
    // may have both or neither.
    struct Row {
        const char* what;
        bool frontMotor, frontSteering, rearMotor, rearSteering;
    } rows[] = {
        {"front steers, rear drives", false, true, true, false},
        {"all-wheel drive and steer", true, true, true, true},
        {"front-wheel drive, rear steers", true, false, false, true},
        {"neither", false, false, false, false},
    };
    Input().SetAxis(axes::kVertical, 0.5f);
    Input().SetAxis(axes::kHorizontal, -1);
    // Steering is held at -1, hence the negative angle. Both axes stay set for every row.
    const float m = 0.5f * car->maxMotorTorque, s = -car->maxSteeringAngle;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts each row from zero, so that values left by the previous row cannot pass for this
        // row's result.
        for (WheelCollider* w : wheels) w->motorTorque = w->steerAngle = 0;
        car->axleInfos = {{wheels[0], wheels[1], row.frontMotor, row.frontSteering},
                          {wheels[2], wheels[3], row.rearMotor, row.rearSteering}};
        car->FixedUpdate();
        for (int i : {0, 1}) {
            EXPECT_FLOAT_EQ(wheels[i]->motorTorque, row.frontMotor ? m : 0);
            EXPECT_FLOAT_EQ(wheels[i]->steerAngle, row.frontSteering ? s : 0);
        }
        for (int i : {2, 3}) {
            EXPECT_FLOAT_EQ(wheels[i]->motorTorque, row.rearMotor ? m : 0);
            EXPECT_FLOAT_EQ(wheels[i]->steerAngle, row.rearSteering ? s : 0);
        }
        for (WheelCollider* w : wheels) EXPECT_EQ(w->brakeTorque, 0) << "it has no brakes";
    }
}

TEST_F(ControlCarTouchTest, OnlyTheListedAxlesAreTouched) {
    // Rear axle listed first and alone: the front wheels keep what they had; an empty list
    // leaves every wheel be.
    for (WheelCollider* w : wheels) {
        // Marker values that the car's own output should not produce, so an unwanted write to a
        // front wheel shows.
        w->motorTorque = 123;
        w->steerAngle = 4;
    }
    Input().SetAxis(axes::kVertical, -1);
    Input().SetAxis(axes::kHorizontal, 0.5f);
    car->axleInfos = {{wheels[2], wheels[3], true, true}};
    car->FixedUpdate();
    for (int i : {0, 1}) {
        EXPECT_EQ(wheels[i]->motorTorque, 123);
        EXPECT_EQ(wheels[i]->steerAngle, 4);
    }
    for (int i : {2, 3}) {
        EXPECT_FLOAT_EQ(wheels[i]->motorTorque, -car->maxMotorTorque);
        EXPECT_FLOAT_EQ(wheels[i]->steerAngle, 0.5f * car->maxSteeringAngle);
    }
    car->axleInfos.clear();
    // The throttle flips to forward while the list is empty: had the rear wheel still been driven,
    // its torque would have changed sign.
    Input().SetAxis(axes::kVertical, 1);
    car->FixedUpdate();
    EXPECT_FLOAT_EQ(wheels[2]->motorTorque, -car->maxMotorTorque);
}

TEST_F(ControlCarTouchTest, PosesTheFirstChildOfEachWheelOnly) {
    // A second child on one wheel stays put; a wheel with no child is passed by.
    GameObject& second = rt.scenes().active().CreateObject("Second", &wheels[0]->transform());
    // Moved to the top level, which leaves WheelRR with no child to pose. The object still exists
    // and can be found by name.
    Object("WheelRRVisual").transform().SetParent(nullptr);
    GameObject& loose = Object("WheelRRVisual");
    const Vector3 looseAt = loose.transform().position();

    Input().SetAxis(axes::kVertical, 1);
    Input().SetAxis(axes::kHorizontal, 1);
    // A second of driving and steering moves the wheels away from their starting poses, so visuals
    // left unposed would not match by chance.
    Seconds(1);
    // Poses the visuals once more from where the wheels are now, as the last physics step may have
    // moved them since the car last ran.
    car->FixedUpdate();
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(kWheelNames[i]);
        Vector3 p;
        Quaternion q;
        wheels[i]->GetWorldPose(p, q);
        const Transform& visual = Object(std::string(kWheelNames[i]) + "Visual").transform();
        EXPECT_LT(Distance(visual.position(), p), 1e-4f);
        EXPECT_LT(Angle(visual.rotation(), q), 0.01f);
    }
    // `second` never had a local position or rotation set, so anything other than zero and
    // identity would mean that it was posed too.
    EXPECT_EQ(second.transform().localPosition, Vector3::zero()) << "a second child is not a visible wheel";
    EXPECT_EQ(second.transform().localRotation, Quaternion::identity());
    EXPECT_EQ(loose.transform().position(), looseAt);
}

// ---- CarWheel ----

TEST_F(LotCar, CarWheelsFollowTheirWheelsEveryFrame) {
    // No input is given in this test: both the rolling and the steering come from the lot itself.
    GameObject& carObject = Open(scene_names::kLotCarWheel);
    const Vector3 start = carObject.transform().position();
    float spun = 0;
    Quaternion last = Object("WheelRLVisual").transform().rotation();
    for (int frame = 0; frame < 90; ++frame) {
        Frames(1);
        for (size_t i = 0; i < wheels.size(); ++i) {
            Vector3 p;
            Quaternion q;
            wheels[i]->GetWorldPose(p, q);
            const Transform& visual = Object(std::string(kWheelNames[i]) + "Visual").transform();
            ASSERT_LT(Distance(visual.position(), p), 1e-4f) << kWheelNames[i] << " frame " << frame;
            ASSERT_LT(Angle(visual.rotation(), q), 0.01f) << kWheelNames[i] << " frame " << frame;
        }
        const Quaternion now = Object("WheelRLVisual").transform().rotation();
        // Summed frame by frame, because the angle between two rotations is never more than 180
        // degrees and comparing only the first and the last could not show a full turn.
        spun += Angle(now, last);
        last = now;
    }
    EXPECT_GT(Distance(carObject.transform().position(), start), 5) << "the car rolled away";
    EXPECT_GT(spun, 360) << "its wheels turned with it";
    // The turned front wheels show their steer against the car.
    const float yaw = Angle(Object("WheelFLVisual").transform().rotation(), Object("WheelRLVisual").transform().rotation());
    EXPECT_GT(yaw, 5);
}

// ---- the lots ----

// The lot's editor values get each car going forward when it is driven as its lot says.
TEST_F(LotCar, EachLotsCarDrivesOffWhenItsThrottleIsHeld) {
    struct Row {
        std::string_view scene;
        InputSource source;
    } rows[] = {
        {scene_names::kLotCarController, InputSource::Keyboard},
        {scene_names::kLotCarControllerToouch, InputSource::Touch},
        {scene_names::kLotCarCS, InputSource::Touch},
        {scene_names::kLotControlCarTouch, InputSource::Touch},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        Input().Reset();
        GameObject& car = Open(row.scene);
        // Set after Open and held through the whole run, with the source that this lot's car
        // listens to.
        Input().SetAxis(axes::kVertical, 1, row.source);
        Seconds(3);
        EXPECT_GT(car.transform().position().z, 5);
        // A dot product of 0.95 allows a lean of about 18 degrees, so a car that tipped over while
        // pulling away fails.
        EXPECT_GT(Dot(car.transform().up(), Vector3::up()), 0.95f) << "upright";
    }
}

}  // namespace
}  // namespace torvex
