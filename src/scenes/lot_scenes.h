#pragma once
// Flat lots for trying the test controllers, one car each, every one the test car of
// fixture_scene.h ("TestCar" at the origin, facing +z) on a 120 m square of grass inside
// walls, with a chase camera:
//
//   "LotCarController"        CarController: keys and pads only; speed text "SpeedText"
//   "LotCarControllerToouch"  CarControllerToouch: keys, pads and the on-screen buttons
//   "LotCarCS"                CarCS: speed "SpeedText", timer "TimeText", and the trigger
//                             "TimerReset" (tag "Collider") across the lot at z = 30 m
//   "LotControlCarTouch"      controlCarTouch: front axle steering, rear axle driven; each
//                             wheel object's first child "…Visual" is its visible wheel
//   "LotCarWheel"             no driver: the car rolls off at 8 m/s with its front wheels
//                             turned, its visible wheels posed by CarWheel
//
// The visible wheels of the first three are CarWheel objects "WheelFLVisual" … under the car.

namespace torvex {

class SceneManager;

inline constexpr float kLotTimerResetZ = 30.0f;  ///< (m)

void RegisterLotScenes(SceneManager& scenes);

}  // namespace torvex
