#pragma once
// The finish screen of a single race or championship race: half a second after the positions
// controller declares the player's race over, it freezes the game and shows the race's result
// as the controller made it: the place, the coins paid, the five cars.

#include <vector>

#include "core/race_setup.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace torvex {

class Image;
class PositionsController;
struct RaceResult;
class Text;

/// One row of the single race's results table.
struct ResultRow {
    Text* place = nullptr;
    Text* driver = nullptr;
    Text* laps = nullptr;
    Text* best = nullptr;  ///< best lap
};

class FinishRace : public Component {
public:
    static constexpr float kDelay = 0.5f;  ///< (s) of scaled time after the last lap

    GameObject* finishMenu = nullptr;
    GameObject* finishMenuChamp = nullptr;
    Text* textPositionRace = nullptr;   ///< may be unset
    Text* textPositionChamp = nullptr;  ///< may be unset
    GameObject* carUser = nullptr;      ///< required: the player's car
    /// Under the single race's position and coins: the five cars in finishing order; may be
    /// empty. Filled only where the position text is set.
    std::vector<ResultRow> results;
    Image* coinIcon = nullptr;          ///< beside the coins; may be unset
    RaceSetup setup;                    ///< only single races and championship races finish here

    void Start() override;
    void Update() override;

    // Buttons.
    /// Scores the championship race (once, however often it is pressed) and goes on to the
    /// championship screen.
    void NextRace();
    void CalculatePositions();
    void Restart();
    void MainMenu();
    /// Asks to watch the race again; whoever keeps replays listens.
    void WatchReplay() { onWatchReplay.Invoke(); }
    Event<> onWatchReplay;

    bool shown() const { return shown_; }

private:
    PositionsController& positions() const;
    void Show(const RaceResult& result);
    void ShowResults(const RaceResult& result);
    void PlaceCoinIcon(int coins);

    float delay = 0;  ///< (s)
    bool shown_ = false;
};

}  // namespace torvex
