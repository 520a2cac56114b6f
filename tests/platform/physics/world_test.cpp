// The physics world around the car: triggers, rays, time, teleports, switched-off objects and
// repeatable runs.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "physics_context.h"
#include "platform/physics/collider.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/physics/physics.h"

namespace torvex {
namespace {

using testing::FixtureWithCarAt;
using testing::PhysicsContext;
using testing::TestCar;

/// Writes "enter:<other object>" and "exit:<other object>" for each trigger callback, and the
/// object of the other collider's body.
class TriggerLog final : public Component {
public:
    std::vector<std::string> events;
    std::vector<std::string> bodies;
    void OnTriggerEnter(Collider& other) override { Note("enter:", other); }
    void OnTriggerExit(Collider& other) override { Note("exit:", other); }

private:
    void Note(const char* what, Collider& other) {
        events.push_back(what + other.gameObject().name);
        Rigidbody* rb = other.attachedRigidbody();
        bodies.push_back(rb ? rb->gameObject().name : "static");
    }
};

class FrameCounter final : public Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
};

/// Drives every car of the scene from the runtime's seeded random source, each physics step.
class RandomDriver final : public Component {
public:
    float steerBias = 0.0f;  // (degrees) added to every steer
    void FixedUpdate() override {
        TestCar car(gameObject());
        car.Drive(runtime().random().Range(-100.0f, 400.0f), runtime().random().Value() < 0.05f ? 300.0f : 0.0f,
                  runtime().random().Range(-15.0f, 15.0f) + steerBias);
    }
};

TEST(TriggerTest, CarThroughTheGateGivesOneEnterAndOneLeaveToBothSides) {
    struct Case {
        const char* name;
        bool extraCollider;  // a second box on a child of the car, in front: still one body, one overlap
        const char* gateSees;  // the car's collider that touched first
    };
    const Case cases[] = {{"one box", false, "TestCar"}, {"compound of two boxes", true, "Nose"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerLog* gateLog = nullptr;
        TriggerLog* carLog = nullptr;
        PhysicsContext ctx(1.0f / 120.0f, [&](Scene& s) {
            BuildFixtureScene(s);
            gateLog = &s.Find("Gate")->AddComponent<TriggerLog>();
            GameObject* car = s.Find("TestCar");
            carLog = &car->AddComponent<TriggerLog>();
            if (c.extraCollider) {
                GameObject& nose = s.CreateObject("Nose", &car->transform());
                nose.transform().localPosition = {0, 0.3f, 2.6f};
                nose.AddComponent<BoxCollider>().size = {0.6f, 0.3f, 0.8f};
            }
        });
        TestCar car = ctx.car();
        ctx.Simulate(1.0);
        car.Drive(300.0f);
        ctx.Simulate(7.0);
        ASSERT_GT(car.position().z, kFixtureGateZ + 5.0f) << "the car got through the gate";
        ctx.Simulate(2.0);  // many steps after leaving: nothing more
        const std::string seen = c.gateSees;
        EXPECT_EQ(gateLog->events, (std::vector<std::string>{"enter:" + seen, "exit:" + seen}));
        EXPECT_EQ(gateLog->bodies, (std::vector<std::string>{"TestCar", "TestCar"}));
        EXPECT_EQ(carLog->events, (std::vector<std::string>{"enter:Gate", "exit:Gate"}));
        EXPECT_EQ(carLog->bodies, (std::vector<std::string>{"static", "static"}));
    }
}

TEST(TriggerTest, ATeleportOutOfTheGateEndsTheOverlap) {
    TriggerLog* gateLog = nullptr;
    PhysicsContext ctx(1.0f / 120.0f, [&](Scene& s) {
        BuildFixtureScene(s);
        gateLog = &s.Find("Gate")->AddComponent<TriggerLog>();
        s.Find("TestCar")->transform().localPosition = {0, 0, kFixtureGateZ};
    });
    ctx.Simulate(0.5);
    EXPECT_EQ(gateLog->events, std::vector<std::string>{"enter:TestCar"});
    ctx.car().object->transform().SetPosition({0, 0, -20});
    ctx.Simulate(0.5);
    EXPECT_EQ(gateLog->events, (std::vector<std::string>{"enter:TestCar", "exit:TestCar"}));
}

TEST(TriggerTest, SwitchingTheGateOffEndsTheOverlapQuietlyAndOnAgainBeginsANewOne) {
    TriggerLog* gateLog = nullptr;
    TriggerLog* carLog = nullptr;
    PhysicsContext ctx(1.0f / 120.0f, [&](Scene& s) {
        BuildFixtureScene(s);
        gateLog = &s.Find("Gate")->AddComponent<TriggerLog>();
        GameObject* car = s.Find("TestCar");
        carLog = &car->AddComponent<TriggerLog>();
        car->transform().localPosition = {0, 0, kFixtureGateZ};
    });
    ctx.Simulate(0.5);
    ASSERT_EQ(gateLog->events, std::vector<std::string>{"enter:TestCar"});
    GameObject* gate = ctx.scene().FindIncludingInactive("Gate");
    gate->SetActive(false);
    ctx.Simulate(0.5);
    // Neither side hears a leave from a switched-off trigger.
    EXPECT_EQ(gateLog->events, std::vector<std::string>{"enter:TestCar"});
    EXPECT_EQ(carLog->events, std::vector<std::string>{"enter:Gate"});
    gate->SetActive(true);
    ctx.Simulate(0.5);
    EXPECT_EQ(gateLog->events, (std::vector<std::string>{"enter:TestCar", "enter:TestCar"}));
    EXPECT_EQ(carLog->events, (std::vector<std::string>{"enter:Gate", "enter:Gate"}));
}

TEST(RaycastTest, HitsWhatItShouldWithTagNormalAndDistance) {
    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 direction;
        QueryTriggers triggers;
        const char* object;  // expected object, or null for no hit
        const char* tag;
        Vector3 normal;
        float distance;
    };
    const Case cases[] = {
        {"through the gate to the wall", {20, 1, 40}, {-1, 0, 0}, QueryTriggers::Ignore, "Wall", "Wall", {1, 0, 0}, 60.0f},
        {"stops at the gate when asked", {20, 1, 40}, {-1, 0, 0}, QueryTriggers::Collide, "Gate", "Untagged", {1, 0, 0}, 14.0f},
        {"down onto the ground", {10, 5, 10}, {0, -2, 0}, QueryTriggers::Ignore, "Ground", "Terrain", {0, 1, 0}, 5.0f},
        {"onto the slope", {250, 10, 0}, {0, -1, 0}, QueryTriggers::Ignore, "Ground", "Terrain",
         Vector3(-kFixtureSlopeGrade, 1, 0).normalized(), 7.0f},
        {"from inside the car's box: not the car", {0, 0.3f, 0.5f}, {0, 0, 1}, QueryTriggers::Ignore, nullptr, "", {}, 0},
        {"at the car from outside", {0, 0.4f, -20}, {0, 0, 1}, QueryTriggers::Ignore, "TestCar", "Untagged", {0, 0, -1}, 17.75f},
        {"beyond its length", {20, 1, 40}, {-1, 0, 0}, QueryTriggers::Ignore, nullptr, "", {}, 0},
        {"into the sky", {0, 2, 0}, {0, 1, 0}, QueryTriggers::Ignore, nullptr, "", {}, 0},
    };
    PhysicsContext ctx;
    ctx.Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const float maxDistance = std::string(c.name) == "beyond its length" ? 50.0f : 1000.0f;
        // The sensor-style ray from inside the car runs only 3 m: nothing but the car is there.
        const float length = std::string(c.name).starts_with("from inside") ? 3.0f : maxDistance;
        const bool got = Physics::Raycast(ctx.scene(), c.origin, c.direction, hit, length, c.triggers);
        if (!c.object) {
            EXPECT_FALSE(got) << "hit " << (hit.collider ? hit.collider->gameObject().name : "");
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(hit.collider->gameObject().name, c.object);
        EXPECT_EQ(hit.transform, &hit.collider->transform());
        EXPECT_EQ(hit.tag, c.tag);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-3f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-3f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-3f);
        EXPECT_NEAR(hit.distance, c.distance, 0.02f);
        EXPECT_NEAR(Distance(hit.point, c.origin + c.direction.normalized() * hit.distance), 0.0f, 1e-3f);
    }
}

