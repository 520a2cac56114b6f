#pragma once
// The graphics quality the player chose: a preset (low, medium, high) or a mix of their own
// (custom), stored with the options and drawn from the next frame on, in the scene "Options"
// and in a race's options panel alike. A first start takes the preset that suits the renderer
// (a software renderer gets low) and stores it.
//
// `GraphicsOptions` is the panel's component: the four presets with their check marks and a
// button per setting that steps through its choices (a step makes the mix custom).

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/render/render_quality.h"
#include "platform/ui/widgets.h"

namespace torvex {

class PreferenceStore;

struct QualityChoice {
    QualityPreset preset = QualityPreset::High;
    RenderQuality quality;  ///< the preset's values, or the mix for custom

    bool operator==(const QualityChoice&) const = default;
};

/// The stored choice; nothing when none is stored (a first start). A stored value that is none
/// of its choices is refused: `problem` gets one line naming it, and the choice keeps what is
/// sound (an unknown preset: nothing; a bad custom value: high's for that setting). The store
/// is left as it is.
std::optional<QualityChoice> ReadQualityChoice(const PreferenceStore& store, std::string* problem = nullptr);
/// Stores the preset, and for custom its values.
void StoreQualityChoice(PreferenceStore& store, const QualityChoice& choice);
/// The choice for this run: the stored one, else the renderer's first-start preset, stored
/// (not over a stored value that was refused). Refusals go to the log.
QualityChoice StartQualityChoice(PreferenceStore& store, std::string_view rendererName);

/// "Graphics: Low", the open button's caption.
std::string GraphicsCaption(QualityPreset preset);

class GraphicsOptions : public Component {
public:
    static constexpr int kPresets = 4;
    static constexpr int kSettings = 5;

    // Editor values.
    GameObject* optionsPanel = nullptr;   ///< hidden while this panel is open
    GameObject* graphicsPanel = nullptr;  ///< this panel, hidden until opened
    Button* openButton = nullptr;         ///< on the options panel; its label names the preset
    GameObject* checks[kPresets] = {};    ///< check marks of low, medium, high, custom
    Button* settings[kSettings] = {};     ///< render scale, shadows, anti-aliasing, draw distance, scenery

    void Start() override;

    // Handlers.
    void Open();
    void Close();
    void SelectLow() { SelectPreset(QualityPreset::Low); }
    void SelectMedium() { SelectPreset(QualityPreset::Medium); }
    void SelectHigh() { SelectPreset(QualityPreset::High); }
    void SelectCustom() { SelectPreset(QualityPreset::Custom); }
    void NextRenderScale() { Step(0); }
    void NextShadows() { Step(1); }
    void NextAntiAliasing() { Step(2); }
    void NextDrawDistance() { Step(3); }
    void NextScenery() { Step(4); }

    const QualityChoice& choice() const { return choice_; }

    /// The caption of setting `index` at `quality` ("Render scale: 75%").
    static std::string SettingCaption(int index, const RenderQuality& quality);

private:
    void SelectPreset(QualityPreset preset);
    void Step(int setting);
    void Show();

    QualityChoice choice_;
};

}  // namespace torvex
