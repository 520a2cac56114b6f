#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "recorder.h"

namespace torvex {
namespace {

using testing::Journal;
using testing::Recorder;

// Asks for a scene load from inside Update, as a menu button would. What it saw is written to
// the test's own flag: the component dies with its scene, so the test must not read it after.
class Loader : public Component {
public:
    std::string target;
    bool* stillOldSceneAfterRequest = nullptr;
    bool fired = false;
    void Update() override {
        if (fired) return;
        fired = true;
        runtime().scenes().LoadScene(target);
        // The load waits for the end of the frame: this frame still runs in the old scene.
        *stillOldSceneAfterRequest = runtime().scenes().activeName() == "menu";
    }
};

class SceneManagerTest : public ::testing::Test {
protected:
    Journal journal;  // outlives the runtime: components write to it as they go
    Runtime rt;
    bool stillOldSceneAfterRequest = false;

    void SetUp() override {
        rt.scenes().Register("menu", [this](Scene& s) {
            auto& loader = s.CreateObject("Loader").AddComponent<Loader>();
            loader.target = "race";
            loader.stillOldSceneAfterRequest = &stillOldSceneAfterRequest;
            s.CreateObject("MenuOnly").AddComponent<Recorder>(journal, "menu");
            auto& music = s.CreateObject("Music");
            music.AddComponent<Recorder>(journal, "music");
        });
        rt.scenes().Register("race", [this](Scene& s) {
            s.CreateObject("Torvex2018").AddComponent<Recorder>(journal, "car");
            auto& hidden = s.CreateObject("Hidden");
            hidden.SetActive(false);
        });
    }
};

TEST_F(SceneManagerTest, LoadTakesEffectAtEndOfFrameAndKeptObjectsSurvive) {
    ASSERT_TRUE(rt.scenes().LoadSceneNow("menu"));
    rt.scenes().DontDestroyOnLoad(*rt.scenes().Find("Music"));
    rt.RunFrames(1);

    // Read from the test, not the Loader: the menu scene that held it is gone by now.
    EXPECT_TRUE(stillOldSceneAfterRequest);
    EXPECT_EQ(rt.scenes().activeName(), "race");
    EXPECT_EQ(journal.Count("menu.OnDestroy"), 1);
    EXPECT_EQ(journal.Count("music.OnDestroy"), 0);
    EXPECT_EQ(journal.Count("menu.LateUpdate"), 1);  // the whole old frame ran

    EXPECT_NE(rt.scenes().Find("Music"), nullptr);
    EXPECT_NE(rt.scenes().Find("Torvex2018"), nullptr);
    EXPECT_EQ(rt.scenes().Find("MenuOnly"), nullptr);
    EXPECT_EQ(rt.scenes().Find("Hidden"), nullptr);  // inactive objects aren't found by name
    EXPECT_NE(rt.scenes().active().FindIncludingInactive("Hidden"), nullptr);

    rt.RunFrames(1);
    EXPECT_EQ(journal.Count("car.Start"), 1);
    EXPECT_EQ(journal.Count("music.Update"), 2);  // kept objects run in every scene
}

TEST_F(SceneManagerTest, UnknownSceneIsLoggedAndTheRunningSceneGoesOn) {
    ASSERT_TRUE(rt.scenes().LoadSceneNow("menu"));
    LogCapture log;
    EXPECT_FALSE(rt.scenes().LoadScene("Nowhere"));
    rt.RunFrames(1);
    EXPECT_TRUE(log.Contains("Nowhere"));
    EXPECT_EQ(rt.scenes().activeName(), "race");  // the Loader's own request still ran
}

TEST_F(SceneManagerTest, RegisteredNamesAreSorted) {
    EXPECT_EQ(rt.scenes().RegisteredNames(), (std::vector<std::string>{"menu", "race"}));
    EXPECT_TRUE(rt.scenes().IsRegistered("race"));
    EXPECT_FALSE(rt.scenes().IsRegistered("Race"));  // names are case-sensitive
}

TEST_F(SceneManagerTest, ReloadingTheSameSceneBuildsItAfresh) {
    ASSERT_TRUE(rt.scenes().LoadSceneNow("race"));
    GameObject* first = rt.scenes().Find("Torvex2018");
    first->transform().localPosition = {5, 0, 0};
    ASSERT_TRUE(rt.scenes().LoadSceneNow("race"));
    EXPECT_EQ(rt.scenes().Find("Torvex2018")->transform().position(), Vector3::zero());
    EXPECT_EQ(journal.Count("car.OnDestroy"), 1);
}

// Look-ups by name are remembered between frames; each change that can alter the answer must
// be seen by the very next look-up.
TEST(SceneManagerFind, RememberedAnswerFollowsEveryChangeThatMovesIt) {
    struct Case {
        const char* what;
        const char* name;
        std::function<void(Scene&)> change;
        const char* expectTag;  // of the object found next
    };
    auto first = [](Scene& s) { return s.FindWithTag("first").at(0); };
    const Case cases[] = {
        {"the found one removed", "Twin", [=](Scene& s) { s.Destroy(*first(s)); }, "second"},
        {"the found one switched off", "Twin", [=](Scene& s) { first(s)->SetActive(false); }, "second"},
        {"the found one renamed", "Twin", [=](Scene& s) { first(s)->name = "Other"; }, "second"},
        {"the found one put under a switched-off parent", "Twin",
         [=](Scene& s) { first(s)->transform().SetParent(&s.FindIncludingInactive("Off")->transform()); }, "second"},
        {"a missing one switched on", "Hidden", [](Scene& s) { s.FindIncludingInactive("Hidden")->SetActive(true); },
         "hidden"},
        {"a missing one made", "Later", [](Scene& s) { s.CreateObject("Later").tag = "later"; }, "later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime rt;
        rt.scenes().Register("pair", [](Scene& s) {
            s.CreateObject("Twin").tag = "first";
            s.CreateObject("Twin").tag = "second";
            s.CreateObject("Hidden").tag = "hidden";
            s.FindIncludingInactive("Hidden")->SetActive(false);
            s.CreateObject("Off").SetActive(false);
        });
        ASSERT_TRUE(rt.scenes().LoadSceneNow("pair"));
        Scene& s = rt.scenes().active();
        GameObject* before = rt.scenes().Find(c.name);
        EXPECT_EQ(rt.scenes().Find(c.name), before);  // asked twice, the same answer
        c.change(s);
        GameObject* after = rt.scenes().Find(c.name);
        EXPECT_EQ(after, s.Find(c.name));  // as a fresh walk of the scene finds it
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->tag, c.expectTag);
    }
}

}  // namespace
}  // namespace torvex
