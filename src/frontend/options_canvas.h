#pragma once
// On the race's "Canvas": shows the on-screen driving buttons of the chosen steering method
// (five for buttons: throttle, brake, reverse, left, right; three for tilt: throttle, brake,
// reverse) and carries the in-race reset button.

#include <string>

#include "core/race_setup.h"
#include "platform/engine/component.h"

namespace torvex {

class OptionsCanvas : public Component {
public:
    // Editor values: the touch method's buttons, then the tilt method's.
    GameObject* aceleradorNormal = nullptr;
    GameObject* frenoNormal = nullptr;
    GameObject* reversaNormal = nullptr;
    GameObject* izqNormal = nullptr;
    GameObject* derNormal = nullptr;
    GameObject* aceleradorGiro = nullptr;
    GameObject* frenoGiro = nullptr;
    GameObject* reversaGiro = nullptr;
    RaceSetup setup;  ///< an online race's reset leaves the car where it is

    void Start() override;

    /// Exactly "Touch": the five button-steering buttons; anything else: the three of tilt.
    void ComprobeOptions(const std::string& method);
    /// The reset button: the car back onto the racing line, except in an online race, where
    /// the car stays and the request is only noted.
    void SetRestartButton();
    void SetRestart(bool set) { restartCar = set; }
    bool GetRestart() const { return restartCar; }

    const std::string& controls() const { return controlOptions; }

private:
    std::string controlOptions = "Touch";
    bool restartCar = false;
};

}  // namespace torvex
