#pragma once
// The splash screen, the game's first scene: after `duration` seconds it loads the main menu.

#include "platform/engine/component.h"

namespace torvex {

class Logo : public Component {
public:
    int duration = 2;  ///< (s)

    void Update() override;

private:
    float time_ = 0;  ///< (s) since the scene started
    bool loading_ = false;
};

}  // namespace torvex
