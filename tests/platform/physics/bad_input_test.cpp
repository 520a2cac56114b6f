// NaN, infinite and absurd numbers into every way game code reaches the physics: each is
// refused (no effect at all) or clamped (the effect of the nearest value in range), and a long
// run of random inputs with bad values mixed in never leaves a body or a wheel at NaN.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "physics_context.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace torvex {
namespace {

using testing::PhysicsContext;
using testing::TestCar;

// NaN compares unequal to everything, itself included, so the tests look for the earlier good
// value or use isfinite rather than compare with it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kStep = 1.0f / 60.0f;  // (s) the game's physics step

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const Vector3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const Quaternion& q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }

/// Every wheel of the test car, and the loose box beside it.
struct Parts {
    // Needs a scene that holds an object named "Wall", as the fixture scene does. The scene owns
    // the objects, so a Parts must not be used after its context is gone.
    explicit Parts(PhysicsContext& ctx) : car(ctx.car()), wall(ctx.scene().Find("Wall")) {}
    TestCar car;
    GameObject* wall;
};

// ---------------------------------------------------------------- fields

/// One float field: how to reach it, a value it takes as given, and an absurd finite one with
/// what it becomes.
struct FieldCase {
    const char* name;
    // Assigns through the field itself, so the field's own check decides what is kept; get then
    // reads back the result.
    std::function<void(Parts&, float)> set;
    std::function<float(Parts&)> get;
    // The value a refused assignment must leave in place.
    float good;
    // Finite on purpose: infinities are refused, whereas finite values out of range are clamped.
    float absurd;
    float clampedTo;
};

// Builds a case for a field that sits directly on the wheel, using a pointer to member. It reaches
// only the front left wheel; fields nested in the suspension or friction structs need their own
// lambdas, because one member pointer cannot reach into them.
template <class Member>
FieldCase Wheel(const char* name, Member member, float good, float absurd, float clampedTo) {
    return {name, [member](Parts& p, float v) { p.car.fl->*member = v; },
            [member](Parts& p) { return static_cast<float>(p.car.fl->*member); }, good, absurd, clampedTo};
}

// A field with limits worth testing at both ends appears twice: mass goes from -5 to 0.001 and
// from 1e30 to 1e9, radius from -0.3 to 0.01 and from 1e20 to 10. The setters take their Parts as
// an argument, so the list is tied to no particular scene.
std::vector<FieldCase> FieldCases() {
    return {
        {"Rigidbody.mass", [](Parts& p, float v) { p.car.body->mass = v; }, [](Parts& p) { return p.car.body->mass.value(); },
         700, -5, 0.001f},  // a negative mass would make Bullet push the wrong way
        {"Rigidbody.mass huge", [](Parts& p, float v) { p.car.body->mass = v; },
         [](Parts& p) { return p.car.body->mass.value(); }, 700, 1e30f, 1e9f},
        {"Rigidbody.drag", [](Parts& p, float v) { p.car.body->drag = v; }, [](Parts& p) { return p.car.body->drag.value(); },
         0.5f, -3, 0},  // negative drag grows the speed every step
        {"Rigidbody.angularDrag", [](Parts& p, float v) { p.car.body->angularDrag = v; },
         [](Parts& p) { return p.car.body->angularDrag.value(); }, 0.5f, -3, 0},
        Wheel("WheelCollider.radius", &WheelCollider::radius, 0.3f, -0.3f, 0.01f),  // inertia from r²
        Wheel("WheelCollider.radius huge", &WheelCollider::radius, 0.3f, 1e20f, 10),
        Wheel("WheelCollider.mass", &WheelCollider::mass, 15, 0, 0.01f),  // the spin divides by it
        Wheel("WheelCollider.suspensionDistance", &WheelCollider::suspensionDistance, 0.2f, -1, 0),
        Wheel("WheelCollider.rollingResistance", &WheelCollider::rollingResistance, 0.02f, -1, 0),
        Wheel("WheelCollider.motorTorque", &WheelCollider::motorTorque, 250, -1e35f, -1e6f),
        Wheel("WheelCollider.brakeTorque", &WheelCollider::brakeTorque, 600, -600, 0),  // a brake never drives
        Wheel("WheelCollider.steerAngle", &WheelCollider::steerAngle, -20, 1e9f, 360),
        {"WheelSuspension.spring", [](Parts& p, float v) { p.car.fl->suspensionSpring.spring = v; },
         [](Parts& p) { return p.car.fl->suspensionSpring.spring.value(); }, 60000, -1, 0},
        {"WheelSuspension.damper", [](Parts& p, float v) { p.car.fl->suspensionSpring.damper = v; },
         [](Parts& p) { return p.car.fl->suspensionSpring.damper.value(); }, 3000, -1, 0},
        {"WheelSuspension.targetPosition", [](Parts& p, float v) { p.car.fl->suspensionSpring.targetPosition = v; },
         [](Parts& p) { return p.car.fl->suspensionSpring.targetPosition.value(); }, 0.3f, 2, 1},
        {"WheelFrictionCurve.extremumSlip", [](Parts& p, float v) { p.car.fl->forwardFriction.extremumSlip = v; },
         [](Parts& p) { return p.car.fl->forwardFriction.extremumSlip.value(); }, 0.2f, 0, 1e-4f},  // divides by it
        {"WheelFrictionCurve.asymptoteValue", [](Parts& p, float v) { p.car.fl->sidewaysFriction.asymptoteValue = v; },
         [](Parts& p) { return p.car.fl->sidewaysFriction.asymptoteValue.value(); }, 1.0f, -2, 0},
        {"WheelFrictionCurve.stiffness", [](Parts& p, float v) { p.car.fl->sidewaysFriction.stiffness = v; },
         [](Parts& p) { return p.car.fl->sidewaysFriction.stiffness.value(); }, 0.8f, 1e12f, 100},
    };
}

