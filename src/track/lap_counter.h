#pragma once
// The gates a car passes on its way round: its completed laps, the last gate, and its two
// clocks stamped at each gate. The player's car and the opponents count with this one
// counter; each reads the stamp its own way (the player the race clock, an opponent the lap
// clock).

#include <string_view>

namespace torvex {

/// A lap a car has completed, as the car that drove it announces it. Passed by reference for
/// the call only: a listener copies what it keeps.
struct LapDone {
    int lap = 0;        ///< laps completed, this one included
    float lapTime = 0;  ///< (s) as the car times its laps
    int circuit = 0;    ///< circuit number 1..29; 0 for a scene outside the catalogue
};

class LapCounter {
public:
    /// Both clocks on by `dt` (s); the car calls it on each tick of its own clock.
    void Advance(float dt) {
        raceClock_ += dt;
        lapClock_ += dt;
    }

    /// What entering a gate did.
    struct Pass {
        bool finishLine = false;  ///< the gate was the finish line
        bool lapDone = false;     ///< and "S2" was the gate before it: a lap is complete
        float lapClock = 0;       ///< (s) the lap clock as the line was reached, before it restarts
    };
    /// The car entered the trigger volume named `gate`. "Finish" completes a lap when "S2"
    /// was the last gate (whatever came between), then restarts the lap clock; "S1" and "S2"
    /// are the sector gates. Any other name does nothing.
    Pass Enter(std::string_view gate);

    int laps() const { return laps_; }
    /// The last gate: 0 the finish line (also before any), 1 "S1", 2 "S2".
    int check() const { return check_; }
    float raceClock() const { return raceClock_; }  ///< (s) since the car's first tick
    float lapClock() const { return lapClock_; }    ///< (s) since the last finish line
    float raceStamp() const { return raceStamp_; }  ///< (s) the race clock at the last gate
    float lapStamp() const { return lapStamp_; }    ///< (s) the lap clock at the last gate; 0 after the line

private:
    int laps_ = 0;
    int check_ = 0;
    float raceClock_ = 0;
    float lapClock_ = 0;
    float raceStamp_ = 0;
    float lapStamp_ = 0;
};

}  // namespace torvex
