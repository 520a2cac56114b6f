#pragma once
// The finish screen of a single race or championship race: half a second after the positions
// controller declares the player's race over, it freezes the game, asks the controller for the
// result and shows it.

#include "platform/engine/component.h"

namespace torvex {

class PositionsController;
class Text;

class FinishRace : public Component {
public:
    static constexpr float kDelay = 0.5f;  ///< (s) of scaled time after the last lap

    GameObject* finishMenu = nullptr;
    GameObject* finishMenuChamp = nullptr;
    Text* textPositionRace = nullptr;   ///< may be unset
    Text* textPositionChamp = nullptr;  ///< may be unset
    GameObject* carUser = nullptr;      ///< required: the player's car

    void Start() override;
    void Update() override;

    // Buttons.
    /// Scores the championship race (once, however often it is pressed) and goes on to the
    /// championship screen.
    void NextRace();
    void CalculatePositions();
    void Restart();
    void MainMenu();

    bool shown() const { return shown_; }

private:
    PositionsController& positions() const;

    int tipoCarrera = 0;
    float delay = 0;  ///< (s)
    bool shown_ = false;
};

}  // namespace torvex