TEST(BadInputTest, EveryFieldKeepsItsValueAgainstNaNAndInfinityAndClampsAbsurdOnes) {
    PhysicsContext ctx(kStep);
    Parts parts(ctx);
    for (const FieldCase& c : FieldCases()) {
        SCOPED_TRACE(c.name);
        // The good value goes in first, so that each refusal has a known value to fall back on and
        // a reset to some default would be noticed.
        c.set(parts, c.good);
        EXPECT_EQ(c.get(parts), c.good) << "a sound value is taken as given";
        for (float bad : {kNaN, kInf, -kInf}) {
            c.set(parts, bad);
            EXPECT_EQ(c.get(parts), c.good) << "refused: " << bad;
        }
        // Comes last because a clamp replaces the stored value, which the refusals above still
        // need.
        c.set(parts, c.absurd);
        // Compared exactly: the field must hold the limit itself, for instance 360 for a steer
        // angle of 1e9.
        EXPECT_EQ(c.get(parts), c.clampedTo);
    }
}

TEST(BadInputTest, VectorFieldsRefuseAValueWithAnyBadComponent) {
    PhysicsContext ctx(kStep);
    Parts parts(ctx);
    BoxCollider* box = parts.wall->GetComponent<BoxCollider>();
    const Vector3 good{0.1f, 0.2f, 0.3f};
    // The bad component sits in x, then y, then z. The others are 0, which differs from the good
    // vector, so a field that took over just the sound components would fail.
    for (Vector3 bad : {Vector3{kNaN, 0, 0}, Vector3{0, kInf, 0}, Vector3{0, 0, -kInf}}) {
        // Set again for every bad vector, so one case cannot hide the result of the one before.
        box->center = good;
        box->size = good;
        parts.car.fl->center = good;
        box->center = bad;
        box->size = bad;
        parts.car.fl->center = bad;
        EXPECT_EQ(box->center.value(), good);
        EXPECT_EQ(box->size.value(), good);
        EXPECT_EQ(parts.car.fl->center.value(), good);
    }
    // Clamping works on each component alone and keeps its sign: 1e30 becomes 1e6, -1e30 becomes
    // -1e6 and 2 stays. A refusal, by contrast, drops the whole vector.
    box->size = Vector3{1e30f, -1e30f, 2};
    EXPECT_EQ(box->size.value(), (Vector3{1e6f, -1e6f, 2}));
}

