#pragma once
// The result of a race: made once, by the positions controller, when the player completes the
// race distance. The finish screen, the championship and the apps read it; nothing else works
// out a place.

#include <optional>
#include <string>
#include <vector>

namespace torvex {

struct CarResult {
    int car = 0;                     ///< the car in the positions controller's list: 0..3 the opponents, 4 the player
    std::string driver;              ///< the championship's name for it: "You", "Tiko", ...
    int place = 0;                   ///< 1..5
    int laps = 0;                    ///< completed laps
    std::optional<float> raceTime;   ///< (s) from the scene's start to its finish; none for a car still racing
    float bestLap = 0;               ///< (s) 0 for none
    int coins = 0;                   ///< the race's reward (the player's, in a single race)
    int points = 0;                  ///< championship points (a championship race)
    bool player() const { return car == kPlayerCar; }

    static constexpr int kPlayerCar = 4;
};

struct RaceResult {
    std::vector<CarResult> cars;  ///< in finishing order: cars[0] won
    const CarResult& player() const;
    /// The result of the car at `car` in the positions controller's list.
    const CarResult& of(int car) const;
};

}  // namespace torvex
