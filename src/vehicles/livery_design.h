#pragma once
// The 53 liveries of the garage, one per car number: each a design of up to three colours and
// a livery pattern, and the paint the renderer puts on the car's shell. The cars of one season
// share a pattern; a team's colours carry from season to season.

#include <span>

#include "platform/render/material.h"

namespace torvex {

inline constexpr int kLiveryCount = 53;

struct LiveryDesign {
    const char* name;  ///< the livery's field name in the garage ("skinMCL2019")
    int season;        ///< year
    Color base;        ///< sRGB, most of the body
    Color second;      ///< sRGB, the pattern's shape
    Color third;       ///< sRGB, its accent
    Pattern pattern;   ///< one of the livery kinds
    float width;       ///< (m) Material::patternScale
    float angle;       ///< (degrees) Material::patternAngle
    float offset;      ///< (m) Material::patternOffset
    bool matte = false;
};

/// All designs in car order: entry k is car number k + 1.
std::span<const LiveryDesign, kLiveryCount> LiveryDesigns();

/// The design of livery `index` (0-based); any other number wraps around the 53, so -1 is the
/// last and 53 the first.
const LiveryDesign& LiveryDesignAt(int index);

/// The shell's paint for livery `index` (0-based, wrapping as LiveryDesignAt).
Material LiveryMaterial(int index);

/// The season of car number `carNumber` (1..53), or 0 for a number no car has.
int LiverySeason(int carNumber);

}  // namespace torvex