TEST(BadInputTest, TheFirstRefusalOfAFieldIsLoggedOnceWithItsName) {
    PhysicsContext ctx(kStep);
    Parts parts(ctx);
    LogCapture log;
    // Three refusals give two lines: the infinity that follows is the second refusal of
    // motorTorque and stays silent, while brakeTorque is another field and gets a line of its own.
    parts.car.rl->motorTorque = kNaN;
    parts.car.rl->motorTorque = kInf;
    parts.car.rl->brakeTorque = kNaN;
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("WheelCollider.motorTorque refused nan"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[1].find("WheelCollider.brakeTorque refused nan"), std::string::npos) << log.lines()[1];
}

// ---------------------------------------------------------------- calls, seen in the simulation

/// Something done to a running scene between two frames.
using Action = std::function<void(PhysicsContext&, Parts&)>;

/// A bad input and the input it must be equivalent to: nothing for a refusal, the value in
/// range for a clamp. Both scenes then run on and must agree to the last bit.
struct CallCase {
    const char* name;
    Action bad;
    Action same;
};

// The counterpart of a refused call: the second scene is left alone, so any effect of the bad
// input shows as a difference.
void Nothing(PhysicsContext&, Parts&) {}

// The cases hold only their own values and get the scene as an argument, so the bad action can run
// in one context and its equivalent in another. Each clamp case states its limit through the
// second action, for example 1e5 for a velocity of 1e30.
std::vector<CallCase> CallCases() {
    // The four makers capture their argument by value because the returned action runs long after
    // the maker has returned.
    auto velocity = [](Vector3 v) { return [v](PhysicsContext&, Parts& p) { p.car.body->SetVelocity(v); }; };
    auto force = [](Vector3 f) { return [f](PhysicsContext&, Parts& p) { p.car.body->AddForce(f); }; };
    auto gravity = [](Vector3 g) { return [g](PhysicsContext& c, Parts&) { c.world().SetGravity(g); }; };
    // An extra step between two frames. A zero, negative or non-finite length must do nothing,
    // while 1e9 seconds must act as a single step of 0.1.
    auto step = [](float dt) { return [dt](PhysicsContext& c, Parts&) { c.world().FixedStep(dt); }; };
    // The pose cases near the end write to a transform, not to the physics. Such a write is judged
    // when the next step picks it up, so the refusal happens during the steps after the action.
    return {
        {"SetVelocity NaN", velocity({kNaN, 0, 0}), Nothing},
        {"SetVelocity infinite", velocity({0, 0, -kInf}), Nothing},
        {"SetVelocity absurd", velocity({1e30f, 0, 0}), velocity({1e5f, 0, 0})},
        {"SetAngularVelocity infinite", [](PhysicsContext&, Parts& p) { p.car.body->SetAngularVelocity({0, kInf, 0}); },
         Nothing},
        {"SetCenterOfMass NaN", [](PhysicsContext&, Parts& p) { p.car.body->SetCenterOfMass({kNaN, 0, 0}); }, Nothing},
        {"SetCenterOfMass absurd", [](PhysicsContext&, Parts& p) { p.car.body->SetCenterOfMass({0, -1e20f, 0}); },
         [](PhysicsContext&, Parts& p) { p.car.body->SetCenterOfMass({0, -1e3f, 0}); }},
        {"AddForce NaN", force({0, kNaN, 0}), Nothing},
        {"AddForce absurd", force({0, 0, -3e38f}), force({0, 0, -1e9f})},
        {"AddForceAtPosition at NaN",
         [](PhysicsContext&, Parts& p) { p.car.body->AddForceAtPosition({0, 1e4f, 0}, {kNaN, 0, 0}); }, Nothing},
        {"AddForceAtPosition of infinity",
         [](PhysicsContext&, Parts& p) { p.car.body->AddForceAtPosition({-kInf, 0, 0}, {1, 1, 1}); }, Nothing},
        {"AddTorque NaN", [](PhysicsContext&, Parts& p) { p.car.body->AddTorque({kNaN, kNaN, kNaN}); }, Nothing},
        {"SetGravity NaN", gravity({0, kNaN, 0}), Nothing},
        {"SetGravity absurd", gravity({0, -1e9f, 0}), gravity({0, -1e3f, 0})},
        {"FixedStep NaN", step(kNaN), Nothing},
        {"FixedStep infinite", step(kInf), Nothing},
        {"FixedStep backward", step(-kStep), Nothing},
        {"FixedStep zero", step(0), Nothing},
        {"FixedStep absurd", step(1e9f), step(0.1f)},
        {"motor torque NaN after a good one",
         [](PhysicsContext&, Parts& p) {
             // The good torque differs from the 150 the car is already driven with, so the case
             // tells keeping the latest good value from going back to an older one or to 0.
             p.car.rl->motorTorque = 300;
             p.car.rl->motorTorque = kNaN;
         },
         [](PhysicsContext&, Parts& p) { p.car.rl->motorTorque = 300; }},
        {"mass NaN", [](PhysicsContext&, Parts& p) { p.car.body->mass = kNaN; }, Nothing},
        {"car moved to NaN", [](PhysicsContext&, Parts& p) { p.car.object->transform().localPosition = {kNaN, 1, 0}; },
         Nothing},
        {"car turned by infinity",
         [](PhysicsContext&, Parts& p) { p.car.object->transform().localRotation = {0, kInf, 0, 1}; }, Nothing},
        {"car turned by a rotation of no length",
         [](PhysicsContext&, Parts& p) { p.car.object->transform().localRotation = {0, 0, 0, 0}; }, Nothing},
        {"wheel moved to NaN",
         [](PhysicsContext&, Parts& p) { p.car.rr->transform().localPosition = {0.8f, kNaN, -1.5f}; }, Nothing},
        {"wheel turned by NaN",
         [](PhysicsContext&, Parts& p) { p.car.fl->transform().localRotation = {kNaN, 0, 0, 1}; }, Nothing},
        {"static wall moved to NaN", [](PhysicsContext&, Parts& p) { p.wall->transform().localPosition = {kNaN, 0, 0}; },
         Nothing},
    };
}

