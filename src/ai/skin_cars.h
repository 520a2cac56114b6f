#pragma once
// Paints the player's car in its chosen livery and, in a single race, gives the four opponents
// four different liveries drawn from the opponents' band of the livery list.

#include <vector>

#include "core/race_setup.h"
#include "platform/engine/component.h"

namespace torvex {

class SkinCars : public Component {
public:
    static constexpr int kBandFirst = 33;  ///< opponents' liveries: entries 33..41
    static constexpr int kBandLast = 41;

    GameObject* car = nullptr;  ///< the player's car body
    std::vector<int> skins;     ///< livery per car number: entry k-1 is car k's
    RaceSetup setup;            ///< the player's car number, and whether it is a single race

    void Start() override;
    void setSkins();

    int playerLivery() const { return playerSkin; }

private:
    int playerSkin = 0;
};

}  // namespace torvex
