// The frame-time overlay's figures, and the command-line choices that set it and the quality.

#include <gtest/gtest.h>

#include <sstream>

#include "apps/game/game_app.h"
#include "platform/engine/runtime.h"
#include "platform/ui/widgets.h"
#include "scenes/frame_time_overlay.h"

namespace torvex::game {
namespace {

TEST(FrameTimeOverlay, ShowsTheMeanOfHalfASecondOfFramesHiddenUntilAsked) {
    Runtime rt;
    FrameTimeOverlay& hud = AddFrameTimeOverlay(rt.scenes());
    EXPECT_FALSE(hud.shown());
    hud.SetShown(true);
    EXPECT_TRUE(hud.shown());
    // Four frames of 0.1 s, then one of 0.15 s: the caption comes once half a second is in.
    for (int i = 0; i < 4; ++i) hud.Add(0.1, 100);
    // Only 0.4 s is in so far, short of the half second, so the placeholder still stands.
    EXPECT_EQ(hud.line->text, "measuring...");
    hud.Add(0.15, 150);
    // Five frames over 0.55 s: 0.55 / 5 is 110.0 ms, 1 / 0.11 is 9.09, shown as 9 fps, and (4 x
    // 100 + 150) / 5 is 110 draw calls.
    EXPECT_EQ(hud.line->text, "110.0 ms a frame (9 fps), 110 draw calls");
    // 1000 / 16.7 is 59.9, so the rate is rounded to the nearest whole number, not cut down to 59.
    EXPECT_EQ(FrameTimeOverlay::Caption(16.7, 121), "16.7 ms a frame (60 fps), 121 draw calls");
}

TEST(GameArgs, TheOverlayAndTheQualityForThisRun) {
    struct Case {
        std::vector<std::string> words;
        int status;
        bool hud;
        // Empty means that no quality was chosen on the command line.
        std::optional<QualityPreset> quality;
    } cases[] = {
        {{}, 0, false, std::nullopt},
        {{"--hud", "fps"}, 0, true, std::nullopt},
        {{"--hud", "ms"}, kExitBadArguments, false, std::nullopt},
        {{"--quality", "low"}, 0, false, QualityPreset::Low},
        {{"--quality", "medium", "--hud", "fps"}, 0, true, QualityPreset::Medium},
        {{"--quality", "custom"}, kExitBadArguments, false, std::nullopt},
        {{"--quality", "ultra"}, kExitBadArguments, false, std::nullopt},
    };
    for (const Case& c : cases) {
        GameOptions options;
        std::ostringstream err;
        const int status = ParseGameArgs(c.words, options, err);
        EXPECT_EQ(status, c.status) << err.str();
        // A refused command line is checked for its status and message alone, so the hud and
        // quality columns of those rows are not compared.
        if (status != 0) {
            EXPECT_NE(err.str().find("torvex: --"), std::string::npos) << "says which option";
            continue;
        }
        EXPECT_EQ(options.hudFps, c.hud);
        EXPECT_EQ(options.quality, c.quality);
    }
}

}  // namespace
}  // namespace torvex::game