// A road mesh of absurd size (a circuit file's width of 1e20 m or 1e6 m) overflowed the ray
// grids' cell counts and aborted the game. Such a collider stays out of the world, named in one
// line, and the rest of the scene works on. (Corners that are not finite never get this far: the
// mesh setter drops their triangles, and box sizes are clamped where they are set.)
TEST(RaycastTest, AStaticColliderTheGridsCannotHoldIsLeftOutWithOneLine) {
    struct Case {
        const char* name;
        std::vector<Vector3> corners;  // one triangle
    } cases[] = {
        {"Wide1e20", {{0, 0, 0}, {1e20f, 0, 0}, {0, 0, 1e20f}}},
        {"Wide1e6", {{0, 0, 0}, {1e6f, 0, 0}, {0, 0, 1e6f}}},
    };
    LogCapture log;
    PhysicsContext ctx(1.0f / 120.0f, [&cases](Scene& s) {
        BuildFixtureScene(s);
        for (const Case& c : cases) {
            s.CreateObject(c.name).AddComponent<MeshCollider>().SetMesh(c.corners, {0, 1, 2});
        }
    });
    ctx.Step(3);
    for (const Case& c : cases) {
        int lines = 0;
        for (const std::string& line : log.lines())
            lines += line.find(std::string("\"") + c.name + "\" is left out") != std::string::npos;
        EXPECT_EQ(lines, 1) << c.name;
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ctx.scene(), {10, 5, 10}, {0, -1, 0}, hit, 10.0f));
    EXPECT_EQ(hit.collider->gameObject().name, "Ground");
    EXPECT_GT(ctx.car().position().y, -1.0f);  // still standing on the ground
}

