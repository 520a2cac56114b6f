#pragma once
// The names by which the game's parts find each other: scene objects looked up at run time,
// the trigger volumes a car reacts to, the tags rays and triggers test, and the scenes that
// menus load. Builders create objects under these names and components look them up by them,
// so both sides use the constants here, never a literal.

#include <string_view>

namespace torvex {

namespace objects {
inline constexpr std::string_view kPlayerCar = "Torvex2018";          ///< carries Dot_Truck_Controller
inline constexpr std::string_view kGameController = "GameController"; ///< carries PositionsController
inline constexpr std::string_view kMusic = "Music";                   ///< the music kept across loads
inline constexpr std::string_view kCanvas = "Canvas";                 ///< the race's on-screen display
inline constexpr std::string_view kReplayKeeper = "ReplayKeeper";     ///< kept: the game's own replays
}  // namespace objects

/// Trigger volumes, recognised by their object's name.
namespace gates {
inline constexpr std::string_view kFinish = "Finish";
inline constexpr std::string_view kSector1 = "S1";
inline constexpr std::string_view kSector2 = "S2";
inline constexpr std::string_view kDrsIn = "DRS-IN";
inline constexpr std::string_view kDrsOut = "DRS-OUT";
inline constexpr std::string_view kPitIn = "PIT-IN";    ///< also carries the pit voice
inline constexpr std::string_view kPitBox = "PIT-BOX";  ///< also carries the box sound
inline constexpr std::string_view kPitOut = "PIT-OUT";
inline constexpr std::string_view kFirstLapBraking = "Frenaje1Lap";  ///< the opening lap's first braking zone
}  // namespace gates

namespace tags {
inline constexpr std::string_view kUntagged = "Untagged";
/// Ground, road, kerbs and run-off: what a wheel drives on and a sensor looks past; a
/// trigger with this tag costs no damage.
inline constexpr std::string_view kTerrain = "Terrain";
inline constexpr std::string_view kPlayer = "Player";
/// A trigger that resets the test car's timer (vehicles/car_cs.h).
inline constexpr std::string_view kCollider = "Collider";
}  // namespace tags

/// Scenes loaded by name.
namespace scene_names {
inline constexpr std::string_view kMainMenu = "MainMenu";
inline constexpr std::string_view kOptions = "Options";
inline constexpr std::string_view kMenuRaces = "MenuRaces";
inline constexpr std::string_view kSelectCar = "SelectCar";
inline constexpr std::string_view kShop = "Shop";
inline constexpr std::string_view kSelectCircuit = "SelectCircuit";
inline constexpr std::string_view kChampionship = "Championship";
inline constexpr std::string_view kMenuMulti = "MenuMulti";
inline constexpr std::string_view kChallenge = "Challenge";
inline constexpr std::string_view kTestOnline = "TestOnline";
inline constexpr std::string_view kTestOnlineNode = "TestOnlineNode";
inline constexpr std::string_view kArgOnline = "1-ARG_Online";
inline constexpr std::string_view kYodo1Test = "Yodo1Test";
inline constexpr std::string_view kArgentinaNode = "ArgentinaNode";
/// The first scene: the game's name, then the main menu.
inline constexpr std::string_view kSplash = "Splash";
/// Our own: a small oval with every gate and zone, and the physics test ground.
inline constexpr std::string_view kTestCircuit = "TestCircuit";
inline constexpr std::string_view kTestFixture = "TestFixture";
// Flat lots, each with a car of one of the test controllers (scenes/lot_scenes.h).
inline constexpr std::string_view kLotCarController = "LotCarController";
inline constexpr std::string_view kLotCarControllerToouch = "LotCarControllerToouch";
inline constexpr std::string_view kLotCarCS = "LotCarCS";
inline constexpr std::string_view kLotControlCarTouch = "LotControlCarTouch";
inline constexpr std::string_view kLotCarWheel = "LotCarWheel";
}  // namespace scene_names

}  // namespace torvex
