// Pictures drawn without a display: the test circuit as the game window shows it, checked by
// the colours of regions of the frame, and by what changes when a part is taken away.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "apps/game/game_app.h"
#include "apps/game/game_view.h"
#include "apps/game/loading_screen.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "core/prefs_keys.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_quality.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_registry.h"
#include "platform/render/window.h"
#include "scenes/scenes.h"
#include "platform/render/offscreen_view.h"
#include "platform/render/xvfb_relaunch.h"

namespace torvex {
namespace {

using testing::Differing;

constexpr int kWidth = 1280, kHeight = 720;

Result<std::unique_ptr<Window>> SmallOffscreen() {
    WindowOptions o;
    o.offscreen = true;
    o.width = 64;
    o.height = 64;
    return Window::Open(o);
}

// No offscreen context here: try again under Xvfb.
const auto* const kRelaunch = ::testing::AddGlobalTestEnvironment(
    new testing::XvfbRelaunch([] { return SmallOffscreen().ok(); }));

TEST(GlContext, Opens) {
    auto w = SmallOffscreen();
    if (!w) GTEST_SKIP() << "no offscreen OpenGL context here: " << w.error();
    EXPECT_FALSE((*w)->videoDriver().empty());
}

TEST(GlContext, AWindowNeedsADisplay) {
    if (Window::DisplayAvailable()) GTEST_SKIP() << "a display is there; nothing to refuse";
    auto w = Window::Open(WindowOptions{});
    ASSERT_FALSE(w);
    EXPECT_NE(w.error().find("no display"), std::string::npos) << w.error();
}

/// Mean colour and counts of pixels matching a test over a region given in fractions of the frame.
struct Region {
    double r = 0, g = 0, b = 0;
    int pixels = 0;
    template <class F>
    static int Count(const RgbaImage& img, float x0, float y0, float x1, float y1, F&& test) {
        int n = 0;
        for (int y = static_cast<int>(y0 * img.height); y < static_cast<int>(y1 * img.height); ++y)
            for (int x = static_cast<int>(x0 * img.width); x < static_cast<int>(x1 * img.width); ++x) {
                const uint8_t* p = img.at(x, y);
                if (test(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0)) ++n;
            }
        return n;
    }
    static Region Mean(const RgbaImage& img, float x0, float y0, float x1, float y1) {
        Region out;
        Count(img, x0, y0, x1, y1, [&](double r, double g, double b) {
            out.r += r;
            out.g += g;
            out.b += b;
            ++out.pixels;
            return true;
        });
        if (out.pixels) out.r /= out.pixels, out.g /= out.pixels, out.b /= out.pixels;
        return out;
    }
    static int Area(const RgbaImage& img, float x0, float y0, float x1, float y1) {
        return (static_cast<int>(y1 * img.height) - static_cast<int>(y0 * img.height)) *
               (static_cast<int>(x1 * img.width) - static_cast<int>(x0 * img.width));
    }
};

bool White(double r, double g, double b) { return r > 0.9 && g > 0.9 && b > 0.9; }

class Offscreen : public testing::OffscreenView<kWidth, kHeight> {
protected:
    void SetUp() override {
        OffscreenView::SetUp();
        if (IsSkipped()) return;
        // A single race of three laps, chase camera, as the menus would store them.
        prefs.SetInt(prefkeys::kTipoCarrera, 1);
        prefs.SetInt(prefkeys::kLaps, 3);
        prefs.SetInt(prefkeys::kCamera, 1);
    }

