#pragma once
// What the standings need of every car in a race, whoever drives it: how far it has got, and
// the places and reward the results hand back. The player's car (Dot_Truck_Controller) and
// the opponents' driver (CarEngine) are both one; switching the component off stops its car.

#include "platform/engine/component.h"

namespace torvex {

/// How far a car has got: what the rankings compare.
struct Progress {
    int laps = 0;          ///< completed laps
    int check = 0;         ///< last gate: 0 finish, 1 "S1", 2 "S2"
    float totalTime = 0;   ///< (s) time stamp at the last gate
    int node = 0;          ///< racing-line node the car heads for
    float distance = 0;    ///< (m) to that node
};

class RaceCar : public Component {
public:
    virtual Progress RaceProgress() const = 0;
    /// The place the rankings gave it, 1..5 (0 before any ranking).
    virtual void SetRacePosition(int position) = 0;
    virtual int RacePosition() const = 0;
    /// (s) its best lap of this race; 0 until it has completed one (the results table).
    virtual float RaceBestLap() const = 0;
    /// The coin reward of its race; only the player's car earns any.
    virtual void SetCoins(int /*coins*/) {}
    virtual int GetCoins() const { return 0; }
};

}  // namespace torvex
