#pragma once
// On the race's "Canvas": shows the on-screen driving buttons of the chosen steering method
// (five for buttons: throttle, brake, reverse, left, right; three for tilt: throttle, brake,
// reverse) and carries the in-race reset button. The buttons are on screen only on a touch
// screen: hidden while keys or a pad drive, shown from the first touch, or always when the
// player asks ("TouchButtons").

#include <string>

#include "core/race_setup.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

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
    GameObject* pads = nullptr;  ///< holds the eight driving buttons; shown on a touch screen

    void Start() override;
    void Update() override;
    /// On: the driving buttons stay on screen without a touch.
    void SetAlwaysShown(bool on);
    bool padsShown() const { return pads && pads->activeSelf(); }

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
    bool alwaysShown = false;
};

}  // namespace torvex