    /// Draws and reads back a frame; with TORVEX_TEST_PICTURES=DIR each is kept there as a PNG.
    RgbaImage Draw(Runtime& rt) {
        view_->Draw(rt.scenes(), kWidth, kHeight, 1.0f / 60.0f);
        RgbaImage frame = view_->renderer().ReadFrame();
        if (const char* dir = std::getenv("TORVEX_TEST_PICTURES")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            WritePng(std::string(dir) + "/" + info->name() + "_" + std::to_string(drawn_++) + ".png", frame);
        }
        return frame;
    }
    int drawn_ = 0;
    /// TestCircuit after the start, the player's car driven over the line so the lap timer shows.
    void StartRace(Runtime& rt) {
        view_->Attach(rt);
        ASSERT_TRUE(rt.scenes().LoadSceneNow("TestCircuit"));
        rt.RunFrames(200);  // the lights hold the cars for three seconds
        Input().SetAxis(axes::kVertical, 1);
        Text* time = rt.scenes().active().Find("Time")->GetComponent<Text>();
        for (int i = 0; i < 900 && time->text.empty(); ++i) rt.RunFrames(1);
        Input().SetAxis(axes::kVertical, 0);
        ASSERT_FALSE(time->text.empty()) << "the car never crossed the finish line";
    }

};

TEST_F(Offscreen, TestCircuitShowsSkyRoadCarAndDisplay) {
    StartRace(rt);
    const RgbaImage frame = Draw(rt);
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    // Not blank: the picture has many shades.
    const Region all = Region::Mean(frame, 0, 0, 1, 1);
    const int dark = Region::Count(frame, 0, 0, 1, 1, [](double r, double g, double b) { return r + g + b < 0.3; });
    const int bright = Region::Count(frame, 0, 0, 1, 1, [](double r, double g, double b) { return r + g + b > 1.8; });
    EXPECT_GT(dark, 500);
    EXPECT_GT(bright, 50'000);
    EXPECT_GT(all.pixels, 0);

    // Sky across the top: blue above all else.
    const Region sky = Region::Mean(frame, 0.3f, 0, 0.7f, 0.12f);
    EXPECT_GT(sky.b, 0.6);
    EXPECT_GT(sky.b, sky.r + 0.15);
    EXPECT_GT(sky.b, sky.g + 0.05);

    // Road below the car: a mid grey, no colour to speak of.
    const Region road = Region::Mean(frame, 0.42f, 0.93f, 0.58f, 1.0f);
    EXPECT_GT(road.r, 0.15);
    EXPECT_LT(road.r, 0.55);
    EXPECT_LT(std::abs(road.r - road.g), 0.05);
    EXPECT_LT(std::abs(road.g - road.b), 0.06);

    // The car in the middle of the lower half: black tyres and carbon among painted parts.
    const float cx0 = 0.38f, cy0 = 0.5f, cx1 = 0.62f, cy1 = 0.8f;
    const int carArea = Region::Area(frame, cx0, cy0, cx1, cy1);
    const int tyres = Region::Count(frame, cx0, cy0, cx1, cy1, [](double r, double g, double b) { return r + g + b < 0.5; });
    EXPECT_GT(tyres, carArea / 50);
    const int paint = Region::Count(frame, cx0, cy0, cx1, cy1, [](double r, double g, double b) {
        return std::max({r, g, b}) - std::min({r, g, b}) > 0.35;
    });
    EXPECT_GT(paint, carArea / 30);

    // The lap time at the top left: white type where the sky is blue.
    const int type = Region::Count(frame, 0.02f, 0.03f, 0.3f, 0.19f, White);
    EXPECT_GT(type, 300);

    // Take the car away: its region changes, the sky does not.
    Scene& scene = rt.scenes().active();
    GameObject* car = scene.Find("Torvex2018");
    ASSERT_NE(car, nullptr);
    for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>()) r->enabled = false;
    const RgbaImage noCar = Draw(rt);
    EXPECT_GT(Differing(frame, noCar, cx0, cy0, cx1, cy1), Region::Area(frame, cx0, cy0, cx1, cy1) / 5);
    EXPECT_EQ(Differing(frame, noCar, 0.3f, 0, 0.7f, 0.12f), 0);

    // Empty the lap time: the white type goes with it.
    scene.Find("Time")->GetComponent<Text>()->text.clear();
    const RgbaImage noText = Draw(rt);
    EXPECT_LT(Region::Count(noText, 0.02f, 0.03f, 0.3f, 0.19f, White), type / 20);
}

TEST_F(Offscreen, GantryLampsGlowRedOnlyWhileLit) {
    view_->Attach(rt);
    ASSERT_TRUE(rt.scenes().LoadSceneNow("TestCircuit"));
    rt.RunFrames(30);

    // Where the fourth lamp lands on the screen, by the camera's own matrices.
    auto lampPixel = [&](int& x, int& y) {
        Camera* cam = FindActiveCamera(rt.scenes());
        ASSERT_NE(cam, nullptr);
        const Vector3 p = rt.scenes().active().Find("Luz4")->transform().position();
        const Vector4 c = cam->projectionMatrix(static_cast<float>(kWidth) / kHeight) * cam->viewMatrix() *
                          Vector4{p.x, p.y, p.z, 1};
        ASSERT_GT(c.w, 0);
        x = static_cast<int>((c.x / c.w * 0.5f + 0.5f) * kWidth);
        y = static_cast<int>((0.5f - c.y / c.w * 0.5f) * kHeight);
    };
    int x = 0, y = 0;
    lampPixel(x, y);
    ASSERT_TRUE(x > 0 && x < kWidth && y > 0 && y < kHeight);
    const RgbaImage lit = Draw(rt);
    EXPECT_GT(lit.at(x, y)[0], 200);
    EXPECT_LT(lit.at(x, y)[1], 90);

    rt.RunFrames(200);  // the lights go out after three seconds
    lampPixel(x, y);
    const RgbaImage out = Draw(rt);
    EXPECT_LT(out.at(x, y)[0], 120);
}

TEST_F(Offscreen, WidgetsDrawWhereTheCanvasPlacesThem) {
    rt.scenes().Register("Widgets", [](Scene& s) {
        s.CreateObject("cam").AddComponent<Camera>();
        auto& canvas = s.CreateObject("Canvas");
        // A sprite button in the middle, a half-filled bar at the top, a headline below.
        auto& button = s.CreateObject("Go", &canvas.transform()).AddComponent<Button>();
        button.sprite = {"test_green"};
        button.rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 400, 200};
        auto& bar = s.CreateObject("Bar", &canvas.transform()).AddComponent<Image>();
        bar.color = {0, 0, 1, 1};
        bar.fillAmount = 0.5f;
        bar.rect = {0.5f, 1, 0.5f, 1, 0, -40, 800, 80};
        auto& title = s.CreateObject("Title", &canvas.transform()).AddComponent<Text>();
        title.text = "TORVEX";
        title.fontSize = 120;
        title.rect = {0.5f, 0, 0.5f, 0, 0, 60, 1000, 200};
        auto& hidden = s.CreateObject("Hidden", &canvas.transform()).AddComponent<Image>();
        hidden.color = {1, 0, 1, 1};
        hidden.rect = {0, 0, 0, 0, 0, 0, 300, 300};
        hidden.gameObject().SetActive(false);
    });
    Sprites().Register("test_green", RgbaImage(8, 8, {0, 1, 0, 1}));
    ASSERT_TRUE(rt.scenes().LoadSceneNow("Widgets"));
    rt.RunFrames(1);
    const RgbaImage f = Draw(rt);
    auto green = [](double r, double g, double b) { return g > 0.9 && r < 0.1 && b < 0.1; };
    auto blue = [](double r, double g, double b) { return b > 0.9 && r < 0.1 && g < 0.1; };
    // 1280x720 is two thirds of the canvas: the button spans 507..773 × 293..427.
    EXPECT_EQ(Region::Count(f, 0.43f, 0.43f, 0.57f, 0.57f, green), Region::Area(f, 0.43f, 0.43f, 0.57f, 0.57f));
    EXPECT_EQ(Region::Count(f, 0.3f, 0.3f, 0.39f, 0.7f, green), 0);
    EXPECT_EQ(Region::Count(f, 0.4f, 0.61f, 0.6f, 0.7f, green), 0);
    // The bar from 0.29 to 0.71 of the width, filled to its middle.
    EXPECT_GT(Region::Count(f, 0.3f, 0.045f, 0.49f, 0.095f, blue), Region::Area(f, 0.3f, 0.045f, 0.49f, 0.095f) * 9 / 10);
    EXPECT_EQ(Region::Count(f, 0.51f, 0.045f, 0.7f, 0.095f, blue), 0);
    EXPECT_GT(Region::Count(f, 0.25f, 0.7f, 0.75f, 0.95f, White), 1000);
    EXPECT_EQ(Region::Count(f, 0, 0.6f, 0.15f, 1, [](double r, double g, double b) { return r > 0.9 && b > 0.9 && g < 0.1; }),
              0);
    Sprites().Remove("test_green");
}

TEST_F(Offscreen, RaceFramesKeepToTheDrawCallBudget) {
    view_->Attach(rt);
    ASSERT_TRUE(rt.scenes().LoadSceneNow("TestCircuit"));
    rt.RunFrames(10);
    Draw(rt);
    const RenderStats& s = view_->stats();
    EXPECT_LE(s.drawCalls, 150) << "five cars on a circuit";
    EXPECT_GT(s.shadowDrawCalls, 0);
    EXPECT_GT(s.uiDrawCalls, 0);
    EXPECT_GE(s.dynamicItems, 5 * 6) << "five cars of shell, carbon and four wheels";
    EXPECT_GT(s.staticBatches, 0);
    EXPECT_GT(s.culled, 0) << "the far side of the circuit is behind the camera";
    EXPECT_GT(s.triangles, 5000);
}

TEST_F(Offscreen, EachPresetDrawsItsShareOfPixelsIntoAFrameOfTheWindowsSize) {
    view_->Attach(rt);
    ASSERT_TRUE(rt.scenes().LoadSceneNow("TestCircuit"));
    rt.RunFrames(10);
    struct Case {
        QualityPreset preset;
        int sceneWidth, sceneHeight;  // (px) of the 3D picture
        bool shadows;
    } cases[] = {
        {QualityPreset::Low, kWidth / 2, kHeight / 2, false},
        {QualityPreset::Medium, kWidth * 3 / 4, kHeight * 3 / 4, true},
        {QualityPreset::High, kWidth, kHeight, true},
    };
    int maxSamples = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PresetName(c.preset)));
        const RenderQuality q = PresetQuality(c.preset);
        view_->renderer().SetQuality(q);
        const RgbaImage f = Draw(rt);
        EXPECT_EQ(f.width, kWidth);
        EXPECT_EQ(f.height, kHeight);
        int w = 0, h = 0;
        view_->renderer().SceneSize(w, h);
        EXPECT_EQ(w, c.sceneWidth);
        EXPECT_EQ(h, c.sceneHeight);
        if (c.preset == QualityPreset::High) maxSamples = view_->renderer().samples();
        EXPECT_LE(view_->renderer().samples(), q.antiAliasing);
        EXPECT_EQ(view_->stats().shadowDrawCalls > 0, c.shadows);
        // Sky above, the track below: a picture, not one colour.
        const Region top = Region::Mean(f, 0, 0, 1, 0.1f), bottom = Region::Mean(f, 0, 0.9f, 1, 1);
        EXPECT_GT(top.b - bottom.b, 0.1) << "blue sky over the track";
    }
    EXPECT_GE(maxSamples, 1);
    view_->renderer().SetQuality({});
}

