#pragma once
// What the standings need of every car in a race, whoever drives it: how far it has got, the
// laps it announces as it completes them, and the place the results give it back. The
// player's car (Dot_Truck_Controller) and the opponents' driver (CarEngine) are both one;
// switching the component off stops its car.

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "track/lap_counter.h"

namespace torvex {

/// How far a car has got: what the rankings compare.
struct Progress {
    int laps = 0;        ///< completed laps
    int check = 0;       ///< last gate: 0 finish, 1 "S1", 2 "S2"
    int node = 0;        ///< racing-line node the car heads for
    float distance = 0;  ///< (m) to that node
};

class RaceCar : public Component {
public:
    /// Each lap the car completes, from the trigger callback of the physics step in which it
    /// crossed the line.
    Event<const LapDone&> onLap;

    virtual Progress RaceProgress() const = 0;
    /// The place the rankings gave it, 1..5 (0 before any ranking).
    virtual void SetRacePosition(int position) = 0;
    virtual int RacePosition() const = 0;
    /// (s) its best lap of this race; 0 until it has completed one (the results table).
    virtual float RaceBestLap() const = 0;

protected:
    LapCounter lapCounter;
};

}  // namespace torvex
