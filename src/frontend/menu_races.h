#pragma once
// The mode menu: single race, time trial, championship, the multiplayer menu, and back.

#include "platform/engine/component.h"

namespace torvex {

class MenuRaces : public Component {
public:
    /// The menus' music goes on again when a race left it paused.
    void Start() override;

    void Race();
    void TimeTrial();
    void Championship();
    void Multiplayer();
    /// Back to the main menu, whose scene brings its own music: this one goes.
    void Back();
};

}  // namespace torvex