TEST_F(Offscreen, ALoadingScreenShowsWhileACircuitBuildsAndLeavesItDressed) {
    game::GameView::Attach(rt);
    game::LoadingScreen loading;
    game::ShowWhileLoading(rt, loading, *view_, *window_);
    ASSERT_TRUE(rt.scenes().LoadSceneNow("TestCircuit"));
    EXPECT_EQ(loading.title().text, "Loading TestCircuit");
    EXPECT_FLOAT_EQ(loading.bar().value(), 1.0f);

    // The last picture is the finished screen: dark, with the title's white type in the middle.
    const RgbaImage f = view_->renderer().ReadFrame();
    if (const char* dir = std::getenv("TORVEX_TEST_PICTURES")) WritePng(std::string(dir) + "/loading.png", f);
    const Region all = Region::Mean(f, 0, 0, 1, 1);
    EXPECT_LT(all.r + all.g + all.b, 0.6);
    EXPECT_GT(Region::Count(f, 0.2f, 0.3f, 0.8f, 0.5f, White), 200);

    // Dressed before its first frame: the race's first picture has its look already.
    int drawn = 0;
    for (const auto& g : rt.scenes().active().objects())
        if (g->GetComponent<MeshRenderer>()) ++drawn;
    EXPECT_GT(drawn, 10);
}