struct Snapshot {
    Vector3 position, velocity, angularVelocity;
    Quaternion rotation;
    std::vector<float> wheelRpm;
    std::vector<Vector3> wheelPositions;
    // Compares every member exactly, with no tolerance. A NaN on either side makes the result
    // false, even if both scenes hold it.
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(Parts& p) {
    // The order follows the declaration of the members: position, velocity, angular velocity,
    // rotation. The two lists start empty and are filled below.
    Snapshot s{p.car.position(), p.car.body->velocity(), p.car.body->angularVelocity(),
               p.car.object->transform().rotation(), {}, {}};
    for (WheelCollider* w : p.car.wheels()) {
        Vector3 at;
        Quaternion turn;
        // Fills both arguments. Only the position is kept for the comparison; the wheel's turning
        // is covered by its rpm.
        w->GetWorldPose(at, turn);
        s.wheelRpm.push_back(w->rpm());
        s.wheelPositions.push_back(at);
    }
    return s;
}

TEST(BadInputTest, ARefusedCallChangesNothingAndAClampedOneActsAsTheValueInRange) {
    for (const CallCase& c : CallCases()) {
        SCOPED_TRACE(c.name);
        // Two separate worlds built the same way. The exact comparison needs them to move
        // identically when given identical inputs, so nothing that differs between runs may enter
        // the simulation.
        PhysicsContext bad(kStep), same(kStep);
        Parts badParts(bad), sameParts(same);
        // Rolling, so that a change to any input shows in the motion.
        for (Parts* p : {&badParts, &sameParts}) p->car.Drive(150, 0, 5);
        // Half a second at 60 steps a second gets the car moving before the input under test
        // arrives.
        bad.Step(30);
        same.Step(30);
        c.bad(bad, badParts);
        c.same(same, sameParts);
        // A full second more gives a small difference in force, mass or pose time to reach the
        // car's motion or its wheels.
        bad.Step(60);
        same.Step(60);
        const Snapshot a = Take(badParts), b = Take(sameParts);
        // Checked apart from the equality, so that a bad number is told from two sound scenes that
        // drifted apart.
        EXPECT_TRUE(Finite(a.position) && Finite(a.velocity) && Finite(a.rotation));
        EXPECT_TRUE(a == b) << "car at " << a.position.x << ", " << a.position.y << ", " << a.position.z << " against "
                            << b.position.x << ", " << b.position.y << ", " << b.position.z;
        // The motion alone might not show an extra step. The count does: a refused FixedStep must
        // not be counted, and a clamped one counts once.
        EXPECT_EQ(bad.world().stepCount(), same.world().stepCount());
    }
}

TEST(BadInputTest, AMovedPoseThatIsRefusedIsPutBackOnTheTransform) {
    PhysicsContext ctx(kStep);
    Parts p(ctx);
    // The scene runs first, so there is a pose in use by the physics that a refusal can go back
    // to.
    ctx.Step(10);
    const Vector3 car = p.car.position();
    const Vector3 wheel = p.car.rr->transform().localPosition;
    // Starts after the first steps, so it holds only what the two bad poses cause.
    LogCapture log;
    // The transform takes the value without complaint; the next step finds it, refuses it and
    // writes the earlier pose back.
    p.car.object->transform().localPosition = {kNaN, 0, 0};
    p.car.rr->transform().localPosition = {0, kInf, 0};
    ctx.Step(1);
    EXPECT_TRUE(Finite(p.car.position()));
    // The body is simulated for one step after being put back, so its position may differ a little
    // from the saved one.
    EXPECT_LT(Distance(p.car.position(), car), 0.1f) << "back where the body was, then one step on";
    // This one is exact, since the step leaves a wheel's local position as it was set.
    EXPECT_EQ(p.car.rr->transform().localPosition, wheel);
    EXPECT_TRUE(log.Contains("Rigidbody pose on 'TestCar' refused"));
    EXPECT_TRUE(log.Contains("WheelCollider pose on 'WheelRR' refused"));
}

TEST(BadInputTest, RaycastsWithBadInputsHitNothingAndOddButSoundOnesStillHit) {
    PhysicsContext ctx(kStep);
    ctx.Step(1);
    Scene& s = ctx.scene();
    struct Ray {
        const char* name;
        Vector3 origin, direction;
        float maxDistance;
        bool hits;
    };
    // Every ray that should hit starts at height 10 above the ground and points down. Changing one
    // input at a time from the first row shows which input caused a miss.
    const Ray rays[] = {
        {"straight down", {5, 10, 5}, {0, -1, 0}, 100, true},
        {"origin NaN", {kNaN, 10, 5}, {0, -1, 0}, 100, false},
        {"origin infinite", {5, -kInf, 5}, {0, -1, 0}, 100, false},
        {"direction NaN", {5, 10, 5}, {0, kNaN, 0}, 100, false},
        {"direction infinite", {5, 10, 5}, {0, -kInf, 0}, 100, false},
        {"distance NaN", {5, 10, 5}, {0, -1, 0}, kNaN, false},
        {"distance minus infinity", {5, 10, 5}, {0, -1, 0}, -kInf, false},
        {"distance infinite", {5, 10, 5}, {0, -1, 0}, kInf, true},
        {"direction of 1e30", {5, 10, 5}, {0, -1e30f, 0}, 100, true},      // its square overflows a float
        {"direction of 1e-30", {5, 10, 5}, {0, -1e-30f, 0}, 100, true},    // its square underflows
        {"origin far away", {3e38f, 10, 5}, {0, -1, 0}, 100, false},
    };
    for (const Ray& r : rays) {
        SCOPED_TRACE(r.name);
        RaycastHit h;
        // A distance of plus infinity means no limit and is accepted, while NaN and minus infinity
        // give no usable range and must miss.
        EXPECT_EQ(Physics::Raycast(s, r.origin, r.direction, h, r.maxDistance), r.hits);
        if (r.hits) {
            // Holds for directions of length 1e30 and 1e-30 too, so the distance is in metres
            // along the ray and not in multiples of the direction's length.
            EXPECT_NEAR(h.distance, 10, 0.01f);
        }
    }
}

TEST(BadInputTest, AMeshDropsTrianglesOnVerticesThatAreNotFinite) {
    // This function builds the whole scene in place of the usual fixture, so no other ground can
    // catch the rays.
    PhysicsContext ctx(kStep, [](Scene& s) {
        // Index 4 is the vertex with the NaN height. The triangle 0, 1, 2 does not use it, and 0,
        // 4, 3 does.
        GameObject& g = s.CreateObject("Floor");
        // Two triangles of a 20 m square; the second one uses a NaN vertex.
        g.AddComponent<MeshCollider>().SetMesh({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}, {0, kNaN, 0}},
                                               {0, 1, 2, 0, 4, 3});
    });
    ctx.Step(1);
    RaycastHit hit;
    // The first triangle covers the half of the square where z is at least x, and (-5, 5) lies in
    // it. From height 5 a reach of 10 is enough to get there.
    EXPECT_TRUE(Physics::Raycast(ctx.scene(), {-5, 5, 5}, {0, -1, 0}, hit, 10)) << "the good triangle stays";
    // The point (5, -5) is in the other half, out of reach of the first triangle.
    EXPECT_FALSE(Physics::Raycast(ctx.scene(), {5, 5, -5}, {0, -1, 0}, hit, 10)) << "the bad one is gone";
}

