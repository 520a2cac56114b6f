#pragma once
// How much a frame draws: the player's trade of looks for speed. Plain values; the renderer
// and the draw list read them each frame, so a change shows on the next frame.
//
// The presets: `High` is the full picture, `Medium` and `Low` draw fewer pixels, a smaller or
// no shadow map, fewer samples, less distance and fewer props; `Custom` is the player's own mix.

#include <optional>
#include <string>
#include <string_view>

namespace torvex {

enum class QualityPreset { Low, Medium, High, Custom };

struct RenderQuality {
    float renderScale = 1.0f;      ///< share of the window's width and height the 3D picture is drawn at
    int shadowMapSize = 2048;      ///< (texels) of the sun's shadow map's side; 0 draws no shadows
    int antiAliasing = 4;          ///< samples per pixel: 1 (none), 2 or 4
    float drawDistance = 1500.0f;  ///< (m) nothing farther is drawn; the haze closes in before it
    float sceneryDensity = 1.0f;   ///< share of the props (trees, buildings) drawn: 0.25, 0.5 or 1

    bool operator==(const RenderQuality&) const = default;
};

/// The values of a preset; `Custom` has High's until the player changes them.
RenderQuality PresetQuality(QualityPreset preset);

/// "low", "medium", "high", "custom".
std::string_view PresetName(QualityPreset preset);
/// The inverse of PresetName; nothing for any other text.
std::optional<QualityPreset> PresetNamed(std::string_view name);

/// The choices each value may take, in the options' order (lowest first).
inline constexpr float kRenderScales[] = {0.5f, 0.75f, 1.0f};
inline constexpr int kShadowMapSizes[] = {0, 1024, 2048};
inline constexpr int kAntiAliasings[] = {1, 2, 4};
inline constexpr float kDrawDistances[] = {400.0f, 800.0f, 1500.0f};
inline constexpr float kSceneryDensities[] = {0.25f, 0.5f, 1.0f};

/// Empty when every value is one of its choices, else one line naming the first that is not.
std::string QualityProblem(const RenderQuality& quality);

/// A renderer that draws on the processor (Mesa's llvmpipe and softpipe, SwiftShader, the
/// Windows and Apple software renderers), by the name OpenGL gives it.
bool IsSoftwareRenderer(std::string_view rendererName);
/// The preset a first start takes on a renderer of that name: low on a software renderer,
/// high on a graphics card.
QualityPreset FirstStartPreset(std::string_view rendererName);

}  // namespace torvex
