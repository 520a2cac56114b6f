#pragma once
// Which livery a car body wears: an index into the game's livery list (car number minus one).
// The renderer paints the body from it; the race logic only sets it.

#include "platform/engine/component.h"

namespace torvex {

class LiveryRenderer : public Component {
public:
    int livery = 0;  ///< 0-based: car number 1 wears livery 0
};

}  // namespace torvex
