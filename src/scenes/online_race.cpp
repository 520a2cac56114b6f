#include "scenes/online_race.h"

#include "core/names.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"
#include "race/semaforo.h"
#include "scenes/circuits/circuit_builder.h"
#include "scenes/kit_widgets.h"
#include "scenes/online_cars.h"
#include "scenes/race_controls.h"
#include "scenes/race_kit.h"
#include "scenes/race_setup_reader.h"

namespace torvex {

namespace {
const Vector3 kOverviewAhead{0, 9, 24};  // (m) from the front of the grid, in its frame
}  // namespace

void BuildOnlineRace(Scene& scene, const circuits::CircuitData& data, OnlineGame::Begin begin) {
    const RaceSetup race = BeginRace(scene);
    const circuits::CircuitWorld world = circuits::BuildCircuitWorld(scene, data);
    world.gantry->setup = race;
    const RaceHud hud = BuildRaceHud(scene);
    hud.volante->gameObject().SetActive(false);  // the online car has no steering-wheel display
    GameObject& canvas = *scene.Find(objects::kCanvas);

    // No car of the player's to freeze: the pause menu leaves the race running.
    auto& controller = scene.CreateObject(std::string(objects::kGameController));
    RaceControls controls = BuildRaceDisplayControls(scene, controller, nullptr, race);

    // Above the track ahead of the grid, looking back at it, until this player's car is there.
    auto& overview = scene.CreateObject("OverviewCamera");
    const Transform& front = *world.grid.front();
    overview.transform().localPosition = front.position() + front.rotation() * kOverviewAhead;
    overview.transform().LookAt(world.grid[world.grid.size() / 2]->position());
    scene.AddVisuals([&overview] { overview.AddComponent<Camera>().fieldOfView = 50; });

    auto& cars = controller.AddComponent<OnlineCars>();
    cars.grid = world.grid;
    cars.overviewCamera = &overview;
    cars.speed = hud.speed;
    cars.players = hud.laps;

    auto& game = scene.CreateObject("PanelGame", &canvas.transform());
    auto& start = game.AddComponent<OnlineGame>();
    start.begin = begin;
    start.statusText = &kit::AddText(game, "GameStatus", "", kit::Pinned(1, 1, -40, -250, 900, 50), 36, Text::Align::Right);
    auto& disconnect = game.AddComponent<MultiplayerGame>();
    auto& button = kit::AddWidget<Button>(game, "Disconnect", kit::Pinned(1, 1, -40, -160, 300, 80));
    button.label = "Disconnect";
    button.handler = "Disconnect";
    disconnect.disconnectButton = &button;

    BuildPauseMenus(scene, controls, {nullptr, nullptr, nullptr, nullptr});
}

}  // namespace torvex
