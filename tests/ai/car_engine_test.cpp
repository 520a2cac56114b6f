// The opponents' driver on a small flat world: sensors, steering, braking, stuck resets, gates.

#include <gtest/gtest.h>

#include <functional>

#include "ai/car_engine.h"
#include "core/names.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "scenes/race_kit.h"
#include "support/game_context.h"
#include "track/racing_line.h"

namespace torvex {
namespace {

struct Box {
    Vector3 center, size;
    float yaw = 0;
    std::string_view tag = tags::kUntagged;
};

class CarEngineTest : public testing::GameContext {
protected:
    CarEngine* ai = nullptr;

    /// Flat ground, the boxes, a car at the origin facing +z with the driver's own defaults,
    /// and a racing line through `nodes`.
    void Build(std::vector<Box> boxes, std::vector<Vector3> nodes, std::vector<int> speeds = {},
               std::function<void(CarEngine&)> tune = {}) {
        rt.scenes().Register("world", [=, this](Scene& s) {
            BuildStaticBox(s, "Ground", {0, -0.5f, 0}, {400, 1, 400}, 0, tags::kTerrain);
            int k = 0;
            for (const Box& b : boxes) BuildStaticBox(s, "Box" + std::to_string(k++), b.center, b.size, b.yaw, b.tag);
            Transform& path = BuildRacingLine(s, nodes);
            auto& sp = path.gameObject().AddComponent<SpeedForNode>();
            sp.velocity = speeds.empty() ? std::vector<int>(nodes.size(), 99) : speeds;
            CarChassis c = BuildCarChassis(s, "CarIA1", {0, 0, 0}, 0);
            ai = &c.body->AddComponent<CarEngine>();
            ai->path = &path;
            ai->wheelFL = c.wheels[0];
            ai->wheelFR = c.wheels[1];
            ai->wheelRL = c.wheels[2];
            ai->wheelRR = c.wheels[3];
            if (tune) tune(*ai);
        });
        rt.scenes().LoadSceneNow("world");
    }
    float Steer() const { return ai->wheelFL->steerAngle; }
};

TEST_F(CarEngineTest, WithNothingAheadItSteersForItsNode) {
    Build({}, {{15.0f, 0, 25.980762f}});  // 30° to the right, 30 m away
    rt.RunFrames(1);
    EXPECT_NEAR(Steer(), 22.5f, 0.5f);  // sin 30° × 45
    EXPECT_EQ(ai->wheelFR->steerAngle, Steer());
    EXPECT_FALSE(ai->isAvoiding());
}

TEST_F(CarEngineTest, ANodeBehindTurnsTheCarRoundAtFullLock) {
    // A car turned round by a collision: steering by the sideways share alone would leave the
    // wheels nearly straight and send it round the lap backwards.
    struct Case {
        Vector3 node;
        float steer;
    } cases[] = {{{2, 0, -30}, 45}, {{-2, 0, -30}, -45}, {{30, 0, -1}, 45}};
    for (const auto& c : cases) {
        Build({}, {c.node});
        rt.RunFrames(1);
        EXPECT_NEAR(Steer(), c.steer, 0.01f) << c.node.x << "," << c.node.z;
    }
    // A wall ahead on the left would steer it right; turned round, the node wins, or the
    // sensors would lead it along the wall the wrong way.
    Build({{{-0.2f, 0.2f, 2.0f}, {0.2f, 0.6f, 0.2f}}}, {{-2, 0, -30}});
    rt.RunFrames(1);
    EXPECT_TRUE(ai->isAvoiding());
    EXPECT_NEAR(Steer(), -45, 0.01f);
}

TEST_F(CarEngineTest, SensorsSteerAwayFromWhatTheySee) {
    // With the defaults the right point is (0.2, 0.2, 0.5) and the left (-0.2, 0.2, 0.5);
    // 2 m out, the angled rays are 1 m to each side.
    const Box a{{0.2f, 0.2f, 2.0f}, {0.2f, 0.6f, 0.2f}};
    const Box b{{1.2f, 0.2f, 2.23f}, {0.3f, 0.6f, 0.3f}};
    const Box c{{-0.2f, 0.2f, 2.0f}, {0.2f, 0.6f, 0.2f}};
    const Box d{{-1.2f, 0.2f, 2.23f}, {0.3f, 0.6f, 0.3f}};
    const Box wall{{0, 0.2f, 2.0f}, {1.2f, 0.6f, 0.2f}};
    struct Case {
        std::vector<Box> boxes;
        float steer;
        bool avoiding;
        const char* why;
    } cases[] = {
        {{a}, -45, true, "A alone"},
        {{b}, -22.5f, true, "B alone"},
        {{c}, 45, true, "C alone"},
        {{d}, 22.5f, true, "D alone"},
        {{a, d}, -22.5f, true, "A and D"},
        {{b, c}, 22.5f, true, "B and C"},
        {{b, d}, 0, true, "both angled rays: wheels straight, no node steering"},
        {{wall}, 45, true, "A and C: ray E decides by the normal's x (0 here: right)"},
        {{{{0, 0.2f, 2.0f}, {1.2f, 0.6f, 0.2f}, 40}}, -45, true, "a wall whose normal points to -x: left"},
        {{{a.center, a.size, 0, "Terrain"}, b}, 0, false, "Terrain ahead of the right point hides ray B"},
        {{{c.center, c.size, 0, "Terrain"}, d}, 0, false, "and ahead of the left point ray D"},
    };
    for (const auto& k : cases) {
        Build(k.boxes, {{0, 0, 40}});
        rt.RunFrames(1);
        EXPECT_NEAR(Steer(), k.steer, 0.1f) << k.why;  // node steering drifts as the car rolls
        EXPECT_EQ(ai->isAvoiding(), k.avoiding) << k.why;
    }
}

TEST_F(CarEngineTest, BrakesAboveTheNodeSpeedPlusTheDifficultyAllowance) {
    struct Case {
        int difficulty;
        float allowance;
        float brakesAbove;
    } cases[] = {{1, 0, 12}, {2, 1.5f, 13.5f}, {3, 3, 15}};
    for (const auto& c : cases) {
        Build({}, {{0, 0, 100}}, {12}, [&c](CarEngine& e) { e.setup.difficulty = c.difficulty; });
        rt.RunFrames(1);
        EXPECT_EQ(ai->allowance(), c.allowance);
        auto* body = ai->GetComponent<Rigidbody>();
        body->SetVelocity({0, 0, c.brakesAbove - 0.05f});
        ai->Bracking();
        EXPECT_FALSE(ai->isBraking) << c.difficulty;
        body->SetVelocity({0, 0, c.brakesAbove + 0.05f});
        ai->Bracking();
        EXPECT_TRUE(ai->isBraking) << c.difficulty;
        EXPECT_EQ(ai->wheelRR->brakeTorque, ai->maxBrakeTorque);
    }
}

TEST_F(CarEngineTest, OnlyAStoppedOrFlungCarCountsAsStuck) {
    Build({}, {{0, 0, 100}});
    rt.RunFrames(1);
    EXPECT_GE(ai->stuckLimit(), 2.0f);
    EXPECT_LE(ai->stuckLimit(), 6.0f);
    auto* body = ai->GetComponent<Rigidbody>();
    struct Case {
        float speed;
        bool stuck;
    } cases[] = {{0, true}, {0.99f, true}, {1, false}, {50, false}, {200, false}, {201, true}};
    for (const auto& c : cases) {
        body->SetVelocity({0, 0, c.speed});
        ai->isBraking = false;
        float before = ai->stuckTime();
        ai->Crash();
        EXPECT_EQ(ai->stuckTime() > before, c.stuck) << c.speed;
        if (!c.stuck) {
            EXPECT_EQ(ai->stuckTime(), 0) << c.speed;
        }
    }
    // Braking holds the timer where it is.
    body->SetVelocity({0, 0, 0});
    ai->Crash();
    float held = ai->stuckTime();
    ai->isBraking = true;
    ai->Crash();
    EXPECT_EQ(ai->stuckTime(), held);
}

TEST_F(CarEngineTest, AStuckCarReappearsOnThePreviousNodeFacingTheNextOne) {
    // Nodes 0..2 under the car: it heads for node 3 within three steps, and cannot drive.
    std::vector<Vector3> nodes = {{0, 0, 0}, {0, 0, 0.5f}, {0, 0, 1}, {0, 0, 60}, {30, 0, 60}};
    Build({}, nodes, {}, [](CarEngine& e) { e.maxMotorTorque = 0; });
    for (int i = 0; i < 60 * 8 && ai->resets() == 0; ++i) rt.RunFrames(1);
    ASSERT_EQ(ai->resets(), 1);
    EXPECT_EQ(ai->GetCurrentNode(), 3);  // the reset keeps the node
    Vector3 p = ai->transform().position();
    EXPECT_NEAR(p.x, 0, 0.05f);
    EXPECT_NEAR(p.z, 1, 0.05f);
    Vector3 toward = (nodes[4] - nodes[2]).normalized();
    EXPECT_GT(Dot(ai->transform().forward(), toward), 0.99f);
}

TEST_F(CarEngineTest, GatesCountLapsAndSectors) {
    Build({}, {{0, 0, 100}});
    rt.RunFrames(1);
    Scene& s = rt.scenes().active();
    auto gate = [&](const char* name) -> Collider& {
        GameObject* g = s.Find(name);
        if (!g) g = &BuildTrigger(s, name, {0, 0, -50}, {1, 1, 1}, 0);
        return *g->GetComponent<Collider>();
    };
    ai->OnTriggerEnter(gate("Finish"));
    EXPECT_EQ(ai->GetLaps(), 0);  // from the grid: no lap, but the clock restarts
    rt.RunFrames(30);
    ai->OnTriggerEnter(gate("S2"));
    EXPECT_EQ(ai->GetCheck(), 2);
    EXPECT_NEAR(ai->GetTotalTime(), 0.5f, 0.02f);
    ai->OnTriggerEnter(gate("Finish"));
    EXPECT_EQ(ai->GetLaps(), 1);  // S1 is not needed
    EXPECT_EQ(ai->GetTotalTime(), 0);
    EXPECT_EQ(ai->GetCheck(), 0);
    ai->OnTriggerEnter(gate("S1"));
    EXPECT_EQ(ai->GetCheck(), 1);

    EXPECT_TRUE(ai->FirstLap());
    ai->OnTriggerEnter(gate("Frenaje1Lap"));
    EXPECT_TRUE(ai->FirstLap());
    ai->OnTriggerExit(gate("Frenaje1Lap"));
    EXPECT_FALSE(ai->FirstLap());
}

TEST(ConfigBrakes, SwapsTheMarkersOnceWhenTheWatchedCarLeavesItsFirstBrakingZone) {
    testing::GameWorld world;
    Runtime& rt = world.rt;
    ConfigBrakes* brakes = nullptr;
    CarEngine* ai = nullptr;
    GameObject *first = nullptr, *later = nullptr, *zone = nullptr;
    rt.scenes().Register("s", [&](Scene& s) {
        first = &s.CreateObject("BrakeMarkers1Lap");
        later = &s.CreateObject("BrakeMarkers");
        zone = &BuildTrigger(s, "Frenaje1Lap", {0, 0, 500}, {1, 1, 1}, 0);
        auto& car = s.CreateObject("CarIA1");
        ai = &car.AddComponent<CarEngine>();
        ai->enabled = false;  // only its first-lap flag matters here
        brakes = &s.CreateObject("GameController").AddComponent<ConfigBrakes>();
        brakes->brakeFirstLap = first;
        brakes->brakeOtherLaps = later;
        brakes->car = &car;
    });
    rt.scenes().LoadSceneNow("s");
    rt.RunFrames(2);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_FALSE(later->activeSelf());
    ai->OnTriggerExit(*zone->GetComponent<Collider>());
    rt.RunFrames(1);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_TRUE(later->activeSelf());
    first->SetActive(true);  // once only: nothing switches it back
    rt.RunFrames(3);
    EXPECT_TRUE(first->activeSelf());
}

}  // namespace
}  // namespace torvex
