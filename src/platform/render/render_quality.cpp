/*
 * Maps each quality preset to its values and its text name, finds the first setting that is not an
 * offered choice, and picks a starting preset from the OpenGL renderer's name. The functions keep
 * no state; they share the name table here and the choice tables in the header.
 */
#include "platform/render/render_quality.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

namespace torvex {

namespace {

// Indexed by the enum's value in both directions, so the order must follow QualityPreset: High is
// 2 and gives "high".
constexpr std::array<std::string_view, 4> kNames = {"low", "medium", "high", "custom"};

// Exact comparison, with no tolerance: 0.75 is found among the render scales, 0.7 is refused
// rather than rounded.
template <class T, size_t N>
bool OneOf(T v, const T (&choices)[N]) {
    return std::find(std::begin(choices), std::end(choices), v) != std::end(choices);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // can be, hence the unsigned step.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

RenderQuality PresetQuality(QualityPreset preset) {
    switch (preset) {
        case QualityPreset::Low: return {0.5f, 0, 1, 400.0f, 0.25f};
        case QualityPreset::Medium: return {0.75f, 1024, 2, 800.0f, 0.5f};
        // High and Custom both end in the struct's member defaults, so changing a default in the
        // header changes these two presets.
        case QualityPreset::High:
        case QualityPreset::Custom: break;
    }
    return {};
}

std::string_view PresetName(QualityPreset preset) { return kNames[static_cast<size_t>(preset)]; }

std::optional<QualityPreset> PresetNamed(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<QualityPreset>(i);
    return std::nullopt;
}

std::string QualityProblem(const RenderQuality& q) {
    if (!OneOf(q.renderScale, kRenderScales))
        return "render scale " + std::to_string(q.renderScale) + " is none of 0.5, 0.75, 1";
    if (!OneOf(q.shadowMapSize, kShadowMapSizes))
        return "shadow map size " + std::to_string(q.shadowMapSize) + " is none of 0 (off), 1024, 2048";
    if (!OneOf(q.antiAliasing, kAntiAliasings))
        return "anti-aliasing " + std::to_string(q.antiAliasing) + " is none of 1, 2, 4 samples";
    if (!OneOf(q.drawDistance, kDrawDistances))
        return "draw distance " + std::to_string(q.drawDistance) + " m is none of 400, 800, 1500";
    if (!OneOf(q.sceneryDensity, kSceneryDensities))
        return "scenery density " + std::to_string(q.sceneryDensity) + " is none of 0.25, 0.5, 1";
    return {};
}

bool IsSoftwareRenderer(std::string_view rendererName) {
    const std::string name = Lower(rendererName);
    for (std::string_view soft : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "gdi generic",
                                  "apple software renderer", "swrast"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

QualityPreset FirstStartPreset(std::string_view rendererName) {
    return IsSoftwareRenderer(rendererName) ? QualityPreset::Low : QualityPreset::High;
}

}  // namespace torvex