TEST_F(Offscreen, WithoutACameraOnlyTheSkyColourShows) {
    rt.scenes().Register("Empty", [](Scene& s) {
        auto& g = s.CreateObject("box");
        auto& r = g.AddComponent<MeshRenderer>();
        r.mesh = std::make_shared<const Mesh>(MakeBox({100, 100, 100}));
    });
    ASSERT_TRUE(rt.scenes().LoadSceneNow("Empty"));
    RenderList list;
    list.Gather(rt.scenes());
    view_->renderer().RenderScene(list, 320, 180);
    const RgbaImage f = view_->renderer().ReadFrame();
    ASSERT_EQ(f.width, 320);
    EXPECT_EQ(Differing(f, RgbaImage(320, 180, {f.at(0, 0)[0] / 255.0f, f.at(0, 0)[1] / 255.0f, f.at(0, 0)[2] / 255.0f, 1}), 0,
                        0, 1, 1, 0.01),
              0);
    EXPECT_EQ(view_->stats().drawCalls, 0);
}

TEST_F(Offscreen, ScreenshotCommandWritesEachCameraRig) {
    const auto dir = std::filesystem::temp_directory_path();
    RgbaImage pictures[2];
    for (int rig : {1, 3}) {
        game::GameOptions o;
        o.screenshot = (dir / ("torvex_rig" + std::to_string(rig) + ".png")).string();
        o.camera = rig;
        o.frames = 5;
        o.width = 320;
        o.height = 180;
        std::ostringstream out, err;
        ASSERT_EQ(game::RunScreenshot(o, out, err), 0) << err.str();
        EXPECT_NE(out.str().find("320x180"), std::string::npos) << out.str();
        EXPECT_TRUE(std::filesystem::file_size(*o.screenshot) > 1000);
        std::filesystem::remove(*o.screenshot);
    }
    window_->MakeCurrent();

    game::GameOptions bad;
    bad.screenshot = (dir / "torvex_none.png").string();
    bad.scene = "NoSuchScene";
    std::ostringstream out, err;
    EXPECT_EQ(game::RunScreenshot(bad, out, err), game::kExitBadArguments);
    EXPECT_NE(err.str().find("NoSuchScene"), std::string::npos);
    window_->MakeCurrent();
}

}  // namespace
}  // namespace torvex
