// The chase views: bolted to the car at rest, swinging round after it in a turn, back in place
// at once when the car is put somewhere else.

#include <gtest/gtest.h>

#include <cmath>

#include "vehicles/chase_rig.h"
#include "platform/engine/runtime.h"

namespace torvex {
namespace {

// A car with a camera rig as its child, loaded and ready to run. The three pointers refer to
// objects of the loaded scene, and the builder captures `this`, so the struct stays where it was
// constructed.
struct ChaseScene {
    Runtime rt;
    Transform* car = nullptr;
    Transform* rig = nullptr;
    ChaseRig* chase = nullptr;

    ChaseScene() {
        rt.scenes().Register("chase", [this](Scene& s) {
            auto& c = s.CreateObject("Car");
            c.transform().localPosition = {10, 0, 5};
            c.transform().localRotation = Quaternion::Euler(0, 30, 0);
            auto& r = s.CreateObject("Camera1", &c.transform());
            r.transform().localPosition = {0, 2.5f, -7};
            r.transform().localRotation = Quaternion::Euler(12, 0, 0);
            car = &c.transform();
            rig = &r.transform();
            chase = &r.AddComponent<ChaseRig>();
            chase->Attach();
        });
        rt.scenes().LoadSceneNow("chase");
    }
};

// Degrees about the vertical axis, with 0 along +z and 90 along +x, hence x as the first argument
// of atan2.
float Heading(const Transform& t) {
    const Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
}

TEST(ChaseRigTest, AtRestTheViewIsTheRigTheSceneBuilt) {
    ChaseScene s;
    const Vector3 expected = s.car->TransformPoint({0, 2.5f, -7});
    const Quaternion turn = s.car->rotation() * Quaternion::Euler(12, 0, 0);
    s.rt.RunFrames(5);
    EXPECT_LT(Distance(s.rig->position(), expected), 1e-3f);
    // Both vectors have unit length, so a dot product within 1e-5 of 1 means the directions are
    // about a quarter of a degree apart at most.
    EXPECT_NEAR(Dot(s.rig->forward(), turn * Vector3::forward()), 1.0f, 1e-5f);
}

TEST(ChaseRigTest, ATurnIsFollowedWithALagAndTheShortWayRound) {
    struct Case {
        const char* name;
        float from, to;  // (degrees) the car's heading before and after
    };
    for (const Case& c : {Case{"right", 30, 120}, Case{"left across north", 10, -80}, Case{"across south", 170, -100}}) {
        SCOPED_TRACE(c.name);
        ChaseScene s;
        s.car->localRotation = Quaternion::Euler(0, c.from, 0);
        s.rt.RunFrames(2);
        s.car->localRotation = Quaternion::Euler(0, c.to, 0);
        s.rt.RunFrames(3);  // 0.05 s
        // remainder brings a difference into -180..180, the short way round: from 170 to -100 is
        // -270, which becomes +90. `wanted` is therefore 90 degrees one way or the other in every
        // case.
        float turned = std::remainder(s.chase->heading() - c.from, 360.0f);
        float wanted = std::remainder(c.to - c.from, 360.0f);
        EXPECT_GT(turned * wanted, 0) << "turns the same way as the car";
        // Half of 90 is 45 degrees: after three frames the view must have covered less than that.
        EXPECT_LT(std::abs(turned), std::abs(wanted) * 0.5f) << "but not all at once";
        s.rt.RunFrames(60);  // a second
        EXPECT_NEAR(std::remainder(Heading(*s.rig) - c.to, 360.0f), 0.0f, 0.5f);
        // Whatever the heading, the view keeps its height and distance behind the car.
        const Vector3 behind = s.rig->position() - s.car->position();
        EXPECT_NEAR(behind.y, 2.5f, 1e-3f);
        EXPECT_NEAR(std::hypot(behind.x, behind.z), 7.0f, 1e-3f);
    }
}

TEST(ChaseRigTest, ACarPutElsewhereTakesItsViewAlongAtOnce) {
    ChaseScene s;
    s.rt.RunFrames(2);
    // The heading also jumps by half a circle, from 30 to -150, so a view that swung round with
    // its usual lag would still be on the wrong side of the car after this single frame.
    s.car->localPosition = {300, 0, -200};
    s.car->localRotation = Quaternion::Euler(0, -150, 0);
    s.rt.RunFrames(1);
    EXPECT_LT(Distance(s.rig->position(), s.car->TransformPoint({0, 2.5f, -7})), 1e-3f);
}

}  // namespace
}  // namespace torvex