TEST(RaycastTest, ComponentOverloadUsesTheRunningScene) {
    PhysicsContext ctx;
    ctx.Step();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(*ctx.car().body, {20, 1, 40}, {-1, 0, 0}, hit, 100.0f));
    EXPECT_EQ(hit.collider->gameObject().name, "Wall");
}

TEST(RaycastTest, ABodyMovedByPhysicsIsFoundWhereItIsNow) {
    PhysicsContext ctx;
    TestCar car = ctx.car();
    ctx.Simulate(1.0);
    car.Drive(300.0f);
    ctx.Simulate(3.0);
    const Vector3 p = car.position();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ctx.scene(), p + Vector3(10, 0.4f, 0), {-1, 0, 0}, hit, 20.0f));
    EXPECT_EQ(hit.collider->gameObject().name, "TestCar");
    EXPECT_EQ(hit.rigidbody, car.body);
    EXPECT_NEAR(hit.distance, 10.0f - 0.95f, 0.05f);
}

/// Nearest entry of a ray into an upright box (no rotation), or a negative number.
float EnterBox(const Vector3& o, const Vector3& d, const Vector3& centre, const Vector3& half, float length) {
    float enter = 0, exit = length;
    const float oo[3] = {o.x - centre.x, o.y - centre.y, o.z - centre.z}, dd[3] = {d.x, d.y, d.z};
    const float hh[3] = {half.x, half.y, half.z};
    bool inside = true;
    for (int i = 0; i < 3; ++i) inside = inside && std::abs(oo[i]) <= hh[i];
    if (inside) return -1;  // rays starting inside a box miss it
    for (int i = 0; i < 3; ++i) {
        if (std::abs(dd[i]) < 1e-9f) {
            if (std::abs(oo[i]) > hh[i]) return -1;
            continue;
        }
        float a = (-hh[i] - oo[i]) / dd[i], b = (hh[i] - oo[i]) / dd[i];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        exit = std::min(exit, b);
        if (enter > exit) return -1;
    }
    return enter;
}

