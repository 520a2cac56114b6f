// The widgets operated in a real window: pointer and keyboard events through SDL become the
// same calls tests make headless. Needs a display (ctest runs it under Xvfb).

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "apps/game/game_view.h"
#include "platform/engine/runtime.h"
#include "platform/render/camera.h"
#include "platform/render/window.h"
#include "platform/ui/ui_layout.h"
#include "platform/render/xvfb_relaunch.h"

namespace torvex {
namespace {

constexpr int kWidth = 960, kHeight = 540;

// No desktop here: try again under Xvfb.
const auto* const kRelaunch = ::testing::AddGlobalTestEnvironment(new testing::XvfbRelaunch(Window::DisplayAvailable));

class WindowUi : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display to open a window on";
        WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.vsync = false;
        auto window = Window::Open(o);
        ASSERT_TRUE(window) << window.error();
        window_ = std::move(*window);
        auto view = game::GameView::Create(*window_);
        ASSERT_TRUE(view) << view.error();
        view_ = std::move(*view);
        rt_.AddHook(FramePhase::Draw, [this] {
            int w = 0, h = 0;
            window_->DrawableSize(w, h);
            view_->Draw(rt_.scenes(), w, h, 1.0f / 60.0f);
        });
    }
    void TearDown() override {
        view_.reset();
        window_.reset();
    }
    /// Runs frames, each reading the window's events first, as the game loop does.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            window_->PumpEvents();
            rt_.Frame(1.0f / 60.0f);
        }
    }
    /// A press and release of the left button at the centre of `rect`.
    void ClickAt(const UiRect& rect) {
        const ScreenRect r = LayoutRect(rect, kWidth, kHeight);
        ClickAtPixel(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
    }
    void ClickAtPixel(int x, int y) {
        auto* w = static_cast<SDL_Window*>(window_->sdlWindow());
        SDL_WarpMouseInWindow(w, x, y);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(w);
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        Frames(2);
        e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(w);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        Frames(2);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        Frames(3);
    }

    Runtime rt_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<game::GameView> view_;
};

TEST_F(WindowUi, ClicksOperateButtonsAndToggles) {
    int clicks = 0;
    Toggle* toggle = nullptr;
    Button* hidden = nullptr;
    const UiRect buttonAt{0.3f, 0.5f, 0.5f, 0.5f, 0, 0, 300, 120};
    const UiRect toggleAt{0.7f, 0.5f, 0.5f, 0.5f, 0, 0, 300, 120};
    rt_.scenes().Register("Menu", [&](Scene& s) {
        s.CreateObject("cam").AddComponent<Camera>();
        auto& b = s.CreateObject("Play").AddComponent<Button>();
        b.label = "PLAY";
        b.rect = buttonAt;
        b.onClick.AddListener([&] { ++clicks; });
        toggle = &s.CreateObject("Sound").AddComponent<Toggle>();
        toggle->label = "Sound";
        toggle->rect = toggleAt;
        // A hidden button over the toggle takes no clicks.
        hidden = &s.CreateObject("Hidden").AddComponent<Button>();
        hidden->rect = toggleAt;
        hidden->onClick.AddListener([&] { clicks += 100; });
        hidden->gameObject().SetActive(false);
    });
    ASSERT_TRUE(rt_.scenes().LoadSceneNow("Menu"));
    Frames(3);
    ClickAt(buttonAt);
    EXPECT_EQ(clicks, 1);
    ClickAt(toggleAt);
    EXPECT_TRUE(toggle->isOn());
    ClickAt(toggleAt);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowUi, SlidersFollowThePointerAndDropdownsPickAnOption) {
    Slider* slider = nullptr;
    Dropdown* dropdown = nullptr;
    const UiRect sliderAt{0.5f, 0.8f, 0.5f, 0.5f, 0, 0, 800, 80};
    const UiRect dropdownAt{0.5f, 0.6f, 0.5f, 0.5f, 0, 0, 500, 90};
    rt_.scenes().Register("Options", [&](Scene& s) {
        s.CreateObject("cam").AddComponent<Camera>();
        slider = &s.CreateObject("Volume").AddComponent<Slider>();
        slider->rect = sliderAt;
        slider->minValue = 0;
        slider->maxValue = 10;
        slider->wholeNumbers = true;
        dropdown = &s.CreateObject("Camera").AddComponent<Dropdown>();
        dropdown->options = {"Chase", "Far", "Nose", "Cockpit"};
        dropdown->rect = dropdownAt;
    });
    ASSERT_TRUE(rt_.scenes().LoadSceneNow("Options"));
    Frames(3);

    // Three quarters along the track.
    const ScreenRect track = LayoutRect(sliderAt, kWidth, kHeight);
    ClickAtPixel(static_cast<int>(track.x + track.width * 0.75f), static_cast<int>(track.y + track.height / 2));
    EXPECT_FLOAT_EQ(slider->value(), 8.0f);  // 7.5 rounded to whole numbers

    // Open the list, then take its third row (rows as tall as the dropdown, under it).
    ClickAt(dropdownAt);
    const ScreenRect box = LayoutRect(dropdownAt, kWidth, kHeight);
    ClickAtPixel(static_cast<int>(box.x + box.width / 2), static_cast<int>(box.bottom() + box.height * 2.6f));
    EXPECT_EQ(dropdown->value(), 2);
}

}  // namespace
}  // namespace torvex
