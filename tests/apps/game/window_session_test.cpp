// The game in its window, offscreen: the same seeded race frame for frame as the headless
// runner, whatever the window draws; and a notice that stays on screen.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/game/game_session.h"
#include "apps/game/game_view.h"
#include "bot/driving_bot.h"
#include "core/prefs_keys.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/render/xvfb_relaunch.h"
#include "platform/ui/widgets.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "scenes/race_kit.h"
#include "support/game_context.h"
#include "support/offscreen_game.h"

namespace torvex::game {
namespace {

constexpr int kWidth = 160, kHeight = 90;  // small: the race is drawn some 800 times

Result<std::unique_ptr<Window>> Offscreen() {
    WindowOptions o;
    o.offscreen = true;
    o.width = kWidth;
    o.height = kHeight;
    return Window::Open(o);
}

// No offscreen context here: try again under Xvfb.
const auto* const kRelaunch =
    ::testing::AddGlobalTestEnvironment(new testing::XvfbRelaunch([] { return Offscreen().ok(); }));

/// Where every car is after one game frame, and how far it has got.
struct CarState {
    Vector3 position;
    Quaternion rotation;
    int laps = 0, node = 0;
    bool operator==(const CarState&) const = default;
};
using Frame = std::vector<CarState>;

/// Records the race's cars at the end of every game frame of `rt`.
void Record(Runtime& rt, std::vector<Frame>& frames) {
    rt.AddHook(FramePhase::Draw, [&rt, &frames] {
        const RaceParts* race = rt.scenes().active().FindSystem<RaceParts>();
        if (!race) return;
        Frame f;
        std::vector<const RaceCar*> cars = {race->player};
        for (GameObject* o : race->opponents) cars.push_back(o->GetComponent<RaceCar>());
        for (const RaceCar* c : cars) {
            const Progress p = c->RaceProgress();
            f.push_back({c->transform().position(), c->transform().rotation(), p.laps, p.node});
        }
        frames.push_back(std::move(f));
    });
}

void SetUpRace(PreferenceStore& prefs) {
    prefs.SetInt(prefkeys::kTipoCarrera, 1);
    prefs.SetInt(prefkeys::kLaps, 1);
    prefs.SetInt(prefkeys::kDifficulty, 3);
}

class WindowSession : public OffscreenGame {
protected:
    void SetUp() override {
        OpenWindow(kWidth, kHeight);
        if (!Opened()) return;
    }
};

TEST_F(WindowSession, ASeededRaceIsTheHeadlessRaceFrameForFrameHoweverOftenItIsDrawn) {
    constexpr uint64_t kSeed = 9;
    constexpr long kMostFrames = 60 * 90;
    std::vector<Frame> headless;
    {
        RuntimeConfig config;
        config.seed = kSeed;
        testing::GameWorld world(config);
        SetUpRace(world.prefs);
        Record(world.rt, headless);
        Scene& scene = world.Load("TestCircuit", 0);
        AddDrivingBot(scene);
        const FinishRace* finish = scene.FindSystem<RaceParts>()->finish;
        while (!finish->shown() && static_cast<long>(headless.size()) < kMostFrames) world.Frames(1);
        ASSERT_TRUE(finish->shown());
    }

    // Drawn 20 times a second, then unevenly: past bug, the car's per-frame steps ran once per
    // drawn frame, so a slow machine played a slower, different race.
    std::vector<Frame> windowed;
    {
        PreferenceStore store = PreferenceStore::InMemory();
        SetUpRace(store);
        GameOptions options;
        options.scene = "TestCircuit";
        options.bot = true;
        options.seed = kSeed;
        GameSession session(options, *window_, *view_, store);
        Record(session.runtime(), windowed);
        const double draws[] = {0.05, 0.05, 0.034, 0.1, 1.0 / 60, 0.02, 0.0};
        const FinishRace* finish = session.runtime().scenes().active().FindSystem<RaceParts>()->finish;
        for (size_t i = 0; !finish->shown() && windowed.size() < headless.size() + 10; ++i)
            session.Frame(draws[i % std::size(draws)]);
        EXPECT_TRUE(finish->shown());
    }
    ASSERT_GE(windowed.size(), headless.size());
    for (size_t i = 0; i < headless.size(); ++i)
        ASSERT_TRUE(windowed[i] == headless[i]) << "the races part at game frame " << i;
}

TEST_F(WindowSession, ANoticeStaysOnScreenOverEveryScene) {
    PreferenceStore store = PreferenceStore::InMemory();
    SetUpRace(store);
    GameOptions options;
    options.scene = "TestFixture";
    GameSession session(options, *window_, *view_, store, "Progress is not being saved: a reason");
    const Text* notice = nullptr;
    for (const Text* t : session.runtime().scenes().kept().objects().front()->GetComponentsInChildren<Text>()) notice = t;
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text, "Progress is not being saved: a reason");
    session.Frame(1.0 / 60);
    session.runtime().scenes().LoadScene("TestCircuit");
    session.Frame(1.0 / 60);
    session.Frame(1.0 / 60);
    EXPECT_EQ(session.runtime().scenes().activeName(), "TestCircuit");
    EXPECT_TRUE(notice->visible()) << "kept across the load";
    // Drawn: across the top of the picture, the notice's red band, not the sky.
    const RgbaImage frame = view_->renderer().ReadFrame();
    if (const char* dir = std::getenv("TORVEX_TEST_PICTURES")) WritePng(std::string(dir) + "/notice.png", frame);
    int red = 0;
    for (int x = 0; x < frame.width; ++x) {
        const uint8_t* p = frame.at(x, frame.height * 8 / 100);
        red += p[0] > 2 * p[2] && p[0] > 60;
    }
    EXPECT_GT(red, frame.width / 2);
}

TEST_F(WindowSession, TheKeysMoveTheFocusOnScreenAndPressWhatItRings) {
    PreferenceStore store = PreferenceStore::InMemory();
    GameOptions options;
    options.scene = "TestFixture";
    GameSession session(options, *window_, *view_, store);
    int pressed = 0;
    // Two buttons filling the picture's halves: the ring shows even this small.
    const UiRect left{0.25f, 0.5f, 0.5f, 0.5f, 0, 0, 700, 700}, right{0.75f, 0.5f, 0.5f, 0.5f, 0, 0, 700, 700};
    session.runtime().scenes().Register("Pair", [&](Scene& s) {
        s.CreateObject("First").AddComponent<Button>().rect = left;
        auto& b = s.CreateObject("Second").AddComponent<Button>();
        b.rect = right;
        b.onClick.AddListener([&] { ++pressed; });
    });
    session.runtime().scenes().LoadScene("Pair");
    session.Frame(1.0 / 60);
    session.Frame(1.0 / 60);
    ASSERT_EQ(session.runtime().scenes().activeName(), "Pair");
    auto key = [&](SDL_Scancode k) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.scancode = k;
            SDL_PushEvent(&e);
            window_->PumpEvents();  // as the app's loop does before each batch of frames
            session.Frame(1.0 / 60);
        }
    };
    key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(session.navigator().Focused(session.runtime().scenes()),
              session.runtime().scenes().Find("Second")->GetComponent<Button>());
    // The gold of the ring between the two buttons, on the focused one's side only.
    const RgbaImage frame = view_->renderer().ReadFrame();
    auto gold = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = frame.at(x, y);
                n += p[0] > 200 && p[1] > 150 && p[2] < 130;
            }
        return n;
    };
    EXPECT_GT(gold(kWidth / 2, kWidth * 3 / 4), 20);
    EXPECT_EQ(gold(kWidth / 4, kWidth / 2), 0);
    EXPECT_EQ(pressed, 0);
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace torvex::game
