// The engine's note: revs through the gears from the speed, volume from the throttle.

#include "platform/audio/engine_note.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvex {
namespace {

constexpr float kGear = 1.0f / 7;  // (0..1 of top speed) each gear's share, as set by default

TEST(EngineNote, RevsClimbThroughEachGearAndDropAtEveryChange) {
    const EngineNoteSettings d;
    struct Case {
        const char* what;
        float speed, throttle;
        float revs;  // expected (0..1 of the redline)
    } cases[] = {
        {"standing, lifted: idle", 0, 0, d.idleRevs},
        {"standing, flat out: revved up", 0, 1, d.idleRevs + d.freeRevs},
        {"end of first gear: the redline", kGear * 0.999f, 1, 1.0f},
        {"just into second: down to where it takes up", kGear * 1.001f, 1, d.shiftRevs},
        {"half through fourth", kGear * 3.5f, 1, d.shiftRevs + (1 - d.shiftRevs) * 0.5f},
        {"top speed", 1, 1, 1},
        {"past top speed: held there", 1.5f, 1, 1},
        {"backwards: as standing", -0.2f, 0, d.idleRevs},
        {"no number: as standing", std::numeric_limits<float>::quiet_NaN(), 0, d.idleRevs},
    };
    for (const Case& c : cases) {
        const EngineNote n = EngineNoteFor(c.speed, c.throttle);
        EXPECT_NEAR(n.revs, c.revs, 0.01f) << c.what;
        EXPECT_NEAR(n.pitch, d.idlePitch + (d.redlinePitch - d.idlePitch) * c.revs, 0.01f) << c.what;
    }
}

TEST(EngineNote, LouderOnTheThrottleThanLiftedAtTheSameSpeed) {
    const EngineNoteSettings d;
    struct Case {
        float throttle, volume;
    } cases[] = {{0, d.liftVolume}, {0.5f, (d.liftVolume + 1) / 2}, {1, 1}, {-1, 1}, {3, 1},
                 {std::numeric_limits<float>::infinity(), d.liftVolume}};
    for (const Case& c : cases) {
        const EngineNote n = EngineNoteFor(kGear * 2.5f, c.throttle);
        EXPECT_NEAR(n.volume, c.volume, 1e-4f) << c.throttle;
        EXPECT_TRUE(std::isfinite(n.pitch));
    }
    // Not a drone: across a run to top speed the pitch rises and falls, six times.
    int drops = 0;
    float last = EngineNoteFor(0, 1).pitch;
    for (int i = 1; i <= 1000; ++i) {
        const float p = EngineNoteFor(static_cast<float>(i) / 1000, 1).pitch;
        drops += p < last - 0.05f;
        last = p;
    }
    EXPECT_EQ(drops, d.gears - 1);
}

}  // namespace
}  // namespace torvex
