#pragma once
// On "GameController": sets up the field when a race scene starts (grid, opponents present or
// not, lap count, championship grid and liveries), ranks the player live every frame, stops
// every car when the player completes the race, and works out the results the finish screen
// asks for: positions, coins, championship points.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "standings/race_rules.h"

namespace torvex {

class CarEngine;
class Dot_Truck_Controller;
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
    std::vector<GameObject*> cars;            ///< 0..3 the opponents, 4 the player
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
    void CalculatePositionChampion();
    void CalculateCoins();

    const std::vector<Cars>& championshipGrid() const { return carsChamp; }
    int raceLaps() const { return laps; }
    int raceType() const { return type; }
    bool finished() const { return !llegada; }

private:
    Dot_Truck_Controller* player() const;
    CarEngine* opponent(size_t i) const;
    static void PlaceOnSlot(GameObject& car, const Transform& slot);
    static Progress ProgressOf(const Dot_Truck_Controller& car);
    static Progress ProgressOf(const CarEngine& car);
    /// The live opponents' progress, and their drivers in the same order.
    std::vector<Progress> OpponentProgress(std::vector<CarEngine*>& engines) const;

    int laps = 5;
    int type = 0;
    bool llegada = true;
    std::vector<Cars> carsChamp;
    int pointsPlayer = 0, pointsIA1 = 0, pointsIA2 = 0, pointsIA3 = 0, pointsIA4 = 0;
    int actualSector = -1;
    int positionDriver = 0;
    bool coinsBool = true;
};

}  // namespace torvex
