/*
 * Builds a small scene in memory, advances a Runtime by hand, and checks which callbacks ran and
 * in what order. Components of type Recorder append their callbacks to a shared Journal, and the
 * tests read that journal between calls to RunFrames. The fixture loads its scene in SetUp, so its
 * tests begin with Awake already done and Start still to come. Tests about time read the counters
 * in rt.time() instead; these add up from frame to frame, so values are compared before and after
 * a change.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/runtime.h"
#include "recorder.h"

namespace torvex {
namespace {

using testing::Journal;
using testing::Recorder;

class RuntimeTest : public ::testing::Test {
protected:
    // C++ destroys members in reverse order of declaration, so this has to stay above rt.
    Journal journal;  // outlives the runtime: components write to it as they go
    Runtime rt;
    // Points into the scene, which owns the component. It is null until the builder has run, and
    // dangles once the object is destroyed.
    Recorder* recorder = nullptr;

    void SetUp() override {
        // The builder runs when the scene is loaded, not at registration. It sets the value after
        // AddComponent has returned, and Awake still sees 7, so during a load Awake waits until
        // the builder is done.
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
    // Loading alone brings no Start: that waits for the first frame.
    EXPECT_EQ(journal.events, std::vector<std::string>{"r.Awake"});
    rt.RunFrames(1);
    // 1/60 s frame and step: one fixed step, then Update, then LateUpdate.
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"r.Awake", "r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

// Counts steps over 100 s of frames, so that a small rounding error in each frame would have time
// to add up to a lost or an extra step.
TEST(RuntimeSteps, FramesRunTheStepsTheirTimeNeedsOverALongRun) {
    struct Case {
        float step;
        long steps;  // in 6000 frames of 1/60 s
    } cases[] = {
        {1.0f / 60.0f, 6000},
        {1.0f / 120.0f, 12000},  // exactly two a frame, despite rounding
        {1.0f / 50.0f, 5000},    // one or two a frame, 100 s in all
    };
    for (const auto& c : cases) {
        RuntimeConfig config;
        config.fixedDeltaTime = c.step;
        Runtime rt(config);
        long lastSteps = 0;
        // Both start outside the expected range, so the first frame replaces them.
        int minPerFrame = 99, maxPerFrame = 0;
        for (int i = 0; i < 6000; ++i) {
            rt.RunFrames(1);
            // The counter runs from the start of the runtime; the difference from the last reading
            // is this frame's share.
            int n = static_cast<int>(rt.time().fixedStepCount - lastSteps);
            lastSteps = rt.time().fixedStepCount;
            minPerFrame = std::min(minPerFrame, n);
            maxPerFrame = std::max(maxPerFrame, n);
        }
        // One step of slack, since rounding may put the last step on either side of the final
        // frame.
        EXPECT_NEAR(static_cast<double>(rt.time().fixedStepCount), static_cast<double>(c.steps), 1) << c.step;
        EXPECT_NEAR(rt.time().fixedTime, 100.0, 0.05) << c.step;  // the step is a float
        // Holds for 1/60 (0.0167) and 1/120 (0.0083), which divide the frame evenly and so must
        // give the same count in each frame. A step of 0.02 needs 5000 steps in 6000 frames, so
        // its count has to vary.
        if (c.step < 0.017f) {
            EXPECT_EQ(minPerFrame, maxPerFrame) << c.step;
        }
    }
}

TEST_F(RuntimeTest, ZeroTimeScaleStopsFixedStepsAndScaledTimeButNotFrames) {
    rt.RunFrames(10);
    double scaledBefore = rt.time().time;
    long stepsBefore = rt.time().fixedStepCount;
    int updatesBefore = journal.Count("r.Update");

    rt.time().timeScale = 0;
    rt.RunFrames(30);
    EXPECT_EQ(rt.time().fixedStepCount, stepsBefore);
    // Exact comparison is right here: a scaled delta of zero adds nothing, so not even rounding
    // may move the value.
    EXPECT_EQ(rt.time().time, scaledBefore);
    EXPECT_EQ(rt.time().deltaTime, 0.0f);
    EXPECT_EQ(journal.Count("r.Update"), updatesBefore + 30);
    EXPECT_GT(rt.time().unscaledDeltaTime, 0.0f);

    rt.time().timeScale = 1;
    rt.RunFrames(1);
    // Exactly one step more: the thirty paused frames must not have stored up time to be caught up
    // now.
    EXPECT_EQ(rt.time().fixedStepCount, stepsBefore + 1);
}

// Switches the recorder off in two ways, by its own flag and through its object, and expects
// silence from both.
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

// Here the scene is already running, so Awake comes inside AddComponent, unlike during a load, and
// before the caller could set any field.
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

    // Only the parent is named; the child must go with it.
    s.Destroy(parent);
    EXPECT_EQ(s.Find("thing"), nullptr);  // gone to look-ups at once
    EXPECT_EQ(s.objects().size(), 2u);    // freed at the end of the frame
    journal.events.clear();
    rt.RunFrames(1);
    EXPECT_EQ(journal.Count("r.OnDestroy"), 1);
    EXPECT_EQ(journal.Count("child.OnDestroy"), 1);
    // The destroyed object is still in memory when this frame begins, but gets no Update in it.
    EXPECT_EQ(journal.Count("r.Update"), 0);
    EXPECT_TRUE(s.objects().empty());
}

TEST_F(RuntimeTest, LongStallDropsTimeInsteadOfSpiralling) {
    // At a step of 1/60 s this would ask for about 120 steps, so the limit per frame decides the
    // count.
    rt.Frame(2.0f);  // a two-second hitch
    EXPECT_EQ(rt.time().fixedStepCount, rt.config().maxFixedStepsPerFrame);
    rt.RunFrames(1);
    // An ordinary frame adds about one step. The margin of 3 leaves room for a small remainder,
    // but not for working off the two lost seconds.
    EXPECT_LE(rt.time().fixedStepCount, rt.config().maxFixedStepsPerFrame + 3);
}

// GetComponent remembers what it found: the answers must stay those of a fresh search, through
// misses answered later by AddComponent, base classes, and more types than it remembers.
TEST_F(RuntimeTest, GetComponentAnswersAsAFreshSearchWould) {
    // Left and Right share a base, so a search for Base can match two components.
    struct Base : Component {};
    struct Left : Base {};
    struct Right : Base {};
    struct Other : Component {};
    struct Fifth : Component {};
    struct Sixth : Component {};
    GameObject& g = rt.scenes().active().CreateObject("parts");
    EXPECT_EQ(g.GetComponent<Base>(), nullptr);
    EXPECT_EQ(g.GetComponent<Left>(), nullptr);
    Right& right = g.AddComponent<Right>();
    EXPECT_EQ(g.GetComponent<Base>(), &right);  // a miss is not remembered
    EXPECT_EQ(g.GetComponent<Left>(), nullptr);
    Left& left = g.AddComponent<Left>();
    EXPECT_EQ(g.GetComponent<Left>(), &left);
    // Left is a Base too, but Right was added earlier, and the order of adding decides.
    EXPECT_EQ(g.GetComponent<Base>(), &right);  // still the first Base
    Other& other = g.AddComponent<Other>();
    Fifth& fifth = g.AddComponent<Fifth>();
    Sixth& sixth = g.AddComponent<Sixth>();
    // Seven types are asked for in turn, over several rounds, so an answer pushed out by the
    // others has to be found again correctly.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(g.GetComponent<Sixth>(), &sixth);
        EXPECT_EQ(g.GetComponent<Fifth>(), &fifth);
        EXPECT_EQ(g.GetComponent<Other>(), &other);
        EXPECT_EQ(g.GetComponent<Left>(), &left);
        EXPECT_EQ(g.GetComponent<Right>(), &right);
        EXPECT_EQ(g.GetComponent<Base>(), &right);
        EXPECT_EQ(g.GetComponent<Recorder>(), nullptr);
        EXPECT_EQ(static_cast<const GameObject&>(g).GetComponent<const Left>(), &left);
    }
}

}  // namespace
}  // namespace torvex
