#pragma once
// On "GameController": sets up the field when a race scene starts (grid, opponents present or
// not, lap count, championship grid and liveries), ranks the player live every frame, decides
// when the race is over and then stops every car, and works out the results the finish screen
// asks for: positions, coins, championship points. It sees the cars only as RaceCars.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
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

    void Start() override;
    void Update() override;

    void StartPositionChampionship();
    void SkinsIA();
    void Burbuja();
    void GridPosition();
    void Finish();
    void CalculatePositionPlayer();
    void CalculatePositionTime();
    void CalculateFinishPosition();
    /// Scores this race's championship points and moves "Fecha" on, once per race: later
    /// calls do nothing.
    void CalculatePositionChampion();
    void CalculateCoins();

    const std::vector<Cars>& championshipGrid() const { return carsChamp; }
    int raceLaps() const { return laps; }
    int raceType() const { return type; }
    /// The player has completed the race distance of a race or championship race: the one
    /// place that decides it (the finish screen asks here).
    bool finished() const { return !llegada; }
    bool championshipScored() const { return championScored; }

private:
    RaceCar* player() const;
    RaceCar* opponent(size_t i) const;
    static void PlaceOnSlot(GameObject& car, const Transform& slot);
    /// The opponents' progress, and the cars in the same order.
    std::vector<Progress> OpponentProgress(std::vector<RaceCar*>& opponents) const;

    int laps = 5;
    int type = 0;
    bool llegada = true;
    std::vector<Cars> carsChamp;
    int pointsPlayer = 0, pointsIA1 = 0, pointsIA2 = 0, pointsIA3 = 0, pointsIA4 = 0;
    int actualSector = -1;
    int positionDriver = 0;
    bool coinsBool = true;
    bool championScored = false;
};

}  // namespace torvex
