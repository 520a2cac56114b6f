// Real time into the game's fixed frames.

#include <gtest/gtest.h>

#include "apps/game/game_session.h"

namespace torvex::game {
namespace {

TEST(FramePacer, TurnsRealTimeIntoWholeFramesAndKeepsTheRest) {
    struct Case {
        const char* what;
        std::vector<double> draws;  // (s) real time between drawn frames
        int frames;                 // game frames they add up to
    } cases[] = {
        {"a 60 Hz display: one frame a draw", std::vector<double>(60, 1.0 / 60), 60},
        {"20 draws a second: three frames a draw, the game at full speed", std::vector<double>(20, 0.05), 60},
        {"120 Hz: a frame every other draw", std::vector<double>(120, 1.0 / 120), 60},
        {"jitter around 60 Hz loses nothing", {0.016, 0.0173, 0.0166, 0.0161, 0.0174, 0.0171}, 6},
        // Past bug: at most six frames a draw, so a software renderer's 8 fps slowed the race.
        {"8 draws a second: seven or eight frames a draw, the race in real time", std::vector<double>(8, 0.125), 60},
        {"3 draws a second: still real time", std::vector<double>(6, 1.0 / 3), 120},
        {"a stall is capped, not caught up", {1.0, 1.0 / 60}, FramePacer::kMostFrames + 1},
        {"no time, no frame", {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        FramePacer pacer;
        int frames = 0;
        for (double dt : c.draws) frames += pacer.FramesFor(dt);
        EXPECT_EQ(frames, c.frames) << c.what;
    }
}

TEST(FramePacer, DropForgetsTheTimeOwed) {
    FramePacer pacer;
    EXPECT_EQ(pacer.FramesFor(0.025), 1);  // half a frame left over
    pacer.Drop();
    EXPECT_EQ(pacer.FramesFor(0.01), 0);
}

}  // namespace
}  // namespace torvex::game
