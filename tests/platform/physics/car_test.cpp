// The four-wheel test car on the fixture: it must drive like a car at both physics steps.

#include <gtest/gtest.h>

#include <cmath>

#include "physics_context.h"

namespace torvex {
namespace {

using testing::FacingPlusXOnGrade;
using testing::FixtureWithCarAt;
using testing::PhysicsContext;
using testing::TestCar;

constexpr float kStep120 = 1.0f / 120.0f;
constexpr float kStep60 = 1.0f / 60.0f;

/// Every car test runs at the game's step and at twice that.
class CarTest : public ::testing::TestWithParam<float> {
protected:
    float step() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Steps, CarTest, ::testing::Values(kStep120, kStep60),
                         [](const auto& p) { return p.param == kStep120 ? "At120Hz" : "At60Hz"; });

TEST_P(CarTest, AcceleratesForwardUnderMotorTorqueAndBackwardUnderNegativeTorque) {
    struct Case {
        float motor;         // (N·m) per rear wheel
        float minSpeed;      // (m/s) along the car's forward after 4 s; negative: backward
        float maxSpeed;
    };
    // 2 × 300 N·m on 0.33 m wheels push 1818 N: about 2.7 m/s² on 650 kg after rolling resistance.
    const Case cases[] = {
        {300.0f, 9.0f, 12.0f},    // forward
        {-300.0f, -12.0f, -9.0f}, // reverse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motor);
        PhysicsContext ctx(step());
        TestCar car = ctx.car();
        ctx.Simulate(1.0);  // settle on the springs
        car.Drive(c.motor);
        ctx.Simulate(4.0);
        EXPECT_GE(car.forwardSpeed(), c.minSpeed);
        EXPECT_LE(car.forwardSpeed(), c.maxSpeed);
        EXPECT_LT(std::abs(car.position().x), 0.5f) << "a straight car must drive straight";
        EXPECT_NEAR(car.heading(), 0.0f, 2.0f);
    }
}

TEST_P(CarTest, DrivenWheelSpeedAgreesWithBodySpeedWhileRolling) {
    PhysicsContext ctx(step());
    TestCar car = ctx.car();
    ctx.Simulate(1.0);
    car.Drive(150.0f);  // gentle: well inside the tyres' grip
    int checked = 0;
    for (int frame = 0; frame < 6 * 60; ++frame) {
        if (frame == 4 * 60) car.Drive(0.0f);  // then coast
        ctx.Step();
        float bodyKmh = car.speed() * 3.6f;
        if (bodyKmh < 10.0f) continue;
        for (const WheelCollider* w : {car.rl, car.rr}) {
            EXPECT_NEAR(TestCar::WheelKmh(*w) / bodyKmh, 1.0f, 0.05f) << "frame " << frame;
        }
        ++checked;
    }
    EXPECT_GT(checked, 200);
}

TEST_P(CarTest, BrakesToAStopAndStaysStopped) {
    PhysicsContext ctx(step());
    TestCar car = ctx.car();
    ctx.Simulate(1.0);
    car.Drive(400.0f);
    ctx.Simulate(4.0);
    const float speedBefore = car.speed();
    ASSERT_GT(speedBefore, 12.0f);
    const float zBefore = car.position().z;
    car.Drive(0.0f, 600.0f);
    ctx.Simulate(4.0);
    EXPECT_LT(car.speed(), 0.02f);
    // Tyres, not a wall: between 0.4 g and 1.6 g of deceleration.
    const float distance = car.position().z - zBefore;
    EXPECT_GT(distance, speedBefore * speedBefore / (2.0f * 1.6f * 9.81f));
    EXPECT_LT(distance, speedBefore * speedBefore / (2.0f * 0.4f * 9.81f));
    const Vector3 stopped = car.position();
    ctx.Simulate(2.0);
    EXPECT_LT(Distance(car.position(), stopped), 0.005f);
}

TEST_P(CarTest, CoastsWithoutTorqueSlowingGently) {
    PhysicsContext ctx(step());
    TestCar car = ctx.car();
    ctx.Simulate(1.0);
    car.Drive(400.0f);
    ctx.Simulate(4.0);
    const float speedBefore = car.speed();
    car.Drive(0.0f);
    ctx.Simulate(3.0);
    // Rolling resistance alone: about 0.15 m/s² (0.015 g).
    EXPECT_LT(car.speed(), speedBefore - 0.2f);
    EXPECT_GT(car.speed(), speedBefore - 1.0f);
}

TEST_P(CarTest, StandsStillWithoutCreeping) {
    const float slopeX = 250.0f;
    const Vector3 onSlope{slopeX, FixtureGroundHeight(slopeX), 0.0f};
    struct Case {
        const char* name;
        Vector3 position;
        Quaternion rotation;
        float brake;  // (N·m) on every wheel
    };
    const Case cases[] = {
        {"flat, no brake", {0, 0, 0}, Quaternion::identity(), 0.0f},
        {"flat, braked", {0, 0, 0}, Quaternion::identity(), 600.0f},
        {"slope uphill, braked", onSlope, FacingPlusXOnGrade(kFixtureSlopeGrade), 600.0f},
        {"slope downhill, braked", onSlope,
         Quaternion::Euler(std::atan(kFixtureSlopeGrade) * kRadToDeg, -90.0f, 0.0f), 600.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsContext ctx(step(), FixtureWithCarAt(c.position, c.rotation));
        TestCar car = ctx.car();
        car.Drive(0.0f, c.brake);
        ctx.Simulate(2.0);  // settle on the springs
        const Vector3 settled = car.position();
        ctx.Simulate(10.0);
        EXPECT_LT(Distance(car.position(), settled), 0.003f);
        EXPECT_LT(car.speed(), 0.001f);
    }
}

TEST_P(CarTest, RollsDownTheSlopeWhenNotBraked) {
    // Guards the resting grip: it must hold a braked car, not glue a free one.
    const float x = 250.0f;
    PhysicsContext ctx(step(), FixtureWithCarAt({x, FixtureGroundHeight(x), 0}, FacingPlusXOnGrade(kFixtureSlopeGrade)));
    TestCar car = ctx.car();
    ctx.Simulate(5.0);
    EXPECT_LT(car.position().x, x - 3.0f);  // about 0.44 m/s² after rolling resistance: 5.5 m in 5 s
    EXPECT_LT(car.forwardSpeed(), -1.0f);
}

TEST_P(CarTest, TurnsTowardTheSignOfTheSteerAngle) {
    struct Case {
        float steer;  // (degrees)
        float side;   // sign of x and of the heading afterwards
    };
    const Case cases[] = {{12.0f, 1.0f}, {-12.0f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steer);
        PhysicsContext ctx(step());
        TestCar car = ctx.car();
        ctx.Simulate(1.0);
        car.Drive(300.0f);
        ctx.Simulate(2.0);
        car.Drive(60.0f, 0.0f, c.steer);
        ctx.Simulate(2.0);
        EXPECT_GT(car.position().x * c.side, 2.0f);
        EXPECT_GT(car.heading() * c.side, 20.0f);
        // Still driving on its wheels, not spun or rolled.
        EXPECT_GT(car.object->transform().up().y, 0.98f);
        EXPECT_GT(car.forwardSpeed(), 3.0f);
    }
}

TEST_P(CarTest, ClimbsTheGentleSlope) {
    const float x = kFixtureSlopeStartX - 20.0f;
    PhysicsContext ctx(step(), FixtureWithCarAt({x, 0, 0}, Quaternion::Euler(0, 90, 0)));
    TestCar car = ctx.car();
    ctx.Simulate(1.0);
    car.Drive(300.0f);
    ctx.Simulate(14.0);
    EXPECT_GT(car.position().x, kFixtureSlopeEndX);
    EXPECT_NEAR(car.position().y, FixtureGroundHeight(kFixtureSlopeEndX), 0.2f);
    EXPECT_GT(car.forwardSpeed(), 5.0f);
}

TEST_P(CarTest, WheelSpinComesFromTorquesNotFromBodySpeed) {
    // The car floats 3 m up with gravity off: motor torque spins the wheels, the body stays put.
    PhysicsContext ctx(step(), FixtureWithCarAt({0, 3, 0}, Quaternion::identity()));
    TestCar car = ctx.car();
    car.body->useGravity = false;
    car.Drive(50.0f);
    ctx.Simulate(1.0);
    EXPECT_FALSE(car.rl->isGrounded());
    EXPECT_LT(car.speed(), 0.01f);
    // ω = T·t / (½ m r²) = 50 × 1 / (0.5 × 12 × 0.33²) = 76.5 rad/s = 731 rpm.
    EXPECT_NEAR(car.rl->rpm(), 731.0f, 731.0f * 0.03f);
    EXPECT_EQ(car.fl->rpm(), 0.0f);  // undriven
    car.Drive(0.0f, 100.0f);
    ctx.Simulate(1.0);
    EXPECT_EQ(car.rl->rpm(), 0.0f);  // the brake stops it and does not spin it backward
}

TEST_P(CarTest, WheelPoseFollowsSuspensionSteerAndSpin) {
    PhysicsContext ctx(step());
    TestCar car = ctx.car();
    ctx.Simulate(1.0);
    Vector3 pos;
    Quaternion rot;
    car.fl->GetWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, car.fl->radius, 0.02f) << "wheel centre one radius above the ground";
    EXPECT_NEAR(pos.x, -0.8f, 0.01f);

    car.Drive(0.0f, 0.0f, 20.0f);
    ctx.Step();
    car.fl->GetWorldPose(pos, rot);
    Vector3 axle = rot * Vector3::right();
    EXPECT_NEAR(std::atan2(axle.z, axle.x) * kRadToDeg, -20.0f, 0.5f) << "axle turned with the steer";
    EXPECT_NEAR(axle.y, 0.0f, 0.02f);

    // Rolling at v, the wheel turns v·t/r about its axle relative to the car.
    car.Drive(300.0f);
    ctx.Simulate(2.0);
    car.Drive(0.0f);
    ctx.Step();
    Quaternion before;
    car.rl->GetWorldPose(pos, before);
    const Quaternion carBefore = car.object->transform().rotation();
    ctx.Step();
    Quaternion after;
    car.rl->GetWorldPose(pos, after);
    const Quaternion carAfter = car.object->transform().rotation();
    const float turned = Angle(carBefore.inverse() * before, carAfter.inverse() * after);
    const float expected = car.speed() * (1.0f / 60.0f) / car.rl->radius * kRadToDeg;
    EXPECT_NEAR(turned, expected, expected * 0.05f);
}

}  // namespace
}  // namespace torvex