// ---------------------------------------------------------------- a long run of random input

/// A value a careless caller might send: mostly sound, sometimes NaN, ±infinity, or absurd.
float Wild(Random& r, float sound) {
    // The upper bound is exclusive, so r gives 0 to 7: five of the eight values lead to a bad or
    // huge number, and 5, 6 and 7 fall through to one within the sound range.
    switch (r.Range(0, 8)) {
        case 0: return kNaN;
        case 1: return kInf;
        case 2: return -kInf;
        // Scales a factor between -1 and 1 by the largest float, which stays finite. A range from
        // -max to max would span more than a float can hold.
        case 3: return r.Range(-1.0f, 1.0f) * std::numeric_limits<float>::max();
        case 4: return r.Range(-1e12f, 1e12f);
        default: return r.Range(-sound, sound);
    }
}
// Braces evaluate their parts from left to right, so x, y and z draw from the random source in a
// fixed order. With three draws, about 95 % of the vectors have at least one component from the
// bad cases.
Vector3 Wild3(Random& r, float sound) { return {Wild(r, sound), Wild(r, sound), Wild(r, sound)}; }

/// Every setter, fed by the random source.
std::vector<std::function<void(Random&, PhysicsContext&, Parts&, WheelCollider&, Rigidbody&)>> Setters() {
    using R = Random;
    using C = PhysicsContext;
    using P = Parts;
    using W = WheelCollider;
    using B = Rigidbody;
    // The position in this list is the number printed when the long run fails. Inserting or moving
    // an entry changes those numbers and also what a given seed does, so an earlier failure would
    // no longer replay.
    return {
        [](R& r, C&, P&, W& w, B&) { w.motorTorque = Wild(r, 2000); },
        [](R& r, C&, P&, W& w, B&) { w.brakeTorque = Wild(r, 2000); },
        [](R& r, C&, P&, W& w, B&) { w.steerAngle = Wild(r, 45); },
        [](R& r, C&, P&, W& w, B&) { w.radius = Wild(r, 0.5f); },
        [](R& r, C&, P&, W& w, B&) { w.mass = Wild(r, 30); },
        [](R& r, C&, P&, W& w, B&) { w.center = Wild3(r, 0.2f); },
        [](R& r, C&, P&, W& w, B&) { w.suspensionDistance = Wild(r, 0.3f); },
        [](R& r, C&, P&, W& w, B&) { w.rollingResistance = Wild(r, 0.05f); },
        [](R& r, C&, P&, W& w, B&) { w.suspensionSpring.spring = Wild(r, 150000); },
        [](R& r, C&, P&, W& w, B&) { w.suspensionSpring.damper = Wild(r, 8000); },
        [](R& r, C&, P&, W& w, B&) { w.suspensionSpring.targetPosition = Wild(r, 1); },
        [](R& r, C&, P&, W& w, B&) { w.forwardFriction.extremumSlip = Wild(r, 0.5f); },
        [](R& r, C&, P&, W& w, B&) { w.forwardFriction.extremumValue = Wild(r, 2); },
        [](R& r, C&, P&, W& w, B&) { w.forwardFriction.asymptoteSlip = Wild(r, 1); },
        [](R& r, C&, P&, W& w, B&) { w.sidewaysFriction.asymptoteValue = Wild(r, 2); },
        [](R& r, C&, P&, W& w, B&) { w.sidewaysFriction.stiffness = Wild(r, 2); },
        [](R& r, C&, P&, W& w, B&) { w.transform().localPosition = Wild3(r, 2); },
        [](R& r, C&, P&, W& w, B&) { w.transform().localRotation = {Wild(r, 1), Wild(r, 1), Wild(r, 1), Wild(r, 1)}; },
        [](R& r, C&, P&, W&, B& b) { b.mass = Wild(r, 1500); },
        [](R& r, C&, P&, W&, B& b) { b.drag = Wild(r, 2); },
        [](R& r, C&, P&, W&, B& b) { b.angularDrag = Wild(r, 2); },
        [](R& r, C&, P&, W&, B& b) { b.SetCenterOfMass(Wild3(r, 1)); },
        [](R& r, C&, P&, W&, B& b) { b.SetVelocity(Wild3(r, 40)); },
        [](R& r, C&, P&, W&, B& b) { b.SetAngularVelocity(Wild3(r, 5)); },
        [](R& r, C&, P&, W&, B& b) { b.AddForce(Wild3(r, 20000)); },
        [](R& r, C&, P&, W&, B& b) { b.AddForceAtPosition(Wild3(r, 20000), b.transform().position() + Wild3(r, 3)); },
        [](R& r, C&, P&, W&, B& b) { b.AddTorque(Wild3(r, 20000)); },
        [](R& r, C&, P&, W&, B& b) { b.transform().localPosition = Wild3(r, 50); },
        [](R& r, C&, P&, W&, B& b) { b.transform().localRotation = {Wild(r, 1), Wild(r, 1), Wild(r, 1), Wild(r, 1)}; },
        [](R& r, C&, P& p, W&, B&) { p.wall->GetComponent<BoxCollider>()->size = Wild3(r, 5); },
        [](R& r, C&, P& p, W&, B&) { p.wall->transform().localPosition = Wild3(r, 50); },
        [](R& r, C& c, P&, W&, B&) { c.world().SetGravity(Wild3(r, 12)); },
        [](R& r, C& c, P&, W&, B&) { c.world().FixedStep(Wild(r, 0.05f)); },
        [](R& r, C& c, P&, W&, B&) {
            // The result is not looked at: the ray is here to show that odd arguments do not
            // disturb the world being stepped.
            RaycastHit hit;
            Physics::Raycast(c.scene(), Wild3(r, 100), Wild3(r, 1), hit, Wild(r, 200));
        },
    };
}

