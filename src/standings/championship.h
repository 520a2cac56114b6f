#pragma once
// The championship screen: the standings of the five drivers, the next round's circuit, and
// the ways on (the next race, a new championship, back to the mode menu). The standings live
// in the store alone; the race scenes add to them. After the 21st round it shows the final
// table and pays the player's prize, once.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/ui/widgets.h"

namespace torvex {

/// One row of the standings.
struct Drivers {
    std::string driver;
    int points = 0;
};

class Championship : public Component {
public:
    static constexpr int kRows = 5;
    /// "Fecha" once every round is run.
    static constexpr int kSeasonOver = 22;
    /// Coins for final places 1..3.
    static constexpr int kPrize[3] = {1000, 500, 250};

    // Editor values.
    std::vector<Text*> driver;        ///< names, standings order, row 0 on top
    std::vector<Text*> pointsDriver;  ///< the points beside each name
    Image* circuitImage = nullptr;
    std::vector<Sprite> pictures;     ///< australia .. abuDhabi: one per calendar number 1..21
    GameObject* buttonNext = nullptr;
    GameObject* imageNext = nullptr;  ///< the next race's picture and what goes with it
    GameObject* trophie = nullptr;
    // Optional; a scene may leave them unset.
    Text* circuitName = nullptr;  ///< the next round's circuit
    Text* roundText = nullptr;    ///< "Round 7 of 21", or the final standings
    Text* prizeText = nullptr;    ///< shown on the visit that pays the prize
    Text* coinsText = nullptr;    ///< the balance

    void Start() override;

    // Buttons.
    void NextRace();
    void Restart();
    void Back();
    /// A test hook: a finished championship that the player leads, shown on the next visit.
    void TestPoints();

    int calendar() const { return fecha; }
    const std::vector<Drivers>& standings() const { return drivers; }
    /// Coins paid on this visit: the prize, or 0.
    int prizePaid() const { return prize; }

private:
    void ReadFecha();
    void ReadChamp();
    void Burbuja();
    void FinishChamp();
    void CircuitImage();
    void ShowRound();
    void ShowCoins();

    std::vector<Drivers> drivers;
    int fecha = 0;
    bool finishChamp = false;
    int fragChamp = 0;
    int prize = 0;
};

}  // namespace torvex
