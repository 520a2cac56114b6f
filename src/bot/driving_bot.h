#pragma once
// A driver for the player's car that uses only what a person has: the virtual input's
// steering buttons (or tilt), throttle and brake, and eyes for the track and the other cars.
// It follows the car's racing line with a look-ahead point, takes each bend as fast as the
// car's grip allows (it reads the bends from the line's shape, not from the circuit's stored
// speeds), brakes in time for them, and moves aside to pass a slower car. Stuck, it backs out
// before it reaches for the reset button. Tests, benchmarks and tuning race against the
// opponents with it.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace torvex {

class Dot_Truck_Controller;

class DrivingBot : public Component {
public:
    Dot_Truck_Controller* car = nullptr;
    float lateralGrip = 8.0f;   ///< (m/s²) cornering it dares
    float braking = 8.5f;       ///< (m/s²) deceleration it plans with
    float wallAvoidance = 12.0f; ///< (degrees) of steer away from a barrier right ahead
    float passOffset = 3.5f;    ///< (m) beside the line, at most, while it passes a car
    float wheelbase = 2.8f;     ///< (m)
    bool tilt = true;           ///< steer by device tilt (else by the buttons)

    void Start() override;
    void Update() override;

    /// (m/s) the speed it aims for at node i.
    float nodeTarget(size_t i) const { return i < targets_.size() ? targets_[i] : 0.0f; }
    /// Times it pressed the reset button.
    int resets() const { return resets_; }

private:
    void PlanSpeeds();
    /// The point `distance` (m) along the line from where the car is, `offset` (m) right of it.
    Vector3 LookAhead(float distance, float offset) const;
    float TargetSpeedHere() const;
    /// Looks at the other cars: where to be beside the line (`offset_`) and how fast it may go
    /// behind one it cannot pass yet (m/s; very large when none is in the way).
    float Traffic(float dt);
    /// Level unit vector along line segment i.
    Vector3 LineDirection(size_t i) const;
    /// (m) to the nearest barrier in direction `side`, up to a few metres.
    float Room(const Vector3& side) const;
    /// (degrees) extra steer away from barriers ahead.
    float WallAvoidance(float speed) const;
    static constexpr size_t kUnknownSegment = static_cast<size_t>(-1);
    /// The line segment nearest the car, searched a few segments around `around` (everywhere
    /// for kUnknownSegment); `distanceSq` (m²) to it.
    size_t NearestSegment(size_t around, float& distanceSq) const;

    /// Turns the wheel (tilt or buttons) toward `angle` (degrees).
    void Steer(float angle);
    /// Presses the race's reset button for a frame.
    void PressReset();

    size_t where_ = kUnknownSegment;  // the line segment it is on
    float offset_ = 0;                // (m) right of the line, where it drives
    std::vector<Transform*> others_;  // the other cars
    mutable AngleAxisCache eyeTurn_[2];  // the wall rays' spread, left and right

    float stuckFor_ = 0;      // (s) stopped while it should go
    float offTrackFor_ = 0;   // (s) beyond the barriers
    float reversingFor_ = 0;  // (s) of backing out still to do
    int backOuts_ = 0;        // since it last got going
    int resets_ = 0;
    bool pressingReset_ = false;  // the reset button is down this frame
    std::vector<Vector3> line_;
    std::vector<float> segment_;   // (m) length from node i to i+1
    std::vector<float> targets_;   // (m/s) per node
    std::vector<float> radius_;    // (m) of the bend at each node
};

/// Puts the bot in the seat of the scene's player car; null when the scene has none.
DrivingBot* AddDrivingBot(Scene& scene);

}  // namespace torvex