/// The fixture (ground, wall, gate, car) with two loose crates to collide with.
void CratesAndCar(Scene& s) {
    // Comes first because it makes the car and the wall that Parts looks up.
    BuildFixtureScene(s);
    for (int i = 0; i < 2; ++i) {
        GameObject& crate = s.CreateObject("Crate" + std::to_string(i));
        // The crates stand at x = 3 and x = 5, both 8 m along z. Their names, Crate0 and Crate1,
        // are what the long run searches for.
        crate.transform().localPosition = {3.0f + 2.0f * static_cast<float>(i), 1.0f, 8.0f};
        crate.AddComponent<Rigidbody>().mass = 80;
        crate.AddComponent<BoxCollider>();
    }
}

/// (steps) 10⁵ unless TORVEX_PHYSICS_SOAK_STEPS asks for a longer run (scripts/physics_soak.sh).
long SoakSteps() {
    const char* text = std::getenv("TORVEX_PHYSICS_SOAK_STEPS");
    // Text that is not a number is read as 0 and lifted to 1, as is a negative count, so at least
    // one step runs.
    return text ? std::max(1L, std::strtol(text, nullptr, 10)) : 100000L;
}

/// The random source's seed: fixed, unless TORVEX_PHYSICS_SOAK_SEED gives another.
uint64_t SoakSeed() {
    const char* text = std::getenv("TORVEX_PHYSICS_SOAK_SEED");
    // Text that is not a number gives seed 0, not the default.
    return text ? std::strtoull(text, nullptr, 10) : 20261225u;
}

