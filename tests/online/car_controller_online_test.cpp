// The online car: only the owner's client drives it; brake over throttle; button steering in
// 3-degree steps that hold between -1 and 1.

#include <gtest/gtest.h>

#include "online/car_controller_online.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace torvex {
namespace {

// The car the tests drive: a body with an engine sound, a camera, a steered front axle and a
// driven rear one. A test first settles ownership through OnStartClient(), then sets axes and runs
// frames, because the demands and wheel values it reads are the result of a frame and not of
// SetAxis().
class OnlineCar : public ::testing::Test {
protected:
    Runtime rt;
    // These three point into objects of the loaded scene, which rt holds. They are filled by the
    // scene builder, so they are null until SetUp() has loaded it.
    CarControllerOnline* car = nullptr;
    AudioSource* engine = nullptr;
    GameObject* camera = nullptr;

    void SetUp() override {
        // Input() is reached without rt, so an axis left set by another test could otherwise steer
        // this car in its first frame.
        Input().Reset();
        rt.scenes().Register("online", [this](Scene& s) {
            GameObject& body = s.CreateObject("OnlineCar");
            body.AddComponent<Rigidbody>().mass = 700;
            body.AddComponent<BoxCollider>().size = {1.9f, 0.4f, 4.0f};
            engine = &body.AddComponent<AudioSource>();
            // Off from the start, so that a test can tell whether OnStartClient() switched it on
            // or left it alone.
            engine->enabled = false;
            GameObject& com = s.CreateObject("CenterOfMass", &body.transform());
            com.transform().localPosition = {0, 0.3f, -0.15f};
            camera = &s.CreateObject("Camera", &body.transform());
            car = &body.AddComponent<CarControllerOnline>();
            car->maxMotorTorque = 400;
            car->maxSteeringAngle = 20;
            car->centerOfMass = &com.transform();
            car->camera = camera;
            // Axle 0 steers and has no motor, axle 1 the reverse. Front() and Rear() rely on this
            // order of insertion.
            for (int axle = 0; axle < 2; ++axle) {
                Axes a;
                a.leftWheel = &s.CreateObject("WheelL", &body.transform()).AddComponent<WheelCollider>();
                a.rightWheel = &s.CreateObject("WheelR", &body.transform()).AddComponent<WheelCollider>();
                a.leftWheelMesh = &s.CreateObject("MeshL", &body.transform());
                a.rightWheelMesh = &s.CreateObject("MeshR", &body.transform());
                a.steering = axle == 0;
                a.motor = axle == 1;
                car->axesInfo.push_back(a);
            }
        });
        rt.scenes().LoadSceneNow("online");
        rt.RunFrames(1);
    }
    void TearDown() override { Input().Reset(); }
    WheelCollider& Front(bool left) { return *(left ? car->axesInfo[0].leftWheel : car->axesInfo[0].rightWheel); }
    WheelCollider& Rear(bool left) { return *(left ? car->axesInfo[1].leftWheel : car->axesInfo[1].rightWheel); }
};

// Both axes are held at full for ten frames. An owned car would have reached its torque and
// steering limits by then, so the zeros show that the axes had no effect.
TEST_F(OnlineCar, ACarAnotherClientOwnsIgnoresInputSoundsAndKeepsItsCameraOff) {
    car->OnStartClient(false);
    Input().SetAxis(axes::kVertical, 1);
    Input().SetAxis(axes::kHorizontal, 1);
    rt.RunFrames(10);
    EXPECT_FALSE(car->localPlayer());
    EXPECT_EQ(car->motorDemand(), 0);
    EXPECT_EQ(car->steeringAngle(), 0);
    EXPECT_EQ(Rear(true).motorTorque, 0);
    EXPECT_EQ(Front(true).steerAngle, 0);
    EXPECT_TRUE(engine->enabled);
    EXPECT_FALSE(camera->activeSelf());
}

TEST_F(OnlineCar, TheOwnerDrivesWithItsCameraOnAndBrakeWinsAtSixHundredOnEveryWheel) {
    car->OnStartClient(true);
    EXPECT_TRUE(camera->activeSelf());
    EXPECT_FALSE(engine->enabled) << "the owner's engine is left as the scene set it";
    Input().SetAxis(axes::kVertical, 0.5f);
    rt.RunFrames(1);
    // Half throttle of maxMotorTorque: 0.5 * 400 = 200. Both rear wheels get the whole 200, it is
    // not shared between them.
    EXPECT_EQ(car->motorDemand(), 200);
    EXPECT_EQ(Rear(true).motorTorque, 200);
    EXPECT_EQ(Rear(false).motorTorque, 200);
    EXPECT_EQ(Front(true).motorTorque, 0) << "only driven axles get torque";
    EXPECT_EQ(Front(true).brakeTorque, 0);
    // At a standstill the pitch is 0.1; a body speed of 90 would give 90 * 7 / 180 + 0.1 = 3.6.
    EXPECT_NEAR(car->enginePitch(), car->bodySpeed() * 7 / 180 + 0.1f, 1e-6);

    Input().SetAxis(axes::kJump, -0.002f);  // any press past 0.001 either way
    rt.RunFrames(1);
    // The throttle axis is still at 0.5 here, so the zero comes from the brake and not from a
    // released throttle.
    EXPECT_EQ(car->motorDemand(), 0);
    EXPECT_EQ(car->brakeDemand(), 600);
    for (bool left : {true, false}) {
        EXPECT_EQ(Front(left).brakeTorque, 600);
        EXPECT_EQ(Rear(left).brakeTorque, 600);
        EXPECT_EQ(Rear(left).motorTorque, 0);
    }
    // Exactly 0.001 does not count as a press. The throttle was never let go, so the 200 comes
    // back without setting it again.
    Input().SetAxis(axes::kJump, 0.001f);
    rt.RunFrames(1);
    EXPECT_EQ(car->brakeDemand(), 0);
    EXPECT_EQ(Rear(true).motorTorque, 200);
}

TEST_F(OnlineCar, ButtonSteeringStepsThreeDegreesPastTheLimitByLessThanAStepAndBack) {
    car->OnStartClient(true);
    // The rows run in order on one car, and each starts from the angle the row before left. From
    // 21, two frames at 0 give 21 - 2 * 3 = 15; from 15, full left needs 12 of its 20 frames to
    // reach -21 and then stays; seven frames at 0 bring it back to 0.
    struct Step {
        float h;
        int frames;
        float angle;  // (degrees) after them
    } steps[] = {
        {1, 1, 3},
        {1, 6, 21},   // 18 < 20 takes one more step: past the limit by less than one
        {1, 5, 21},   // and no further
        {0.5f, 10, 21},  // between -1 and 1 and not 0: held where it is
        {0, 2, 15},
        {-1, 20, -21},
        {-0.999f, 3, -21},
        {0, 7, 0},
        {0, 3, 0},
    };
    for (const Step& s : steps) {
        Input().SetAxis(axes::kHorizontal, s.h);
        rt.RunFrames(s.frames);
        EXPECT_FLOAT_EQ(car->steeringAngle(), s.angle) << "H " << s.h;
        EXPECT_FLOAT_EQ(Front(true).steerAngle, s.angle);
        EXPECT_FLOAT_EQ(Front(false).steerAngle, s.angle);
    }
    // The last row left the angle at 0, so one step makes it 3, and the reversed axle's wheel gets
    // -3. The flag takes effect although it is set long after the car was built.
    car->axesInfo[0].reverseTurn = true;
    Input().SetAxis(axes::kHorizontal, 1);
    rt.RunFrames(1);
    EXPECT_FLOAT_EQ(Front(true).steerAngle, -3);
}

}  // namespace
}  // namespace torvex
