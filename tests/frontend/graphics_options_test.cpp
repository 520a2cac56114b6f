// The graphics quality: what is stored and read back, what a first start picks, what a bad
// stored value becomes, and the panel that changes it from the options screen.

#include <gtest/gtest.h>

#include "core/prefs_keys.h"
#include "frontend/graphics_options.h"
#include "frontend/menu_context.h"
#include "platform/engine/log.h"
#include "platform/prefs/preference_store.h"

namespace torvex {
namespace {

// Checks the graphics quality first by calling the store, read and start functions on in-memory
// stores, then by pressing the options screen's handlers. StoreQualityChoice writes a choice under
// the quality keys, ReadQualityChoice turns them back into an optional choice plus a problem text,
// and StartQualityChoice keeps a usable stored choice and otherwise goes by the renderer's name.
// The screen test looks at the same keys, so a press is proved by what lands in the preferences as
// well as by the labels and check marks.
TEST(QualityChoice, EachPresetAndACustomMixReadBackAsStored) {
    // The mix starts from High and differs in three fields, so a reader that answered Custom with
    // a whole preset would fail. The shadow size of 0 must come back as 0 and not be taken for a
    // missing value.
    RenderQuality mix = PresetQuality(QualityPreset::High);
    mix.renderScale = 0.75f;
    mix.shadowMapSize = 0;
    mix.sceneryDensity = 0.25f;
    const QualityChoice cases[] = {
        {QualityPreset::Low, PresetQuality(QualityPreset::Low)},
        {QualityPreset::Medium, PresetQuality(QualityPreset::Medium)},
        {QualityPreset::High, PresetQuality(QualityPreset::High)},
        {QualityPreset::Custom, mix},
    };
    for (const QualityChoice& c : cases) {
        // A new store for each case keeps one preset's values from answering for a key the next
        // one failed to write.
        PreferenceStore store = PreferenceStore::InMemory();
        StoreQualityChoice(store, c);
        std::string problem;
        EXPECT_EQ(ReadQualityChoice(store, &problem), c) << PresetName(c.preset);
        EXPECT_EQ(problem, "");
    }
}

TEST(QualityChoice, AFirstStartPicksByTheRendererAndStoresItALaterStartKeepsTheStoredOne) {
    PreferenceStore store = PreferenceStore::InMemory();
    EXPECT_EQ(ReadQualityChoice(store), std::nullopt) << "nothing stored: a first start";
    EXPECT_EQ(StartQualityChoice(store, "llvmpipe (LLVM 15.0.6, 256 bits)").preset, QualityPreset::Low);
    EXPECT_EQ(store.GetString(prefkeys::kQuality), "low");
    // The player then chose high; a graphics card or not, high it stays.
    StoreQualityChoice(store, {QualityPreset::High, PresetQuality(QualityPreset::High)});
    // This renderer is of the kind that gave Low above, so High can only have come from the store.
    EXPECT_EQ(StartQualityChoice(store, "llvmpipe").preset, QualityPreset::High);

    // A second, empty store is needed because the first now holds a choice, which wins over the
    // renderer.
    PreferenceStore card = PreferenceStore::InMemory();
    EXPECT_EQ(StartQualityChoice(card, "AMD Radeon RX 580").preset, QualityPreset::High);
}

TEST(QualityChoice, ABadStoredValueIsRefusedInOneLineAndTheRestKept) {
    struct Case {
        const char* what;
        // Writes the raw keys directly, since StoreQualityChoice takes a typed choice and could
        // not put text where a float belongs.
        std::function<void(PreferenceStore&)> store;
        std::optional<QualityPreset> preset;  // what is read
        RenderQuality quality;                // ... with these values
        const char* named;                    // in the one line
    };
    // In a custom choice, a value that is refused or absent reads as High's. With scale 0.5 and
    // shadow size 4096 stored, the scale is kept and the shadow size falls back to High's.
    RenderQuality highBut = PresetQuality(QualityPreset::High);
    highBut.renderScale = 0.5f;
    const Case cases[] = {
        {"an unknown preset",
         [](PreferenceStore& s) { s.SetString(prefkeys::kQuality, "ultra"); }, std::nullopt, {}, "'ultra'"},
        {"a shadow map of no size offered, beside a good scale",
         [](PreferenceStore& s) {
             s.SetString(prefkeys::kQuality, "custom");
             s.SetFloat(prefkeys::kQualityRenderScale, 0.5f);
             s.SetInt(prefkeys::kQualityShadows, 4096);
         },
         QualityPreset::Custom, highBut, "shadow map size 4096"},
        {"a scale stored as text",
         [](PreferenceStore& s) {
             s.SetString(prefkeys::kQuality, "custom");
             s.SetString(prefkeys::kQualityRenderScale, "half");
         },
         QualityPreset::Custom, PresetQuality(QualityPreset::High), "QualityRenderScale is a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreferenceStore store = PreferenceStore::InMemory();
        c.store(store);
        std::string problem;
        const auto read = ReadQualityChoice(store, &problem);
        EXPECT_EQ(read.has_value(), c.preset.has_value());
        // Guards both dereferences: the unknown preset has nothing on either side to compare.
        if (read && c.preset) {
            EXPECT_EQ(read->preset, *c.preset);
            EXPECT_EQ(read->quality, c.quality);
        }
        EXPECT_NE(problem.find(c.named), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos);
        // A start logs it and draws the renderer's preset without writing over the bad value.
        LogCapture log;
        const std::string before = store.GetString(prefkeys::kQuality);
        StartQualityChoice(store, "llvmpipe");
        EXPECT_TRUE(log.Contains(c.named));
        EXPECT_EQ(store.GetString(prefkeys::kQuality), before) << "nothing lost";
    }
}

class GraphicsScreen : public testing::MenuContext {};

TEST_F(GraphicsScreen, PresetsAndStepsAreStoredAsPressedAndTheOpenButtonNamesThePreset) {
    // Stored before the menu starts, so the label and the check mark seen first must come from the
    // preferences and not from a press.
    prefs.SetString(prefkeys::kQuality, "medium");
    ToMainMenu();
    Press({"Options"});
    ASSERT_TRUE(ui.Expect("Options"));
    const GraphicsOptions& g = Screen<GraphicsOptions>();
    EXPECT_EQ(g.openButton->label, "Graphics: Medium");
    Press({"OpenGraphics"});
    EXPECT_FALSE(g.optionsPanel->activeSelf()) << "the graphics panel takes the options' place";
    EXPECT_TRUE(g.graphicsPanel->activeSelf());
    // The checks are indexed by preset: here 0 is low, 1 is medium and 3 is custom.
    EXPECT_TRUE(g.checks[1]->activeSelf());
    EXPECT_EQ(g.settings[0]->label, "Render scale: 75%");

    Press({"SelectLow"});
    EXPECT_EQ(prefs.GetString(prefkeys::kQuality), "low");
    EXPECT_EQ(g.settings[1]->label, "Shadows: off");
    EXPECT_TRUE(g.checks[0]->activeSelf());
    EXPECT_FALSE(g.checks[1]->activeSelf());

    // A step from low's shadows makes the mix the player's own.
    Press({"NextShadows"});
    EXPECT_EQ(prefs.GetString(prefkeys::kQuality), "custom");
    EXPECT_EQ(prefs.GetInt(prefkeys::kQualityShadows), 1024);
    EXPECT_EQ(prefs.GetFloat(prefkeys::kQualityRenderScale), 0.5f) << "the rest of low kept";
    EXPECT_TRUE(g.checks[3]->activeSelf());
    EXPECT_EQ(g.openButton->label, "Graphics: Custom");
    // Round its choices and back to the first.
    Press({"NextAntiAliasing", "NextAntiAliasing", "NextAntiAliasing"});
    EXPECT_EQ(prefs.GetInt(prefkeys::kQualityAntiAliasing), 1);

    Press({"CloseGraphics"});
    EXPECT_TRUE(g.optionsPanel->activeSelf());
    EXPECT_FALSE(g.graphicsPanel->activeSelf());
    // Reads through ReadQualityChoice and not key by key, which shows that a mix made by presses
    // is one the reader accepts.
    EXPECT_EQ(ReadQualityChoice(prefs)->quality.shadowMapSize, 1024);
}

}  // namespace
}  // namespace torvex
