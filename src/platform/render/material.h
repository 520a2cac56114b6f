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
    Livery,   ///< base colour with a band of second colour along u's middle (`patternScale` m wide)
};

struct Material {
    Color baseColor{0.8f, 0.8f, 0.8f, 1};  ///< sRGB
    Color secondColor{0.2f, 0.2f, 0.2f, 1};  ///< sRGB, the pattern's other colour
    Pattern pattern = Pattern::Solid;
    float patternScale = 1.0f;  ///< (m) in the mesh's uvs
    float patternAngle = 0.0f;  ///< (degrees) turns the pattern in the uv plane
    float specular = 0.2f;      ///< 0 matte … 1 glossy
    float smoothness = 0.5f;    ///< 0 broad highlight … 1 sharp
    Color emissive{0, 0, 0, 1};  ///< sRGB, added unlit (lamps, signs)
    bool doubleSided = false;   ///< drawn from both sides (thin panels)

    bool operator==(const Material&) const = default;
};

}  // namespace torvex
