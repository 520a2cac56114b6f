#pragma once
// The online side's mode menu: each button stores the online mode where it has one and loads
// the scene that begins it. And the way back to it from the online screens.

#include <string_view>

#include "platform/engine/component.h"

namespace torvex {

class GameObject;

class MenuMultiplayer : public Component {
public:
    GameObject* loadingScreen = nullptr;  ///< may be unset: covers the screen while a mode loads

    /// Hides the loading screen and pauses the menus' music while it plays.
    void Start() override;

    void TimeTrialMulti();
    void RaceMulti();
    void ChallengeMode();
    void NewTestOnline();
    void LoadOnlineV3();
    void TestPubli();
    void Back();

private:
    /// Stores `raceType` unless it is 0, and loads `scene` behind the loading screen.
    void Begin(int raceType, std::string_view scene);
};

/// The online screens' way back to the multiplayer menu.
class Multiplayer : public Component {
public:
    void BackRaces();
};

}  // namespace torvex
