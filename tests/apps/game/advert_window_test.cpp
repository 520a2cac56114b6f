// The advert in the game window, offscreen: the window installs the house package unless the
// `ads` setting is "off", and its card is drawn over the menu until it is closed. (The program's
// other file runs it again under Xvfb where there is no offscreen context.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "apps/game/game_session.h"
#include "apps/game/game_view.h"
#include "platform/ads/house_ads.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/settings/settings.h"
#include "platform/ui/widgets.h"
#include "scenes/house_ad.h"
#include "support/offscreen_game.h"

namespace torvex::game {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

/// Pixels of `frame` in a region (fractions of the frame) that pass `test` on 0..1 channels.
template <class F>
int Count(const RgbaImage& frame, float x0, float y0, float x1, float y1, F&& test) {
    int n = 0;
    for (int y = static_cast<int>(y0 * kHeight); y < static_cast<int>(y1 * kHeight); ++y)
        for (int x = static_cast<int>(x0 * kWidth); x < static_cast<int>(x1 * kWidth); ++x) {
            const uint8_t* p = frame.at(x, y);
            n += test(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
        }
    return n;
}
int Area(float x0, float y0, float x1, float y1) {
    return (static_cast<int>(y1 * kHeight) - static_cast<int>(y0 * kHeight)) *
           (static_cast<int>(x1 * kWidth) - static_cast<int>(x0 * kWidth));
}
/// Mean of the three channels over a region.
double Brightness(const RgbaImage& frame, float x0, float y0, float x1, float y1) {
    double sum = 0;
    Count(frame, x0, y0, x1, y1, [&sum](double r, double g, double b) { return sum += (r + g + b) / 3, 1; });
    return sum / Area(x0, y0, x1, y1);
}
bool White(double r, double g, double b) { return r > 0.85 && g > 0.85 && b > 0.85; }
bool Orange(double r, double g, double b) { return r > 0.6 && g > 0.15 && g < 0.5 && b < 0.3; }

class AdvertWindow : public OffscreenGame {
protected:
    void SetUp() override {
        OpenWindow(kWidth, kHeight);
        if (!Opened()) return;
    }
    void TearDown() override { Settings::SetCurrent(Settings()); }

    RgbaImage Picture(const std::string& name) {
        RgbaImage frame = view_->renderer().ReadFrame();
        if (const char* dir = std::getenv("TORVEX_TEST_PICTURES")) WritePng(std::string(dir) + "/" + name + ".png", frame);
        return frame;
    }

};

TEST_F(AdvertWindow, TheHouseCardCoversTheMenuUntilClosedUnlessAdvertsAreOff) {
    for (const char* ads : {"on", "off"}) {
        SCOPED_TRACE(ads);
        const bool on = std::string(ads) == "on";
        Settings::SetCurrent(Settings::Load("/nonexistent/settings.conf", [ads](const std::string& name) {
            return name == "TORVEX_ADS" ? std::optional<std::string>(ads) : std::nullopt;
        }));
        PreferenceStore store = PreferenceStore::InMemory();
        GameOptions options;
        options.scene = "TestFixture";
        GameSession session(options, *window_, *view_, store);
        EXPECT_EQ(Ads().isSupported(), on);
        SceneManager& scenes = session.runtime().scenes();
        scenes.Register("AdMenu", [](Scene& s) {
            s.CreateObject("Camera").AddComponent<Camera>();
            AddHouseAdvert(s);
        });
        scenes.LoadScene("AdMenu");
        for (int i = 0; i < 10; ++i) session.Frame(1.0 / 60);
        GameObject* card = scenes.Find(HouseAds::kCardObject);
        ASSERT_EQ(card != nullptr, on);
        if (!on) continue;

        // The canvas is two thirds of the reference here: the card spans 107..1173 × 60..660.
        const RgbaImage shown = Picture("house_ad_card");
        EXPECT_GT(Count(shown, 0.12f, 0.12f, 0.45f, 0.3f, White), 2000) << "the game's name, top left";
        EXPECT_GT(Count(shown, 0.55f, 0.7f, 0.9f, 0.9f, Orange), 10000) << "the accent band under the car";
        EXPECT_GT(Count(shown, 0.79f, 0.12f, 0.89f, 0.19f, White), 150) << "the close button's label";

        Button* close = nullptr;
        for (Button* b : card->GetComponentsInChildren<Button>())
            if (b->cancel) close = b;
        ASSERT_NE(close, nullptr);
        close->Click();
        session.Frame(1.0 / 60);
        session.Frame(1.0 / 60);
        EXPECT_EQ(scenes.Find(HouseAds::kCardObject), nullptr);
        const RgbaImage closed = Picture("house_ad_closed");
        // Beside the card, the backdrop darkened the menu's picture.
        EXPECT_LT(Brightness(shown, 0, 0, 0.07f, 1), 0.3 * Brightness(closed, 0, 0, 0.07f, 1));
    }
    EXPECT_FALSE(Ads().isSupported()) << "each session put back the package before it";
}

}  // namespace
}  // namespace torvex::game