TEST(RaycastTest, AFieldOfPostsGivesTheNearestPostForShortLongAndDiagonalRays) {
    // Posts scattered over some hundreds of metres (many ground cells), each under a parent
    // that is moved, and one large slab; rays of every length and heading are checked
    // against the nearest post worked out here.
    struct Post {
        Vector3 centre, half;
    };
    std::vector<Post> posts;
    Random random(7);
    for (int i = 0; i < 300; ++i)
        posts.push_back({{random.Range(-300.0f, 300.0f), random.Range(0.0f, 3.0f), random.Range(-200.0f, 200.0f)},
                         {random.Range(0.2f, 4.0f), random.Range(0.3f, 2.0f), random.Range(0.2f, 4.0f)}});
    const Vector3 slabCentre{0, -5, 0}, slabHalf{400, 1, 300};
    const Vector3 shift{3, 0, -2};  // where the posts' parent stands
    PhysicsContext ctx(1.0f / 60.0f, [&](Scene& s) {
        auto& parent = s.CreateObject("Posts");
        parent.transform().localPosition = shift;
        for (size_t i = 0; i < posts.size(); ++i) {
            auto& g = s.CreateObject("Post" + std::to_string(i), &parent.transform());
            g.transform().localPosition = posts[i].centre;
            g.AddComponent<BoxCollider>().size = posts[i].half * 2.0f;
        }
        auto& slab = s.CreateObject("Slab");
        slab.transform().localPosition = slabCentre;
        slab.AddComponent<BoxCollider>().size = slabHalf * 2.0f;
    });
    ctx.Step();

    auto expected = [&](const Vector3& o, const Vector3& d, float length, std::string& name) {
        float best = length;
        name.clear();
        for (size_t i = 0; i < posts.size(); ++i) {
            float t = EnterBox(o, d, posts[i].centre + shift, posts[i].half, length);
            if (t >= 0 && t < best) best = t, name = "Post" + std::to_string(i);
        }
        float t = EnterBox(o, d, slabCentre, slabHalf, length);
        if (t >= 0 && t < best) best = t, name = "Slab";
        return best;
    };
    int farHits = 0;
    auto check = [&](int round) {
        Random rays(100 + static_cast<uint64_t>(round));
        for (int i = 0; i < 400; ++i) {
            const Vector3 o{rays.Range(-350.0f, 350.0f), rays.Range(0.5f, 4.0f), rays.Range(-250.0f, 250.0f)};
            Vector3 d{rays.Range(-1.0f, 1.0f), rays.Range(-0.2f, 0.05f), rays.Range(-1.0f, 1.0f)};
            const float length = i % 3 == 0 ? 1.5f : (i % 3 == 1 ? 40.0f : 900.0f);
            if (length > 100) d.y = 0;       // level, across many cells
            if (i % 10 == 0) d = {0, -1, 0};  // a wheel's ray
            if (i % 10 == 1) d = {1, 0, 1};   // along the cells' diagonal
            d = d.normalized();
            std::string name;
            const float distance = expected(o, d, length, name);
            RaycastHit hit;
            const bool got = Physics::Raycast(ctx.scene(), o, d, hit, length);
            SCOPED_TRACE("round " + std::to_string(round) + " ray " + std::to_string(i));
            ASSERT_EQ(got, !name.empty()) << (got ? hit.collider->gameObject().name : name);
            if (!got) continue;
            if (length > 100) ++farHits;
            // Two posts can be entered at the same distance: the distance is what counts.
            EXPECT_NEAR(hit.distance, distance, 2e-3f) << hit.collider->gameObject().name << " vs " << name;
        }
    };
    check(0);
    EXPECT_GT(farHits, 60) << "the long rays should mostly end on a post";

    // Posts moved, switched off and resized are found where they are now after a step.
    posts[0].centre += Vector3{50, 0, 50};
    ctx.scene().Find("Post0")->transform().localPosition = posts[0].centre;
    posts[2].half = {6, 2, 6};
    ctx.scene().Find("Post2")->GetComponent<BoxCollider>()->size = posts[2].half * 2.0f;
    ctx.scene().Find("Post1")->SetActive(false);
    posts.erase(posts.begin() + 1);
    ctx.Step();
    check(1);
}

TEST(WorldTest, ZeroTimeScaleRunsFramesButNoPhysics) {
    FrameCounter* counter = nullptr;
    PhysicsContext ctx(1.0f / 120.0f, [&](Scene& s) {
        BuildFixtureScene(s);
        counter = &s.CreateObject("Counter").AddComponent<FrameCounter>();
    });
    TestCar car = ctx.car();
    ctx.Simulate(1.0);
    car.Drive(300.0f);
    ctx.Simulate(1.0);
    ASSERT_GT(car.speed(), 2.0f);
    const Vector3 where = car.position();
    const int64_t steps = ctx.world().stepCount();
    const int updates = counter->updates;
    const float rpm = car.rl->rpm();

    ctx.rt.time().timeScale = 0.0f;
    ctx.Step(60);
    EXPECT_EQ(ctx.world().stepCount(), steps);
    EXPECT_EQ(car.position(), where);
    EXPECT_EQ(car.rl->rpm(), rpm);
    EXPECT_EQ(counter->updates, updates + 60);

    ctx.rt.time().timeScale = 1.0f;
    ctx.Step(1);
    EXPECT_EQ(ctx.world().stepCount(), steps + 2);
    EXPECT_GT(Distance(car.position(), where), 0.01f);
}

TEST(WorldTest, ATeleportedCarStaysWhereItWasPutAndKeepsItsVelocity) {
    PhysicsContext ctx;
    TestCar car = ctx.car();
    ctx.Simulate(1.0);
    car.Drive(300.0f);
    ctx.Simulate(2.0);
    const Vector3 v = car.body->velocity();
    car.object->transform().SetPositionAndRotation({100, 0, -100}, Quaternion::identity());
    ctx.Step();
    EXPECT_LT(Distance(car.position(), {100, 0, -100}), v.magnitude() / 60.0f + 0.05f);
    EXPECT_NEAR(car.body->velocity().z, v.z, 0.3f);
}

