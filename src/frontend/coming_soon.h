#pragma once
// A screen still to come: it says what will be there, and its one button leads back.

#include <string>

#include "platform/engine/component.h"

namespace torvex {

class ComingSoon : public Component {
public:
    std::string backScene;      ///< where Back goes
    bool destroyMusic = false;  ///< the way back to the main menu, whose scene brings its own music

    void Back();
};

}  // namespace torvex
