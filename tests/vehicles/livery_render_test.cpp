// The liveries as the renderer paints them on the stand-in car: every colour of every livery
// kind reaches the screen, and no two of the 53 cars give the same picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <vector>

#include "apps/game/game_view.h"
#include "platform/render/window.h"
#include "platform/render/offscreen_view.h"
#include "platform/render/xvfb_relaunch.h"
#include "vehicles/livery_design.h"

namespace torvex {
namespace {

constexpr int kWidth = 320, kHeight = 180;

// No offscreen context here: try again under Xvfb.
const auto* const kRelaunch = ::testing::AddGlobalTestEnvironment(new testing::XvfbRelaunch([] {
    WindowOptions o;
    o.offscreen = true;
    o.width = o.height = 64;
    return Window::Open(o).ok();
}));

/// Pixels of the whole picture where any channel differs by more than a tenth.
int Differing(const RgbaImage& a, const RgbaImage& b) { return testing::Differing(a, b, 0, 0, 1, 1, 0.1); }

class LiveryCards : public testing::OffscreenView<kWidth, kHeight> {
protected:
    static RgbaImage Draw(const Material& paint) { return game::DrawLiveryCard(*view_, paint, kWidth, kHeight); }
    /// The shells' share of the picture: where a violet car differs from a plain grey one.
    static int ShellPixels() { return Differing(Draw(LiveryMaterial(0)), Draw(Material{})); }
};

TEST_F(LiveryCards, EveryColourOfEveryKindShows) {
    // The first livery of each kind, its second and then its third colour swapped for magenta:
    // each swap repaints a visible share of the car.
    std::map<Pattern, int> firstOfKind;
    for (int k = 0; k < kLiveryCount; ++k) firstOfKind.emplace(LiveryDesigns()[static_cast<size_t>(k)].pattern, k);
    ASSERT_EQ(firstOfKind.size(), 5u);
    const Color magenta{1, 0, 1, 1};
    const int shell = ShellPixels();
    for (const auto& [pattern, k] : firstOfKind) {
        const Material paint = LiveryMaterial(k);
        const RgbaImage original = Draw(paint);
        Material second = paint, third = paint;
        second.secondColor = magenta;
        third.thirdColor = magenta;
        const char* name = LiveryDesigns()[static_cast<size_t>(k)].name;
        // The accents are thin (a border, an edging), yet more than an edge's blur.
        EXPECT_GT(Differing(original, Draw(second)), shell / 8) << name << ": the second colour does not show";
        EXPECT_GT(Differing(original, Draw(third)), shell / 16) << name << ": the third colour does not show";
    }
}

TEST_F(LiveryCards, NoTwoCarsLookAlike) {
    std::vector<RgbaImage> cards;
    for (int k = 0; k < kLiveryCount; ++k) cards.push_back(Draw(LiveryMaterial(k)));
    const int carPixels = ShellPixels();
    ASSERT_GT(carPixels, kWidth * kHeight / 20);
    int closest = carPixels;
    for (int a = 0; a < kLiveryCount; ++a)
        for (int b = a + 1; b < kLiveryCount; ++b) {
            const int d = Differing(cards[static_cast<size_t>(a)], cards[static_cast<size_t>(b)]);
            closest = std::min(closest, d);
            EXPECT_GT(d, carPixels / 4) << LiveryDesigns()[static_cast<size_t>(a)].name << " and "
                                        << LiveryDesigns()[static_cast<size_t>(b)].name;
        }
    RecordProperty("closest", closest);
    std::cout << "closest pair differs in " << closest << " of " << carPixels << " shell pixels\n";
}

}  // namespace
}  // namespace torvex
