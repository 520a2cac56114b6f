#pragma once
// How a surface looks: a base colour and an optional procedural pattern, lit by the sun and
// the lamps. Plain values, compared as a whole: renderers with equal materials share a batch,
// so a livery is one material and a circuit has a handful.

#include "platform/ui/widgets.h"

namespace torvex {

enum class Pattern {
    Solid,    ///< base colour only
    Stripes,  ///< bands of base and second colour across v, `patternScale` m each
    Checker,  ///< squares of `patternScale` m in u and v
    Speckle,  ///< fine noise between base and second colour (asphalt, grass)
    // Livery kinds: shapes in the car body's frame (m; origin on the ground under the middle,
    // x right, y up, nose toward +z) in the second colour, with accents in the third.
    Livery,         ///< a centre band `patternScale` wide, edged `patternOffset` wide in the third
    LiveryStripes,  ///< twin stripes nose to tail, `patternScale` wide and `patternOffset` off the
                    ///< middle; the third colour between them
    LiverySplit,    ///< second colour ahead of a line across the car at z = `patternOffset` (0.4 m up),
                    ///< leaning back `patternAngle` from upright; a `patternScale` band of third on it
    LiveryFlash,    ///< second colour on the flanks outside a line `patternOffset` off the middle at
                    ///< z = 0, running out `patternAngle` toward the nose; a `patternScale` third edge
    LiveryChevron,  ///< a band `patternScale` deep in a V with its tip at z = `patternOffset`, arms swept
                    ///< back `patternAngle` from square; the nose ahead of it in the third colour
};

struct Material {
    Color baseColor{0.8f, 0.8f, 0.8f, 1};  ///< sRGB
    Color secondColor{0.2f, 0.2f, 0.2f, 1};  ///< sRGB, the pattern's other colour
    Color thirdColor{0.95f, 0.95f, 0.95f, 1};  ///< sRGB, a livery's accent
    Pattern pattern = Pattern::Solid;
    float patternScale = 1.0f;  ///< (m) in the mesh's uvs; livery kinds: see Pattern
    float patternAngle = 0.0f;  ///< (degrees) turns the pattern in the uv plane; livery kinds: see Pattern
    float patternOffset = 0.0f;  ///< (m) livery kinds: where the shape sits (see Pattern)
    float specular = 0.2f;      ///< 0 matte … 1 glossy
    float smoothness = 0.5f;    ///< 0 broad highlight … 1 sharp
    Color emissive{0, 0, 0, 1};  ///< sRGB, added unlit (lamps, signs)
    bool doubleSided = false;   ///< drawn from both sides (thin panels)
    /// 1 solid; below it see-through, drawn over every solid surface without hiding any
    float opacity = 1.0f;

    bool operator==(const Material&) const = default;
};

/// One colour and its highlight.
inline Material Plain(const Color& base, float specular, float smoothness = 0.5f) {
    Material m;
    m.baseColor = base;
    m.specular = specular;
    m.smoothness = smoothness;
    return m;
}

/// Two colours in a speckle `scale` (m) across.
inline Material Speckled(const Color& base, const Color& second, float scale, float specular, float smoothness) {
    Material m = Plain(base, specular, smoothness);
    m.secondColor = second;
    m.pattern = Pattern::Speckle;
    m.patternScale = scale;
    return m;
}

}  // namespace torvex
