#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "recorder.h"

namespace torvex {
namespace {

using testing::Journal;
using testing::Recorder;

class RuntimeTest : public ::testing::Test {
protected:
    Journal journal;  // outlives the runtime: components write to it as they go
    Runtime rt;
    Recorder* recorder = nullptr;

    void SetUp() override {
        rt.scenes().Register("one", [this](Scene& s) {
            auto& g = s.CreateObject("thing");
            recorder = &g.AddComponent<Recorder>(journal);
            recorder->setting = 7;
        });
        rt.scenes().LoadSceneNow("one");
    }
};

TEST_F(RuntimeTest, AwakeSeesBuilderValuesAndStartPrecedesFirstUpdate) {
    EXPECT_EQ(recorder->settingSeenInAwake, 7);
    EXPECT_EQ(journal.events, std::vector<std::string>{"r.Awake"});
    rt.RunFrames(1);
    // 1/60 s frame, 1/120 s step: two fixed steps, then Update, then LateUpdate.
    EXPECT_EQ(journal.events, (std::vector<std::string>{"r.Awake", "r.Start", "r.FixedUpdate", "r.FixedUpdate",
                                                        "r.Update", "r.LateUpdate"}));
}

TEST_F(RuntimeTest, SixtyHertzFramesRunExactlyTwoStepsEachOverALongRun) {
    rt.RunFrames(6000);
    EXPECT_EQ(journal.Count("r.FixedUpdate"), 12000);
    EXPECT_EQ(rt.time().fixedStepCount, 12000);
    EXPECT_NEAR(rt.time().fixedTime, 100.0, 1e-4);  // the step is a float
}

TEST_F(RuntimeTest, ZeroTimeScaleStopsFixedStepsAndScaledTimeButNotFrames) {
    rt.RunFrames(10);
    double scaledBefore = rt.time().time;
    long stepsBefore = rt.time().fixedStepCount;
    int updatesBefore = journal.Count("r.Update");

    rt.time().timeScale = 0;
    rt.RunFrames(30);
    EXPECT_EQ(rt.time().fixedStepCount, stepsBefore);
    EXPECT_EQ(rt.time().time, scaledBefore);
    EXPECT_EQ(rt.time().deltaTime, 0.0f);
    EXPECT_EQ(journal.Count("r.Update"), updatesBefore + 30);
    EXPECT_GT(rt.time().unscaledDeltaTime, 0.0f);

    rt.time().timeScale = 1;
    rt.RunFrames(1);
    EXPECT_EQ(rt.time().fixedStepCount, stepsBefore + 2);
}

TEST_F(RuntimeTest, DisabledComponentAndInactiveObjectGetNoCallbacks) {
    rt.RunFrames(1);
    journal.events.clear();
    recorder->enabled = false;
    rt.RunFrames(2);
    EXPECT_TRUE(journal.events.empty());
    recorder->enabled = true;
    recorder->gameObject().SetActive(false);
    rt.RunFrames(2);
    EXPECT_TRUE(journal.events.empty());
    recorder->gameObject().SetActive(true);
    rt.RunFrames(1);
    EXPECT_EQ(journal.Count("r.Update"), 1);
}

TEST_F(RuntimeTest, ComponentAddedAtRunTimeAwakesAtOnceAndStartsNextFrame) {
    rt.RunFrames(1);
    journal.events.clear();
    auto& late = rt.scenes().active().CreateObject("late");
    late.AddComponent<Recorder>(journal, "late");
    EXPECT_EQ(journal.events, std::vector<std::string>{"late.Awake"});
    rt.RunFrames(1);
    EXPECT_EQ(journal.Count("late.Start"), 1);
    EXPECT_EQ(journal.Count("late.Update"), 1);
}

TEST_F(RuntimeTest, DestroyTakesEffectAtEndOfFrameWithChildren) {
    Scene& s = rt.scenes().active();
    auto& parent = *s.Find("thing");
    auto& child = s.CreateObject("child", &parent.transform());
    child.AddComponent<Recorder>(journal, "child");
    rt.RunFrames(1);

    s.Destroy(parent);
    EXPECT_EQ(s.Find("thing"), nullptr);  // gone to look-ups at once
    EXPECT_EQ(s.objects().size(), 2u);    // freed at the end of the frame
    journal.events.clear();
    rt.RunFrames(1);
    EXPECT_EQ(journal.Count("r.OnDestroy"), 1);
    EXPECT_EQ(journal.Count("child.OnDestroy"), 1);
    EXPECT_EQ(journal.Count("r.Update"), 0);
    EXPECT_TRUE(s.objects().empty());
}

TEST_F(RuntimeTest, LongStallDropsTimeInsteadOfSpiralling) {
    rt.Frame(2.0f);  // a two-second hitch
    EXPECT_EQ(rt.time().fixedStepCount, rt.config().maxFixedStepsPerFrame);
    rt.RunFrames(1);
    EXPECT_LE(rt.time().fixedStepCount, rt.config().maxFixedStepsPerFrame + 3);
}

}  // namespace
}  // namespace torvex