TEST(BadInputTest, ALongRunOfRandomInputWithBadValuesNeverLeavesABodyOrWheelAtNaN) {
    PhysicsContext ctx(kStep, CratesAndCar);
    Parts parts(ctx);
    // The car is at index 0 and the crates follow at 1 and 2. The random pick below uses the
    // bounds 0 and 3, so a body added here must raise the upper one.
    std::vector<Rigidbody*> bodies{parts.car.body};
    for (const char* name : {"Crate0", "Crate1"}) bodies.push_back(ctx.scene().Find(name)->GetComponent<Rigidbody>());
    const auto setters = Setters();
    Random r(SoakSeed());
    const long steps = SoakSteps();
    long bad = 0;
    std::string last = "none";  // the latest careless call, for the failure message
    for (long step = 0; step < steps; ++step) {
        // A driver's inputs each step; now and then a careless caller's.
        parts.car.Drive(r.Range(-400.0f, 800.0f), r.Value() < 0.2f ? r.Range(0.0f, 800.0f) : 0.0f, r.Range(-25.0f, 25.0f));
        // One step in twenty on average, about 5000 of the default 100000. Clamped settings such
        // as gravity or a wheel's radius stay until a later draw replaces them, so odd values pile
        // up and act together.
        if (r.Value() < 0.05f) {
            WheelCollider& w = *parts.car.wheels()[static_cast<size_t>(r.Range(0, 4))];
            Rigidbody& b = *bodies[static_cast<size_t>(r.Range(0, 3))];
            // Draws from 0 up to, but not including, the number of setters, so new entries join in
            // without a change here.
            const int which = r.Range(0, static_cast<int>(setters.size()));
            setters[static_cast<size_t>(which)](r, ctx, parts, w, b);
            // Remembered until the next bad call, since the damage may show only some steps later.
            // The names are those of the wheel and body that were offered; a setter for the wall
            // or the world uses neither.
            last = "setter " + std::to_string(which) + " on " + w.gameObject().name + " / " + b.gameObject().name +
                   " at step " + std::to_string(step);
            ++bad;
        }
        // Back into the middle now and then, so that the car keeps meeting the ground and the crates.
        if (step % 3000 == 0 || !(Distance(parts.car.position(), Vector3::zero()) < 500.0f))
            parts.car.object->transform().SetPositionAndRotation({0, 1, 0}, Quaternion::identity());
        // Runs after the inputs and after any reset of the car. The reset tests !(distance < 500)
        // because a comparison with NaN is false, so a distance that is not a number brings the
        // car back as well.
        ctx.Step(1);
        // Looks at every body after every step, so the run stops at the first step that goes
        // wrong, with the latest bad call still at hand.
        for (Rigidbody* b : bodies) {
            const Transform& t = b->transform();
            ASSERT_TRUE(Finite(t.position()) && Finite(t.rotation()) && Finite(b->velocity()) &&
                        Finite(b->angularVelocity()))
                << b->gameObject().name << " at step " << step << "; last bad input: " << last;
        }
        for (WheelCollider* w : parts.car.wheels()) {
            Vector3 at;
            Quaternion turn;
            w->GetWorldPose(at, turn);
            // The rpm is checked with the pose because the wheel's spin is a state of its own and
            // could go bad while the wheel stays in place.
            ASSERT_TRUE(Finite(at) && Finite(turn) && Finite(w->rpm()))
                << w->gameObject().name << " at step " << step << "; last bad input: " << last;
        }
    }
    // Guards against a run that passes because hardly anything bad was sent. About steps / 20
    // calls are expected and half of that is required: 2500 for the default length.
    EXPECT_GT(bad, steps / 40) << "bad values did go in";
}

}  // namespace
}  // namespace torvex
