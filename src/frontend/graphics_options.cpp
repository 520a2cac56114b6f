/*
 * Turns stored preferences into a checked set of render quality values and lets a panel change
 * them. Reading starts from the preset's values and, for custom, lays each stored setting over
 * them once it passes its checks; the start-up path falls back on a preset chosen by renderer
 * name. In the panel, Start loads the choice, and each later selection or step changes choice_,
 * stores it and redraws the captions and check marks. The store is therefore up to date after each
 * change, with no separate save step.
 */
#include "frontend/graphics_options.h"

#include <cmath>

#include "core/prefs_keys.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/preference_store.h"

namespace torvex {

namespace {

// Rounds instead of truncating, so a product that lands just under a whole number does not show
// one percent too few: 0.75 gives "75%".
std::string Percent(float share) { return std::to_string(static_cast<int>(std::lround(share * 100))) + "%"; }

/// The next of `choices` after `v`, round to the first; the first for a value not among them.
template <class T, size_t N>
T After(T v, const T (&choices)[N]) {
    // The bound stops one short of the end, so choices[i + 1] stays inside the array and the last
    // choice falls through to the return. The match is exact, for floats too.
    for (size_t i = 0; i + 1 < N; ++i)
        if (choices[i] == v) return choices[i + 1];
    return choices[0];
}

}  // namespace

// An empty result has two meanings, told apart by `problem`: an empty line means no quality key is
// stored, a filled one means the stored name was refused. StartQualityChoice depends on that
// difference.
std::optional<QualityChoice> ReadQualityChoice(const PreferenceStore& store, std::string* problem) {
    std::string why;
    std::optional<QualityChoice> out;
    if (store.HasKey(prefkeys::kQuality)) {
        const std::string name = store.GetString(prefkeys::kQuality);
        if (auto preset = PresetNamed(name)) {
            // Begins with the preset's own values, so a custom setting that is missing or refused
            // still has a usable one.
            QualityChoice c{*preset, PresetQuality(*preset)};
            // Each stored custom value, checked on its own against high's others.
            auto custom = [&](std::string_view key, PrefType type, auto&& set) {
                // Custom values left in the store are ignored under the other presets. A missing
                // key is no problem, and returning here means the Find below has an entry to look
                // at.
                if (*preset != QualityPreset::Custom || !store.HasKey(key)) return;
                if (const PrefType stored = store.Find(key)->type(); stored != type) {
                    // Only the first problem is kept, since the caller gets one line; later bad
                    // settings are still skipped.
                    if (why.empty())
                        why = "Graphics: the stored " + std::string(key) + " is a " +
                              std::string(PrefTypeName(stored)) + ", not a " + std::string(PrefTypeName(type)) +
                              "; high's is drawn";
                    return;
                }
                // A fresh probe for each key means a problem found can only come from this value,
                // and c.quality is touched only after the check passes.
                RenderQuality probe;
                set(probe, key);
                if (std::string bad = QualityProblem(probe); !bad.empty()) {
                    if (why.empty()) why = "Graphics: the stored " + bad + "; high's is drawn";
                    return;
                }
                set(c.quality, key);
            };
            custom(prefkeys::kQualityRenderScale, PrefType::Float,
                   [&](RenderQuality& q, auto k) { q.renderScale = store.GetFloat(k); });
            custom(prefkeys::kQualityShadows, PrefType::Int,
                   [&](RenderQuality& q, auto k) { q.shadowMapSize = store.GetInt(k); });
            custom(prefkeys::kQualityAntiAliasing, PrefType::Int,
                   [&](RenderQuality& q, auto k) { q.antiAliasing = store.GetInt(k); });
            custom(prefkeys::kQualityDrawDistance, PrefType::Float,
                   [&](RenderQuality& q, auto k) { q.drawDistance = store.GetFloat(k); });
            custom(prefkeys::kQualityScenery, PrefType::Float,
                   [&](RenderQuality& q, auto k) { q.sceneryDensity = store.GetFloat(k); });
            out = c;
        } else {
            why = "Graphics: the stored quality '" + name + "' is none of low, medium, high, custom";
        }
    }
    // Written even when nothing was refused, so a string the caller reuses does not keep an old
    // message.
    if (problem) *problem = why;
    return out;
}

void StoreQualityChoice(PreferenceStore& store, const QualityChoice& choice) {
    store.SetString(prefkeys::kQuality, PresetName(choice.preset));
    // The other presets leave the five custom keys as they were. Reading skips them then, and a
    // later change to custom overwrites them all.
    if (choice.preset != QualityPreset::Custom) return;
    const RenderQuality& q = choice.quality;
    store.SetFloat(prefkeys::kQualityRenderScale, q.renderScale);
    store.SetInt(prefkeys::kQualityShadows, q.shadowMapSize);
    store.SetInt(prefkeys::kQualityAntiAliasing, q.antiAliasing);
    store.SetFloat(prefkeys::kQualityDrawDistance, q.drawDistance);
    store.SetFloat(prefkeys::kQualityScenery, q.sceneryDensity);
}

QualityChoice StartQualityChoice(PreferenceStore& store, std::string_view rendererName) {
    std::string problem;
    std::optional<QualityChoice> stored = ReadQualityChoice(store, &problem);
    if (!problem.empty()) Log::Write(problem);
    // A custom mix with one refused setting still returns here, after its log line; only a missing
    // or unknown preset goes on to the renderer's preset.
    if (stored) return *stored;
    const QualityPreset first = FirstStartPreset(rendererName);
    const QualityChoice choice{first, PresetQuality(first)};
    // Stores only when the key was absent. After a refused name the store keeps that name, so the
    // next start refuses it again unless the player has chosen something meanwhile.
    if (problem.empty()) {
        StoreQualityChoice(store, choice);
        Log::Write("Graphics: first start on " + std::string(rendererName) + ", the " +
                   std::string(PresetName(first)) + " preset");
    } else {
        Log::Write("Graphics: the " + std::string(PresetName(first)) + " preset is drawn for this renderer");
    }
    return choice;
}

std::string GraphicsCaption(QualityPreset preset) {
    std::string name(PresetName(preset));
    // Plain ASCII arithmetic: 'l' is 108, less 97 plus 65 is 76, 'L'. It needs a name that is not
    // empty and starts with a lowercase letter.
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return "Graphics: " + name;
}

std::string GraphicsOptions::SettingCaption(int index, const RenderQuality& q) {
    switch (index) {
        case 0: return "Render scale: " + Percent(q.renderScale);
        case 1: return "Shadows: " + (q.shadowMapSize ? std::to_string(q.shadowMapSize) : std::string("off"));
        case 2:
            // Both 0 and 1 read as "off"; 4 reads as "4x".
            return "Anti-aliasing: " + (q.antiAliasing > 1 ? std::to_string(q.antiAliasing) + "x" : std::string("off"));
        case 3: return "Draw distance: " + std::to_string(static_cast<int>(q.drawDistance)) + " m";
        default: return "Scenery: " + Percent(q.sceneryDensity);
    }
}

void GraphicsOptions::Start() {
    TORVEX_ASSERT(optionsPanel && graphicsPanel && openButton, "the graphics panel has its panels and open button");
    // A refused value was logged by the window's start; the panel shows what is drawn.
    choice_ = ReadQualityChoice(PlayerPrefs()).value_or(QualityChoice{});
    Show();
}

void GraphicsOptions::Open() {
    optionsPanel->SetActive(false);
    graphicsPanel->SetActive(true);
}

void GraphicsOptions::Close() {
    graphicsPanel->SetActive(false);
    optionsPanel->SetActive(true);
}

// The new value is built in full before it is assigned, so choice_.quality can be read on the
// right. Going from low to custom stores low's five values as the starting mix.
void GraphicsOptions::SelectPreset(QualityPreset preset) {
    // Custom keeps what is drawn now, for the player to change.
    choice_ = {preset, preset == QualityPreset::Custom ? choice_.quality : PresetQuality(preset)};
    StoreQualityChoice(PlayerPrefs(), choice_);
    Show();
}

void GraphicsOptions::Step(int setting) {
    // A reference into choice_, so the stepped value is already in place when the choice is stored
    // below.
    RenderQuality& q = choice_.quality;
    switch (setting) {
        case 0: q.renderScale = After(q.renderScale, kRenderScales); break;
        case 1: q.shadowMapSize = After(q.shadowMapSize, kShadowMapSizes); break;
        case 2: q.antiAliasing = After(q.antiAliasing, kAntiAliasings); break;
        case 3: q.drawDistance = After(q.drawDistance, kDrawDistances); break;
        default: q.sceneryDensity = After(q.sceneryDensity, kSceneryDensities); break;
    }
    // Set even when the step lands back on a preset's exact values; only the select handlers
    // return to a named preset.
    choice_.preset = QualityPreset::Custom;
    StoreQualityChoice(PlayerPrefs(), choice_);
    Show();
}

void GraphicsOptions::Show() {
    openButton->label = GraphicsCaption(choice_.preset);
    // The preset's numeric value is the index into `checks`, so the enum order must stay low,
    // medium, high, custom. Unset marks are skipped.
    for (int i = 0; i < kPresets; ++i)
        if (checks[i]) checks[i]->SetActive(static_cast<int>(choice_.preset) == i);
    for (int i = 0; i < kSettings; ++i)
        if (settings[i]) settings[i]->label = SettingCaption(i, choice_.quality);
}

}  // namespace torvex
