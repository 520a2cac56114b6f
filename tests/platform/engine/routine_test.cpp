/*
 * Steps one coroutine through each kind of wait and checks the frame in which it goes on. SetUp
 * loads a scene whose builder creates the Stages component; its Start launches the routine in the
 * first frame run. Every stage appends the frame count, so the length of frames tells how far the
 * routine has got.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/log.h"
#include "platform/engine/runtime.h"

namespace torvex {
namespace {

struct Flag {
    bool value = false;
    bool ready() const { return value; }
};

// Starts a routine from Start and records in which frame each stage ran.
class Stages : public Component {
public:
    std::vector<long> frames;
    Flag flag;
    bool throwInside = false;

    void Start() override { StartRoutine(Run()); }

    Routine Run() {
        Mark();  // runs inside StartRoutine, before the first wait
        co_await NextFrame{};
        Mark();
        co_await WaitSeconds{0.5f};
        Mark();
        co_await flag;
        Mark();
        if (throwInside) throw std::runtime_error("boom");
        // Keeps the routine waiting after its last stage, so it still counts as running.
        co_await WaitUntil{[this] { return frames.size() > 100; }};  // never
    }

private:
    void Mark() { frames.push_back(time().frameCount); }
};

class RoutineTest : public ::testing::Test {
protected:
    Runtime rt;
    Stages* stages = nullptr;
    void SetUp() override {
        rt.scenes().Register("s", [this](Scene& s) { stages = &s.CreateObject("o").AddComponent<Stages>(); });
        rt.scenes().LoadSceneNow("s");
    }
};

TEST_F(RoutineTest, ResumesOncePerFrameAtEachWait) {
    rt.RunFrames(1);  // frame 0: Start, first stage
    ASSERT_EQ(stages->frames, std::vector<long>{0});
    rt.RunFrames(1);
    EXPECT_EQ(stages->frames, (std::vector<long>{0, 1}));
    // The wait begins in frame 1 and lasts 30 frames. These 29 are frames 2 to 30, one short of
    // its end.
    rt.RunFrames(29);  // 0.5 s of 1/60 s frames is frame 31
    EXPECT_EQ(stages->frames.size(), 2u);
    rt.RunFrames(1);
    EXPECT_EQ(stages->frames, (std::vector<long>{0, 1, 31}));
    rt.RunFrames(5);
    EXPECT_EQ(stages->frames.size(), 3u);
    stages->flag.value = true;
    rt.RunFrames(1);
    // Frames 32 to 36 passed with the flag down; 37 is the first to see it raised.
    EXPECT_EQ(stages->frames.back(), 37);
    EXPECT_EQ(rt.routineCount(), 1u);
}

TEST_F(RoutineTest, WaitSecondsIsScaledTimeAndHoldsWhilePaused) {
    rt.RunFrames(2);
    rt.time().timeScale = 0;
    // Two seconds' worth of frames, four times the wait, pass without using up any of it.
    rt.RunFrames(120);
    EXPECT_EQ(stages->frames.size(), 2u);
    rt.time().timeScale = 1;
    rt.RunFrames(30);
    EXPECT_EQ(stages->frames.size(), 3u);
}

TEST_F(RoutineTest, EndsWithItsComponent) {
    rt.RunFrames(2);
    EXPECT_EQ(rt.routineCount(), 1u);
    rt.scenes().active().Destroy(stages->gameObject());
    rt.RunFrames(1);
    EXPECT_EQ(rt.routineCount(), 0u);
}

TEST_F(RoutineTest, AnEscapingErrorIsLoggedAndEndsOnlyThatRoutine) {
    stages->throwInside = true;
    stages->flag.value = true;
    LogCapture log;
    // Enough to get past the wait ending in frame 31 and reach the throw, which comes after the
    // fourth mark.
    rt.RunFrames(40);
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_EQ(rt.routineCount(), 0u);
    EXPECT_EQ(stages->frames.size(), 4u);
}

}  // namespace
}  // namespace torvex
