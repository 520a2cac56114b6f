#pragma once
// Takes the four opponents out of a time trial when the race scene starts.

#include "core/race_setup.h"
#include "platform/engine/component.h"

namespace torvex {

class ControlIA : public Component {
public:
    GameObject* car1 = nullptr;
    GameObject* car2 = nullptr;
    GameObject* car3 = nullptr;
    GameObject* car4 = nullptr;
    RaceSetup setup;
    void Start() override;
};

}  // namespace torvex
