#pragma once
// Every preference key the game reads or writes, in one place: the save file's layout. The
// platform's store knows no key; the game's parts use these names, never a literal.
//
// Keys are case-sensitive and each is always used with the one type noted beside it. The only
// names composed at run time are the car ownership flags and the opponents' championship points;
// build those with CarBuyKey() and PointsIAKey(), never by hand.

#include <cassert>
#include <string>
#include <string_view>

namespace torvex::prefkeys {

// Race set-up.
inline constexpr std::string_view kTipoCarrera = "TipoCarrera";  ///< int: the current RaceType 1..6
inline constexpr std::string_view kLaps = "Laps";                ///< int: laps of the coming race
inline constexpr std::string_view kLapsInt = "LapsInt";          ///< int: index into the laps table
inline constexpr std::string_view kCircuit = "Circuit";          ///< int: circuit number 1..29
inline constexpr std::string_view kDifficulty = "Difficulty";    ///< int: 1 easy, 2 medium, 3 hard

// Options.
inline constexpr std::string_view kCamera = "Camera";                        ///< int: 1..4
inline constexpr std::string_view kControls = "Controls";                    ///< string: kTouch, or tilt for any other
inline constexpr std::string_view kTouch = "Touch";                          ///< "Controls": steering by buttons
inline constexpr std::string_view kGyro = "Gyro";                            ///< "Controls": steering by tilt
inline constexpr std::string_view kSteeringRateTouch = "SteeringRateTouch";  ///< float
inline constexpr std::string_view kSteeringRateGyro = "SteeringRateGyro";    ///< float
inline constexpr std::string_view kDamage = "Damage";                        ///< int: exactly 1 means on
inline constexpr std::string_view kSound = "Sound";                          ///< int: exactly 1 means on
// Graphics: the preset, and the player's own mix for "custom" (RenderQuality's values).
inline constexpr std::string_view kQuality = "Quality";                          ///< string: low, medium, high, custom
inline constexpr std::string_view kQualityRenderScale = "QualityRenderScale";    ///< float: 0.5, 0.75, 1
inline constexpr std::string_view kQualityShadows = "QualityShadows";            ///< int: texels, 0 off, 1024, 2048
inline constexpr std::string_view kQualityAntiAliasing = "QualityAntiAliasing";  ///< int: samples 1, 2, 4
inline constexpr std::string_view kQualityDrawDistance = "QualityDrawDistance";  ///< float: m, 400, 800, 1500
inline constexpr std::string_view kQualityScenery = "QualityScenery";            ///< float: 0.25, 0.5, 1
inline constexpr std::string_view kMusicVolume = "MusicVolume";      ///< float: 0..1, 1 when absent
inline constexpr std::string_view kEffectsVolume = "EffectsVolume";  ///< float: 0..1, 1 when absent
/// int: exactly 1: the race's driving buttons always on screen; else from the first touch
inline constexpr std::string_view kTouchButtons = "TouchButtons";

// Garage and coins.
inline constexpr std::string_view kCoins = "Coins";              ///< int: the coin balance
inline constexpr std::string_view kSkin = "Skin";                ///< int: car number 1..53
inline constexpr std::string_view kOneYear2019 = "OneYear2019";  ///< string: gift claimed marker
/// int: car number 1..53 the garage showed when it opened the coin screen, shown again on the
/// way back (owned or not, unlike kSkin); gone once shown
inline constexpr std::string_view kGarageCar = "GarageCar";

// Championship.
inline constexpr std::string_view kChamp = "CHAMP";                ///< int: 1 running, 2 finished and paid
inline constexpr std::string_view kFecha = "Fecha";                ///< int: next calendar number 1..22
inline constexpr std::string_view kPointsDriver = "PointsDriver";  ///< int: the player's points

// Online.
inline constexpr std::string_view kChallengeUserId = "CHALLENGE_USER_ID";       ///< string: digits
inline constexpr std::string_view kChallengeUsername = "CHALLENGE_USERNAME";    ///< string
inline constexpr std::string_view kChallengeTrack = "CHALLENGE_TRACK";          ///< string
inline constexpr std::string_view kChallengeId = "CHALLENGE_ID";                ///< string
inline constexpr std::string_view kChallengeBestTime = "CHALLENGE_BEST_TIME";  ///< float: seconds, 0 none
/// int: 1 the challenge is raced against the record holder's lap as a ghost (its file:
/// ChallengeGhostFile, core/replay_files.h), otherwise not. Set by the challenge screen.
inline constexpr std::string_view kChallengeGhost = "CHALLENGE_GHOST";
inline constexpr std::string_view kUrl = "URL";  ///< string: last public server joined by address

// Composed families.
inline constexpr int kCarBuyFirst = 1;   ///< CarBuy1 flags car number 2 ...
inline constexpr int kCarBuyLast = 52;   ///< ... CarBuy52 flags car number 53; car 1 has no key
inline constexpr int kPointsIAFirst = 1;
inline constexpr int kPointsIALast = 4;

/// "CarBuy" followed by k (int: 1 when car number k+1 is owned). k is 1..52.
inline std::string CarBuyKey(int k) {
    assert(k >= kCarBuyFirst && k <= kCarBuyLast);
    return "CarBuy" + std::to_string(k);
}

/// "TimeTrialBest" followed by a circuit's scene (float: seconds of its best time-trial lap).
inline std::string TimeTrialBestKey(std::string_view scene) { return "TimeTrialBest" + std::string(scene); }

/// "PointsIA" followed by n (int: championship points of opponent n). n is 1..4.
inline std::string PointsIAKey(int n) {
    assert(n >= kPointsIAFirst && n <= kPointsIALast);
    return "PointsIA" + std::to_string(n);
}

}  // namespace torvex::prefkeys
