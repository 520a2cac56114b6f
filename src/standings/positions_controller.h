#pragma once
// On "GameController": sets up the field when a race scene starts (grid, opponents present or
// not, lap count, championship grid and liveries), ranks the player live every frame, notes
// the order in which the cars complete the race distance, decides when the race is over and
// then stops every car and makes the race's one result (places, times, the reward paid, the
// championship points to score). It sees the cars only as RaceCars.

#include <optional>
#include <string>
#include <vector>

#include "core/race_setup.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "standings/race_result.h"
#include "standings/race_rules.h"

namespace torvex {

class RaceCar;
class Text;

/// One entry of the championship grid.
struct Cars {
    std::string driver;
    GameObject* car = nullptr;
    int points = 0;
    int materialCar = 0;  ///< livery index
};

class PositionsController : public Component {
public:
    /// (m) how far a car is moved toward its grid slot at most.
    static constexpr float kGridReach = 100;

    // Editor values.
    std::vector<GameObject*> cars;            ///< 0..3 the opponents, 4 the player; each a RaceCar
    std::vector<Transform*> positionsTrack;  ///< grid slots, 0 at the front
    Text* textPosition = nullptr;
    Text* textLaps = nullptr;
    std::vector<GameObject*> carsIARender;   ///< the opponents' bodies that wear liveries
    std::vector<int> carsIAMaterial;         ///< championship liveries of opponents 1..4
    RaceSetup setup;                         ///< the race: its type and distance

    void Start() override;
    void Update() override;

    void StartPositionChampionship();
    void SkinsIA();
    void Burbuja();
    void GridPosition();
    /// Once the player completes the race distance: stops every car, makes the result and, in
    /// a single race, pays the reward.
    void Finish();
    void CalculatePositionPlayer();
    /// The race's result: every car's place in the finishing order, its laps, time, best lap
    /// and what it earned; each car is told its place. Finish calls it, once.
    void CalculateFinishPosition();
    /// Scores this race's championship points from the result and moves "Fecha" on, once per
    /// race: later calls do nothing, and neither does a call before the race is over.
    void CalculatePositionChampion();
    /// Pays the player's race reward from the result into the wallet, once.
    void CalculateCoins();

    const std::vector<Cars>& championshipGrid() const { return carsChamp; }
    int raceLaps() const { return laps; }
    int raceType() const { return type; }
    /// The player has completed the race distance of a race or championship race: the one
    /// place that decides it (the finish screen asks here).
    bool finished() const { return !llegada; }
    /// The race's result; null until the race is over.
    const RaceResult* result() const { return result_ ? &*result_ : nullptr; }
    bool championshipScored() const { return championScored; }

private:
    RaceCar* player() const;
    RaceCar* opponent(size_t i) const;
    RaceCar* car(size_t i) const;
    static void PlaceOnSlot(GameObject& car, const Transform& slot);
    /// The opponents' progress.
    std::vector<Progress> OpponentProgress() const;
    /// Car `i` announced a lap: it finished when the lap is the race's last.
    void OnLap(size_t i, const LapDone& lap);

    int laps = 5;
    int type = 0;
    bool llegada = true;
    std::vector<Cars> carsChamp;
    int pointsPlayer = 0, pointsIA1 = 0, pointsIA2 = 0, pointsIA3 = 0, pointsIA4 = 0;
    bool coinsBool = true;
    bool championScored = false;
    long startStep = 0;                       // the physics steps run before the scene started
    std::vector<std::optional<long>> finishedAt;  // per car: the step it completed the distance in
    std::optional<RaceResult> result_;
};

}  // namespace torvex
