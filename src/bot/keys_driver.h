#pragma once
// A stand-in for a person at a keyboard, for tests and tables: four on/off keys (throttle,
// brake, left, right), a decision every 100 to 150 ms carried out a reaction time later, and
// nothing read but what a player sees: where the car is, how fast it goes, and the road ahead
// (the circuit's line and how its bends close). When the car is stuck it presses reset, as a
// player reaches for R.

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace torvex {

class Dot_Truck_Controller;
class Scene;

class KeysDriver : public Component {
public:
    Dot_Truck_Controller* car = nullptr;
    uint64_t seed = 1;           ///< its own draws of when to decide: the race's are left alone
    float lateralGrip = 7.0f;    ///< (m/s²) cornering it judges the car can take
    float braking = 7.0f;        ///< (m/s²) deceleration it plans with
    float reaction = 0.2f;       ///< (s) from seeing to pressing

    void Start() override;
    void Update() override;

    // What a table reports of its drive.
    int resets() const { return resets_; }
    /// Times it left the road: more than kOffRoad from the line, counted once until it is back.
    int offRoad() const { return offRoad_; }
    /// (m) the most the car rose above the road under it: a car launched into the air.
    float highest() const { return highest_; }

    static constexpr float kOffRoad = 9.0f;  ///< (m)

private:
    struct Keys {
        bool throttle = false, brake = false, left = false, right = false;
    };
    Keys Decide();
    size_t Nearest(float& distanceSq, float& height) const;
    double Draw01();

    std::vector<Vector3> line_;
    std::vector<float> segment_;
    std::vector<float> targets_;  // (m/s) what the road ahead lets the car carry at each node
    size_t where_ = 0;
    std::deque<std::pair<float, Keys>> pending_;  // decisions and when they are carried out
    Keys held_;
    float clock_ = 0;         // (s) of race it has driven
    float nextDecision_ = 0;  // (s)
    float stuckFor_ = 0;      // (s) barely moving while pressing on
    float farFor_ = 0;        // (s) far off the road
    bool pressingReset_ = false;
    bool away_ = false;
    int resets_ = 0, offRoad_ = 0;
    float highest_ = 0;
    uint64_t state_ = 0;
};

/// Puts the keys driver in the seat of the scene's player car; null when the scene has none.
KeysDriver* AddKeysDriver(Scene& scene, uint64_t seed);

}  // namespace torvex
