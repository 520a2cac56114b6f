#pragma once
// Pieces every race scene has, built the same way everywhere: trigger volumes, the start
// gantry, the race display, the racing line and the player's car.

#include <string>
#include <vector>

#include "core/names.h"
#include "core/race_setup.h"
#include "platform/engine/scene.h"

namespace torvex {

class Dot_Truck_Controller;
class FinishRace;
class GhostCar;
class Options;
class OptionsCanvas;
class PauseControl;
class PositionsController;
class Rigidbody;
class WheelCollider;
class Image;
class Light;
class Semaforo;
class Text;

/// A trigger box named `name` (the car reacts to the names), yawed `headingDeg` about y.
GameObject& BuildTrigger(Scene& scene, const std::string& name, const Vector3& center, const Vector3& size,
                         float headingDeg, std::string_view tag = tags::kUntagged);

/// A static box: walls, barriers, kerb blocks. Its look is the caller's (looks.h).
GameObject& BuildStaticBox(Scene& scene, const std::string& name, const Vector3& center, const Vector3& size,
                           float headingDeg, std::string_view tag = tags::kUntagged, Transform* parent = nullptr);

/// The pit voice on the pit entry and the box sound on the player's box.
void AddPitSounds(GameObject& pitIn, GameObject& pitBox);

/// The eight-lamp gantry centred above `center`, spanning across `headingDeg`; in a view its
/// lamps glow while lit.
Semaforo& BuildGantry(Scene& scene, const Vector3& center, float headingDeg);

struct RaceHud {
    Text* speed = nullptr;
    Text* time = nullptr;
    Text* laps = nullptr;         ///< the one lap counter: the car and the positions controller write it
    Image* volante = nullptr;
    Text* position = nullptr;     ///< the live position
};
/// The race display on a "Canvas" object: speed, lap times, lap counter, position, steering
/// wheel (its pictures are the view's).
RaceHud BuildRaceHud(Scene& scene);

/// Racing-line nodes as children of a "Path" object, in driving order.
Transform& BuildRacingLine(Scene& scene, const std::vector<Vector3>& points);

/// A car body: rigid body and shell, centre-of-mass marker, four wheels ("WheelFL", "WheelFR",
/// "WheelRL", "WheelRR") with their visible wheels, and the engine sound. In a view the body
/// wears the livery its LiveryRenderer names.
struct CarChassis {
    GameObject* body = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* centerOfMass = nullptr;
    WheelCollider* wheels[4] = {};      ///< front left, front right, rear left, rear right
    GameObject* wheelMeshes[4] = {};
};
/// `position` is the ground under the car's middle; it faces `headingDeg` (0 is +z).
CarChassis BuildCarChassis(Scene& scene, const std::string& name, const Vector3& position, float headingDeg);

struct PlayerCarSetup {
    Vector3 position;       ///< (m) of the body's origin, on the ground
    float headingDeg = 0;   ///< yaw: 0 faces +z (north)
    Transform* path = nullptr;
    Light* startLamp = nullptr;
    RaceHud hud;
    RaceSetup race;         ///< the race it drives in
};
/// "Torvex2018" with its four wheels, centre of mass, four camera rigs (two chase views, the
/// nose, the driver's eyes; cameras in a view) and engine sound.
Dot_Truck_Controller& BuildPlayerCar(Scene& scene, const PlayerCarSetup& setup);

/// The opponents' driver on a car body of BuildCarChassis, with the opponents' tuning, for the
/// race `race`.
void AddOpponentDriver(GameObject& body, Transform* path, Light* startLamp, const RaceSetup& race);

/// What the race controllers of a circuit scene refer to.
struct RaceSceneRefs {
    RaceSetup setup;                     ///< the race, handed to every component that needs it
    Dot_Truck_Controller* player = nullptr;
    std::vector<GameObject*> opponents;  ///< the four opponent cars, in car order
    std::vector<Transform*> grid;        ///< the five grid slots, slot 0 at the front
    Transform* path = nullptr;
    Semaforo* gantry = nullptr;
    RaceHud hud;
    GameObject* brakeMarkersFirstLap = nullptr;  ///< boards shown on the opening lap; may be unset
    GameObject* brakeMarkers = nullptr;          ///< and on the later laps
};
/// "GameController" with the race's controllers: opponents out of a time trial, positions and
/// results, liveries, the finish menus, the pause control with its menus and the options
/// panel (race_controls.h), the braking markers' swap and, in a challenge, the lap reports.
/// Opponents without a driver get one. Leaves the scene's RaceParts behind.
GameObject& BuildRaceControl(Scene& scene, const RaceSceneRefs& refs);

/// What a race scene's builder made, for the apps and tests that run its race.
struct RaceParts : SceneSystem {
    explicit RaceParts(Scene&) {}
    RaceSetup setup;  ///< the race the scene was built for
    Dot_Truck_Controller* player = nullptr;
    std::vector<GameObject*> opponents;  ///< the four opponent cars, in car order
    PositionsController* positions = nullptr;
    FinishRace* finish = nullptr;
    PauseControl* pause = nullptr;
    Options* options = nullptr;        ///< the options panel the pause menu opens
    OptionsCanvas* layout = nullptr;   ///< the driving buttons shown and the reset button
    GhostCar* ghost = nullptr;         ///< in time trial the best lap's ghost; in a challenge, the record's if chosen
};

}  // namespace torvex
