#pragma once
// The race's pause button and pause menus, and two pieces of the race display kept current
// every frame: the DRS button and the damage bar of the player's car.
//
// Pausing an offline race freezes it (time scale 0) and pauses the car's engine sound;
// resuming undoes both. An online race cannot be frozen: its pause menu shows while the race
// goes on. The pause state is the class's, shared by every pause control of the running
// scene, and cleared whenever a race scene starts.
//
// Keys and pad buttons reach it through the virtual buttons "Pause" and "DRS" (one action
// per press). A press that a menu widget has already acted on in the same frame (Escape is
// also the pause menu's way back) is not taken again, and while the options panel is up the
// panel's own way back has the key.

#include "core/race_setup.h"
#include "platform/engine/component.h"
#include "platform/ui/widgets.h"

namespace torvex {

class Dot_Truck_Controller;

class PauseControl : public Component {
public:
    /// (damage taken) from which the bar shows the medium and the hard pictures.
    static constexpr float kMediumDamage = 50;
    static constexpr float kHardDamage = 75;

    // Shared pause state: the race is paused; a tap on the pause button waits to be handled.
    static inline thread_local bool isPause = false;  // per thread, like every race's globals
    static inline bool buttonPause = false;

    // Editor values.
    GameObject* pauseMenu = nullptr;             ///< offline races
    GameObject* pauseMenuMultiplayer = nullptr;  ///< online races
    GameObject* car = nullptr;                   ///< the player's car; may be unset
    GameObject* pause = nullptr;                 ///< the pause button on the race display (or its group)
    GameObject* optionsPanel = nullptr;
    Button* buttonDRS = nullptr;                 ///< its sprite is the DRS picture
    Sprite drsAvailableSprite, drsNotAvailable, drsON;
    Slider* damageIndicator = nullptr;           ///< 0..90: the damage taken
    Image* fill = nullptr;                       ///< the bar's fill
    Sprite lowDamage, mediumDamage, hardDamage;
    GameObject* boxMessage = nullptr;            ///< calls the player into the pits
    RaceSetup setup;                             ///< an online race's menu leaves it running

    void Start() override;
    void Update() override;

    // Buttons.
    /// Asks for a pause toggle, handled in the next frame step: two taps in one frame toggle once.
    void PauseButton() { buttonPause = true; }
    void Pause();
    void Resume();
    void Restart();
    void QuitRace();
    void Options();
    void DRSOn();
    /// Leaves the online game (as its disconnect does) and goes back to the lobby.
    void QuitMultiplayer();
    bool GetNetworkStatus() const { return destroyNetwork; }

    /// The window lost the focus: the race is paused after the next frame step, whatever else
    /// was asked in this one; a paused race stays paused.
    void PauseIfRunning() { buttonPause = !isPause; }

    bool online() const { return isOnline; }

private:
    GameObject* shownMenu() const { return isOnline ? pauseMenuMultiplayer : pauseMenu; }
    Dot_Truck_Controller* namedCar() const;
    void ReadKeys();
    void UpdateDrsButton();
    void UpdateDamage();

    bool isOnline = false;
    bool drsAvailable = false;
    bool destroyNetwork = false;
    // The keys' last state, and the menus as the last frame step left them.
    bool pauseHeld = false, drsHeld = false;
    bool pauseSeen = false, optionsSeen = false;
};

}  // namespace torvex
