#pragma once
// A driver for the player's car that uses only what a person has: the virtual input's
// steering buttons (or tilt), throttle and brake. It follows the car's racing line with a
// look-ahead point and keeps to the speeds the line's bends allow, braking in time for them.
// Tests, benchmarks and tuning race against the opponents with it.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace torvex {

class Dot_Truck_Controller;

class DrivingBot : public Component {
public:
    Dot_Truck_Controller* car = nullptr;
    float lateralGrip = 11.0f;  ///< (m/s²) cornering it dares
    float braking = 8.5f;       ///< (m/s²) deceleration it plans with
    float edge = 3.5f;          ///< (m/s) over the circuit's own node speeds
    float wallAvoidance = 12.0f; ///< (degrees) of steer away from a barrier right ahead
    float wheelbase = 2.8f;     ///< (m)
    bool tilt = true;           ///< steer by device tilt (else by the buttons)
    float stuckReset = 2.5f;    ///< (s) stopped against something this long: press reset

    void Start() override;
    void Update() override;

    /// (m/s) the speed it aims for at node i.
    float nodeTarget(size_t i) const { return i < targets_.size() ? targets_[i] : 0.0f; }
    /// Times it pressed the reset button.
    int resets() const { return resets_; }

private:
    void PlanSpeeds();
    Vector3 LookAhead(float distance) const;
    float TargetSpeedHere() const;
    /// (degrees) extra steer away from barriers ahead.
    float WallAvoidance(float speed) const;
    static constexpr size_t kUnknownSegment = static_cast<size_t>(-1);
    /// The line segment nearest the car, searched a few segments around `around` (everywhere
    /// for kUnknownSegment); `distanceSq` (m²) to it.
    size_t NearestSegment(size_t around, float& distanceSq) const;

    size_t where_ = kUnknownSegment;  // the line segment it is on
    float stuckFor_ = 0;
    int resets_ = 0;  // (s) without moving while it should
    std::vector<Vector3> line_;
    std::vector<float> segment_;   // (m) length from node i to i+1
    std::vector<float> targets_;   // (m/s) per node
};

}  // namespace torvex