TEST(WorldTest, ASwitchedOffCarLeavesTheWorldAndComesBack) {
    PhysicsContext ctx;
    TestCar car = ctx.car();
    ctx.Simulate(1.0);
    const Vector3 parked = car.position();
    RaycastHit hit;
    const Vector3 from{0, 0.4f, -20};
    ASSERT_TRUE(Physics::Raycast(ctx.scene(), from, {0, 0, 1}, hit, 30.0f));
    ASSERT_EQ(hit.collider->gameObject().name, "TestCar");

    car.object->SetActive(false);
    ctx.Simulate(1.0);
    EXPECT_FALSE(Physics::Raycast(ctx.scene(), from, {0, 0, 1}, hit, 30.0f));
    EXPECT_EQ(car.position(), parked) << "a switched-off body does not fall";

    car.object->SetActive(true);
    ctx.Simulate(1.0);
    ASSERT_TRUE(Physics::Raycast(ctx.scene(), from, {0, 0, 1}, hit, 30.0f));
    EXPECT_EQ(hit.collider->gameObject().name, "TestCar");
    EXPECT_LT(Distance(car.position(), parked), 0.01f);
}

TEST(WorldTest, TheCarStopsAtTheStaticWallWhichStaysPut) {
    PhysicsContext ctx(1.0f / 120.0f, FixtureWithCarAt({-20, 0, 40}, Quaternion::Euler(0, -90, 0)));
    TestCar car = ctx.car();
    const Vector3 wall = ctx.scene().Find("Wall")->transform().position();
    ctx.Simulate(1.0);
    car.Drive(300.0f);
    ctx.Simulate(5.0);
    EXPECT_GT(car.position().x, kFixtureWallFaceX + 2.2f);  // half the car's 4.5 m length
    EXPECT_LT(car.position().x, kFixtureWallFaceX + 2.4f);
    EXPECT_EQ(ctx.scene().Find("Wall")->transform().position(), wall);
}

// Static meshes are solid to bodies wherever and whenever they come: one built with the scene,
// one added while the world runs, and one moved after bodies have rested on it.
TEST(WorldTest, CratesComeToRestOnStaticMeshesBuiltFirstAddedLaterAndMoved) {
    auto floor = [](Scene& s, const std::string& name, const Vector3& at) {
        GameObject& g = s.CreateObject(name);
        g.transform().localPosition = at;
        g.AddComponent<MeshCollider>().SetMesh({{-4, 0, -4}, {-4, 0, 4}, {4, 0, 4}, {4, 0, -4}}, {0, 1, 2, 0, 2, 3});
        return &g;
    };
    auto crate = [](Scene& s, const std::string& name, const Vector3& at) {
        GameObject& g = s.CreateObject(name);
        g.transform().localPosition = at;
        g.AddComponent<BoxCollider>().size = {1, 1, 1};
        g.AddComponent<Rigidbody>().mass = 50;
        return &g;
    };
    PhysicsContext ctx(1.0f / 60.0f, [&](Scene& s) {
        floor(s, "First", {0, 0, 0});
        crate(s, "OnFirst", {0, 2, 0});
    });
    ctx.Step(120);
    floor(ctx.scene(), "Later", {30, 0, 0});
    crate(ctx.scene(), "OnLater", {30, 2, 0});
    ctx.Step(120);
    ctx.scene().Find("Later")->transform().localPosition = {30, -1, 0};  // the crate drops a metre with it
    ctx.Step(120);

    struct Case {
        const char* crate;
        float restY;  // (m) the floor's height plus half the crate
    } cases[] = {{"OnFirst", 0.5f}, {"OnLater", -0.5f}};
    for (const Case& c : cases) {
        const Vector3 at = ctx.scene().Find(c.crate)->transform().position();
        EXPECT_NEAR(at.y, c.restY, 0.08f) << c.crate;
    }
}

TEST(WorldTest, ASeededRunRepeatsExactlyAndADifferentInputDoesNot) {
    struct Run {
        uint64_t seed;
        float steerBias;
    };
    auto finalHash = [](Run run) {
        PhysicsContext ctx(1.0f / 120.0f, [run](Scene& s) {
            BuildFixtureScene(s);
            s.Find("TestCar")->AddComponent<RandomDriver>().steerBias = run.steerBias;
        }, run.seed);
        ctx.Simulate(6.0);
        return ctx.scene().StateHash();
    };
    const uint64_t reference = finalHash({7, 0.0f});
    EXPECT_EQ(finalHash({7, 0.0f}), reference);
    const Run different[] = {
        {8, 0.0f},   // other random inputs
        {7, 0.5f},   // the same inputs, steered half a degree more
    };
    for (const Run& r : different) EXPECT_NE(finalHash(r), reference) << r.seed << " " << r.steerBias;
}

}  // namespace
}  // namespace torvex
