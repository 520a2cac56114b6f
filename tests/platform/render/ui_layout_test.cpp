// Widget placement: the 1920×1080 reference canvas on windows of other sizes and shapes.

#include <gtest/gtest.h>

#include "platform/ui/ui_layout.h"

namespace torvex {
namespace {

TEST(CanvasScale, IsTheSmallerRatio) {
    EXPECT_FLOAT_EQ(CanvasScale(1920, 1080), 1.0f);
    EXPECT_FLOAT_EQ(CanvasScale(1280, 720), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(CanvasScale(2560, 1080), 1.0f);  // wider: height decides
    EXPECT_FLOAT_EQ(CanvasScale(1080, 1080), 0.5625f);  // square: width decides
}

TEST(LayoutRect, PlacesWidgetsByAnchorPivotAndOffset) {
    struct Row {
        const char* what;
        UiRect rect;
        float w, h;
        ScreenRect want;
    };
    const Row rows[] = {
        // The race display's lap time: top-left corner, 40 px in.
        {"top-left, reference size", {0, 1, 0, 1, 40, -40, 520, 160}, 1920, 1080, {40, 40, 520, 160}},
        {"top-left, 1280x720", {0, 1, 0, 1, 40, -40, 520, 160}, 1280, 720, {26.6667f, 26.6667f, 346.667f, 106.667f}},
        // The speed readout: bottom centre, 140 px up.
        {"bottom centre", {0.5f, 0, 0.5f, 0, 0, 140, 300, 90}, 1920, 1080, {810, 850, 300, 90}},
        // Top-right stays on the right edge of a wide screen.
        {"top-right, wide", {1, 1, 1, 1, -40, -40, 360, 60}, 2560, 1080, {2160, 40, 360, 60}},
        {"centred", {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 200, 100}, 1920, 1080, {860, 490, 200, 100}},
    };
    for (const Row& r : rows) {
        const ScreenRect got = LayoutRect(r.rect, r.w, r.h);
        EXPECT_NEAR(got.x, r.want.x, 1e-3f) << r.what;
        EXPECT_NEAR(got.y, r.want.y, 1e-3f) << r.what;
        EXPECT_NEAR(got.width, r.want.width, 1e-3f) << r.what;
        EXPECT_NEAR(got.height, r.want.height, 1e-3f) << r.what;
    }
}

TEST(ScreenRect, ContainsItsInsideOnly) {
    const ScreenRect r{10, 20, 100, 50};
    EXPECT_TRUE(r.Contains(10, 20));
    EXPECT_TRUE(r.Contains(109, 69));
    EXPECT_FALSE(r.Contains(110, 30));
    EXPECT_FALSE(r.Contains(50, 19));
}

}  // namespace
}  // namespace torvex
