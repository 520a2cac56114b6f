#pragma once
// The pictures of the race's controls, drawn by the program: the pause button, the DRS button
// (not available, available, open), the damage bar's three fills, the on-screen driving
// buttons, the reset button, the options' check mark and the finish screen's coin.

#include <string_view>

namespace torvex::race_art {

inline constexpr std::string_view kPause = "hud_pause";
inline constexpr std::string_view kDrsNotAvailable = "hud_drs_not_available";
inline constexpr std::string_view kDrsAvailable = "hud_drs_available";
inline constexpr std::string_view kDrsOn = "hud_drs_on";
inline constexpr std::string_view kDamageLow = "hud_damage_low";
inline constexpr std::string_view kDamageMedium = "hud_damage_medium";
inline constexpr std::string_view kDamageHard = "hud_damage_hard";
inline constexpr std::string_view kDamageBack = "hud_damage_back";  ///< the empty bar, 10:1
inline constexpr std::string_view kSteerLeft = "hud_steer_left";
inline constexpr std::string_view kSteerRight = "hud_steer_right";
inline constexpr std::string_view kThrottle = "hud_throttle";  ///< 5:6
inline constexpr std::string_view kBrake = "hud_brake";
inline constexpr std::string_view kReverse = "hud_reverse";    ///< 2:1
inline constexpr std::string_view kReset = "hud_reset";
inline constexpr std::string_view kCheck = "ui_check";
inline constexpr std::string_view kCoin = "hud_coin";

/// Registers every picture above that the sprite registry lacks.
void RegisterRaceControlArt();

}  // namespace torvex::race_art
