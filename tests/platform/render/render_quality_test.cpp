// The quality presets and what a stored choice may hold.

#include <gtest/gtest.h>

#include "platform/render/render_quality.h"

namespace torvex {
namespace {

// Checks the rules around a stored graphics choice: the values behind each preset, the names it is
// saved under, the check that refuses values not on offer, and the preset picked from the
// renderer's name on a first start. The presets must themselves pass the check that a custom
// choice goes through, and a default-built `RenderQuality` has to equal the high preset, so
// changing a default changes high and custom together.
TEST(RenderQuality, PresetsStepDownFromHighWhichIsTheFullPicture) {
    EXPECT_EQ(PresetQuality(QualityPreset::High), RenderQuality{}) << "high draws what a frame drew before presets";
    EXPECT_EQ(PresetQuality(QualityPreset::Custom), RenderQuality{}) << "custom starts from high";
    const RenderQuality low = PresetQuality(QualityPreset::Low), mid = PresetQuality(QualityPreset::Medium),
                        high = PresetQuality(QualityPreset::High);
    // An empty string means no problem was found. This also makes a shadow map size of 0 a valid
    // choice, as low uses it.
    for (const RenderQuality& q : {low, mid, high}) EXPECT_EQ(QualityProblem(q), "");
    EXPECT_LT(low.renderScale, mid.renderScale);
    EXPECT_LT(mid.renderScale, high.renderScale);
    EXPECT_EQ(low.shadowMapSize, 0) << "low draws no shadow map";
    EXPECT_LT(mid.shadowMapSize, high.shadowMapSize);
    EXPECT_EQ(low.antiAliasing, 1);
    // Draw distance is compared only between low and medium, and scenery density only between
    // medium and high, so the other neighbours may be equal.
    EXPECT_LT(low.drawDistance, mid.drawDistance);
    EXPECT_LT(mid.sceneryDensity, high.sceneryDensity);
}

TEST(RenderQuality, PresetNamesReadBackAndNothingElseIsOne) {
    for (QualityPreset p : {QualityPreset::Low, QualityPreset::Medium, QualityPreset::High, QualityPreset::Custom})
        EXPECT_EQ(PresetNamed(PresetName(p)), p) << PresetName(p);
    // Names match exactly, by case and spaces too, and a miss gives no value instead of a fallback
    // preset.
    for (const char* bad : {"", "ultra", "High", " low", "low "}) EXPECT_EQ(PresetNamed(bad), std::nullopt) << bad;
}

TEST(RenderQuality, AValueOutsideItsChoicesIsNamed) {
    struct Case {
        const char* what;
        // In order: render scale, shadow map size, samples, draw distance, scenery density. Each
        // row spoils one field. A scale of 0.6 lies within the range but is still refused, since
        // only listed choices count.
        RenderQuality quality;
        const char* named;  // in the problem's line
    } cases[] = {
        {"a scale above one", {2.0f, 2048, 4, 1500, 1}, "render scale"},
        {"a scale between the choices", {0.6f, 2048, 4, 1500, 1}, "render scale"},
        {"a shadow map of no power of the choices", {1, 4096, 4, 1500, 1}, "shadow map size"},
        {"negative shadows", {1, -1, 4, 1500, 1}, "shadow map size"},
        {"eight samples", {1, 2048, 8, 1500, 1}, "anti-aliasing"},
        {"no samples at all", {1, 2048, 0, 1500, 1}, "anti-aliasing"},
        {"a draw distance of zero", {1, 2048, 4, 0, 1}, "draw distance"},
        {"no scenery at all", {1, 2048, 4, 1500, 0}, "scenery density"},
    };
    for (const Case& c : cases) {
        const std::string problem = QualityProblem(c.quality);
        // An accepted value gives an empty line, which holds no field name, so it fails here as
        // well.
        EXPECT_NE(problem.find(c.named), std::string::npos) << c.what << ": " << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line";
    }
}

TEST(RenderQuality, AFirstStartOnASoftwareRendererTakesLow) {
    struct Case {
        // A hardware driver's name may mention LLVM too, as the radeonsi row does, so that word
        // alone must not lead to low.
        const char* renderer;  // as GL_RENDERER names it
        QualityPreset first;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", QualityPreset::Low},
        {"softpipe", QualityPreset::Low},
        {"Google SwiftShader", QualityPreset::Low},
        {"GDI Generic", QualityPreset::Low},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", QualityPreset::High},
        {"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6)", QualityPreset::High},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", QualityPreset::High},
        {"", QualityPreset::High},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstStartPreset(c.renderer), c.first) << c.renderer;
}

}  // namespace
}  // namespace torvex
