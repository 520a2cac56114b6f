// torvex-screens DIR [PREFIX]: pictures of the screens around the race and of the race's controls,
// walked through as a player would (headless driver, drawn offscreen at 1280×720), written to
// DIR as menu-*.png, options.png and race-*.png. The challenge screen is shown filled from a
// canned reply of the race web service, which it does not ask.

#include <chrono>
#include <cstdio>
#include <thread>
#include <optional>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "apps/game/game_view.h"
#include "apps/sim/ui_driver.h"
#include "bot/driving_bot.h"
#include "core/circuit_catalogue.h"
#include "core/names.h"
#include "core/prefs_keys.h"
#include "frontend/challenge_menu.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/collider.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/renderer.h"
#include "platform/ads/house_ads.h"
#include "platform/render/window.h"
#include "platform/ui/ui_navigator.h"
#include "scenes/house_ad.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "replay/ghost_car.h"
#include "replay/replay_keeper.h"
#include "scenes/race_kit.h"
#include "scenes/replay_run.h"
#include "scenes/replay_theatre.h"
#include "scenes/scenes.h"

namespace {

using namespace torvex;

constexpr int kWidth = 1280, kHeight = 720;

struct Shot {
    const char* file;
    int raceType;                    // stored before the walk
    std::vector<const char*> steps;  // handlers pressed after the main menu ("" : none)
    double settle = 0.6;             // (s) of game time before the picture: the car turns a little
    std::function<void(PreferenceStore&)> preset = {};  // more keys stored before the walk
    bool advert = false;                                 // the house advert on, as in the game
    std::function<void(sim::UiDriver&, Scene&)> act = {};  // on the last screen, before it settles
};

/// The challenge screen as a reply from the race web service leaves it, a name typed.
void FilledChallenge(sim::UiDriver& ui, Scene& scene) {
    for (const auto& g : scene.objects())
        if (auto* menu = g->GetComponent<ChallengeMenu>())
            menu->ShowChallenge({"Winter Cup", "MonacoGP", "83417", "Rovan", "4821"});
    if (Status typed = ui.Type("username", "Ana"); !typed) std::cerr << "torvex-screens: " << typed.error() << "\n";
}

/// A championship's standings: the player and opponents 1..4, and the next round.
void Standings(PreferenceStore& p, std::initializer_list<int> points, int fecha) {
    int k = 0;
    for (int v : points) p.SetInt(k == 0 ? std::string(prefkeys::kPointsDriver) : prefkeys::PointsIAKey(k), v), ++k;
    p.SetInt(prefkeys::kFecha, fecha);
    p.SetInt(prefkeys::kChamp, 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: torvex-screens DIR [PREFIX]\n";
        return 2;
    }
    const std::string dir = argv[1];
    // Only the pictures whose file name starts so, when asked.
    const std::string only = argc == 3 ? argv[2] : "";
    auto wanted = [&only](const std::string& file) { return file.starts_with(only); };
    WindowOptions wo;
    wo.offscreen = true;
    wo.width = kWidth;
    wo.height = kHeight;
    auto window = Window::Open(wo);
    auto view = window ? game::GameView::Create(**window) : Result<std::unique_ptr<game::GameView>>(Fail(window.error()));
    if (!view) {
        std::cerr << "torvex-screens: cannot draw offscreen (" << view.error() << "); try xvfb-run -a\n";
        return 1;
    }
    const std::vector<Shot> shots = {
        {"menu-splash.png", 1, {}, -1},
        {"menu-main.png", 1, {}},
        {"menu-modes.png", 1, {"Play"}},
        {"menu-garage-owned.png", 1, {"Play", "Race"}},
        {"menu-garage-locked.png", 1, {"Play", "Race", "NextCar", "NextCar", "NextCar", "NextCar", "NextCar", "NextCar", "NextCar"}},
        {"menu-garage-buy-first.png", 1, {"Play", "Race", "NextCar", "Next"}},
        {"menu-shop.png", 1, {"Play", "Race", "GetCoins", "Coin1000"}},
        {"menu-circuits-race.png", 1, {"Play", "Race", "Next", "NextCircuit", "NextCircuit", "NextCircuit", "NextCircuit", "NextCircuit"}},
        {"menu-circuits-timetrial.png", 2, {"Play", "TimeTrial", "Next", "BackCircuit"}, 0.6,
         [](PreferenceStore& p) {
             p.SetFloat(prefkeys::TimeTrialBestKey(CircuitCatalogue::BySelection(CircuitCatalogue::kCount)->scene), 84.317f);
         }},
        {"menu-championship.png", 3, {"Play", "Championship"}, 0.6,
         [](PreferenceStore& p) { Standings(p, {94, 120, 78, 101, 57}, 7); }},
        {"menu-championship-champion.png", 3, {"Play", "Championship"}, 0.6,
         [](PreferenceStore& p) { Standings(p, {442, 307, 402, 325, 372}, 22); }},
        {"menu-advert.png", 1, {}, 0.6, {}, true},
        {"menu-multiplayer.png", 1, {"Play", "Multiplayer"}},
        {"menu-challenge-loading.png", 1, {"Play", "Multiplayer", "ChallengeMode"}},
        {"menu-challenge.png", 1, {"Play", "Multiplayer", "ChallengeMode"}, 0.6,
         [](PreferenceStore& p) { p.SetString(prefkeys::kChallengeUserId, "7350"); }, false, FilledChallenge},
    };
    for (const Shot& shot : shots) {
        if (!wanted(shot.file)) continue;
        PreferenceStore prefs = PreferenceStore::InMemory();
        ScopedPlayerPrefs usePrefs(prefs);
        prefs.SetInt(prefkeys::kTipoCarrera, shot.raceType);
        if (shot.preset) shot.preset(prefs);
        Input().Reset();
        Runtime rt;
        RegisterScenes(rt.scenes());
        game::GameView::Attach(rt);
        std::optional<HouseAds> house;
        std::optional<ScopedAds> useHouse;
        if (shot.advert) useHouse.emplace(house.emplace(rt, std::string(house_ad::kCardSprite)));
        sim::UiDriver ui(rt, prefs);
        ui.Start();
        if (shot.settle < 0) {
            ui.Wait(0.5);  // the splash itself
        } else {
            ui.Wait(2.1);
            for (const char* h : shot.steps)
                if (Status pressed = ui.Press(h); !pressed) {
                    std::cerr << "torvex-screens: " << shot.file << ": " << pressed.error() << "\n";
                    return 1;
                }
            if (shot.act) shot.act(ui, rt.scenes().active());
            ui.Wait(shot.settle);
        }
        // The focus ring where the keyboard and pad would start.
        UiNavigator navigator;
        navigator.Update(rt.scenes(), Input(), 1.0f / 60.0f);
        (*view)->Draw(rt.scenes(), kWidth, kHeight, 1.0f / 60.0f, &navigator);
        const std::string path = dir + "/" + shot.file;
        if (!WritePng(path, (*view)->renderer().ReadFrame())) {
            std::cerr << "torvex-screens: cannot write " << path << "\n";
            return 1;
        }
        std::cout << path << ": " << rt.scenes().activeName() << "\n";
    }

    // The options screen, and the race's controls on the first circuit after a few seconds of
    // racing with the bot at the wheel: the pause menu, the options panel, both control
    // layouts, the damage bar.
    {
        struct ControlShot {
            const char* file;
            std::function<void(PreferenceStore&)> prefs;  // stored before the walk
            std::vector<const char*> steps;               // handlers pressed after the main menu
            std::function<void(sim::UiDriver&, Scene&, const RaceParts&)> act;  // in the race
            double settle = 8;  // (s) of racing first
        };
        const std::vector<const char*> toRace = {"Play", "Race", "Next", "Next"};
        auto press = [](std::initializer_list<const char*> handlers) {
            return [handlers = std::vector<const char*>(handlers)](sim::UiDriver& ui, Scene&, const RaceParts&) {
                for (const char* h : handlers)
                    if (Status pressed = ui.Press(h); !pressed) std::cerr << "torvex-screens: " << pressed.error() << "\n";
            };
        };
        // The driving buttons as a touch screen shows them.
        auto controls = [](const char* method) {
            return [method](PreferenceStore& p) {
                p.SetString(prefkeys::kControls, method);
                p.SetInt(prefkeys::kTouchButtons, 1);
            };
        };
        // `hits` knocks against a wall: 2.5 of damage each.
        auto damage = [](int hits) {
            return [hits](sim::UiDriver& ui, Scene& scene, const RaceParts& race) {
                auto& wall = scene.CreateObject("ScreenshotWall");
                wall.transform().localPosition = {0, -500, 0};  // far below: nothing meets it
                auto& knock = wall.AddComponent<BoxCollider>();
                for (int i = 0; i < hits; ++i) race.player->OnTriggerEnter(knock);
                ui.Wait(0.1);
            };
        };
        auto damageOn = [](PreferenceStore& p) { p.SetInt(prefkeys::kDamage, 1); };
        auto ratesAndSound = [](PreferenceStore& p) {
            p.SetFloat(prefkeys::kSteeringRateGyro, 1.25f);
            p.SetInt(prefkeys::kSound, 1);
            p.SetInt(prefkeys::kCamera, 2);
        };
        auto toFinish = [](sim::UiDriver& ui, Scene&, const RaceParts& race) {
            for (int s = 0; s < 900 && !race.finish->shown(); ++s) ui.Wait(1);
            ui.Wait(0.5);
        };
        const std::vector<ControlShot> controlShots = {
            {"options.png", ratesAndSound, {"Options", "SelectGyro"}, {}, 0.5},
            {"options-sound.png", ratesAndSound, {"Options", "SoundOptions"}, {}, 0.5},
            {"race-desktop.png", {}, toRace, {}},
            {"race-touch.png", controls("Touch"), toRace, {}},
            {"race-tilt.png", controls("Gyro"), toRace, {}},
            {"race-pause.png", controls("Touch"), toRace, press({"PauseButton"})},
            {"race-options.png",
             [](PreferenceStore& p) {
                 p.SetString(prefkeys::kControls, "Gyro");
                 p.SetFloat(prefkeys::kSteeringRateGyro, 1.1f);
             },
             toRace, press({"PauseButton", "Options", "SelectCam3"})},
            {"race-damage-low.png", damageOn, toRace, damage(8)},
            {"race-damage-medium.png", damageOn, toRace, damage(22)},
            {"race-damage-hard.png", damageOn, toRace, damage(32)},
            {"race-finish.png", {}, {"Play", "Race", "Next", "DescLaps", "Next"}, toFinish},
        };
        for (const ControlShot& shot : controlShots) {
            if (!wanted(shot.file)) continue;
            PreferenceStore prefs = PreferenceStore::InMemory();
            ScopedPlayerPrefs usePrefs(prefs);
            if (shot.prefs) shot.prefs(prefs);
            Input().Reset();
            Runtime rt;
            RegisterScenes(rt.scenes());
            game::GameView::Attach(rt);
            sim::UiDriver ui(rt, prefs);
            ui.Start();
            ui.Wait(2.1);
            for (const char* h : shot.steps)
                if (Status pressed = ui.Press(h); !pressed) {
                    std::cerr << "torvex-screens: " << shot.file << ": " << pressed.error() << "\n";
                    return 1;
                }
            Scene& scene = rt.scenes().active();
            if (const RaceParts* race = scene.FindSystem<RaceParts>()) {
                AddDrivingBot(scene);
                ui.Wait(shot.settle);
                if (shot.act) shot.act(ui, scene, *race);
            } else {
                ui.Wait(shot.settle);
            }
            ui.Wait(0.05);
            (*view)->Draw(rt.scenes(), kWidth, kHeight, 1.0f / 60.0f);
            const std::string path = dir + "/" + shot.file;
            if (!WritePng(path, (*view)->renderer().ReadFrame())) {
                std::cerr << "torvex-screens: cannot write " << path << "\n";
                return 1;
            }
            std::cout << path << ": " << rt.scenes().activeName() << "\n";
        }
    }

    // A time trial against the ghost of its best lap: two laps kept, then raced again by a bot a
    // little slower, pictured just after the first sector gate, where the gap shows.
    {
        const std::string folder = dir + "/ghost-replays";
        for (int run = 0; run < 2 && wanted("race-ghost.png"); ++run) {
            PreferenceStore prefs = PreferenceStore::InMemory();
            ScopedPlayerPrefs usePrefs(prefs);
            Input().Reset();
            Runtime rt;
            RegisterScenes(rt.scenes());
            game::GameView::Attach(rt);
            auto& keeper =
                rt.scenes().kept().CreateObject(std::string(objects::kReplayKeeper)).AddComponent<ReplayKeeper>();
            keeper.folder = folder;
            keeper.tracer = TraceKeptLap;
            // As the game does: every race from its first frame.
            rt.scenes().AddLoadObserver([&rt, &keeper](const std::string& name, SceneManager::LoadStage stage) {
                if (stage != SceneManager::LoadStage::Ready) return;
                if (const RaceParts* r = rt.scenes().active().FindSystem<RaceParts>())
                    keeper.Begin(*r->player, r->finish, r->setup, name);
            });
            sim::UiDriver ui(rt, prefs);
            ui.Start();
            ui.Wait(2.1);
            for (const char* h : {"Play", "TimeTrial", "Next", "Next"})
                if (Status pressed = ui.Press(h); !pressed) {
                    std::cerr << "torvex-screens: race-ghost.png: " << pressed.error() << "\n";
                    return 1;
                }
            Scene& scene = rt.scenes().active();
            const RaceParts* race = scene.FindSystem<RaceParts>();
            if (!race) return 1;
            DrivingBot* bot = AddDrivingBot(scene);
            if (run == 1) {
                bot->lateralGrip *= 0.95f;
                bot->braking *= 0.95f;
            }
            if (run == 0) {
                for (int i = 0; i < 6000 && race->player->GetLaps() < 2; ++i) ui.Wait(0.1);
                keeper.End();
                continue;
            }
            // The window races in real time: its ghost is traced long before the first gate.
            ui.Wait(1.0 / 60);
            for (int i = 0; i < 400 && race->ghost->tracing(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (i % 20 == 19) ui.Wait(1.0 / 60);
            }
            // Close behind the ghost a few seconds in, then at the first gate with the gap.
            const std::function<bool()> moments[] = {[race] {
                // The ghost a few car lengths ahead, in sight of the chase camera.
                if (!race->ghost->body->activeSelf()) return false;
                const Transform& car = race->player->transform();
                const Vector3 ahead = race->ghost->body->transform().position() - car.position();
                const float along = Dot(ahead, car.forward());
                return along > 10 && along < 25 && std::abs(Dot(ahead, car.right())) < 4;
            },
                                                     [race] { return race->ghost->lastGap().has_value(); }};
            const char* files[] = {"race-ghost.png", "race-ghost-gap.png"};
            for (int m = 0; m < 2; ++m) {
                for (int i = 0; i < 6000 && !moments[m](); ++i) ui.Wait(0.05);
                (*view)->Draw(rt.scenes(), kWidth, kHeight, 1.0f / 60.0f);
                const std::string path = dir + "/" + files[m];
                if (!WritePng(path, (*view)->renderer().ReadFrame())) return 1;
                std::cout << path << ": " << rt.scenes().activeName() << " gap " << race->ghost->gap->text << "\n";
            }
            keeper.End();
        }
    }

    // Watching the kept best lap's replay, twenty seconds in, at double speed.
    if (wanted("replay-theatre.png")) {
        PreferenceStore prefs = PreferenceStore::InMemory();
        ScopedPlayerPrefs usePrefs(prefs);
        Result<Replay> replay = ReadReplay(ReplayKeeper::BestLapFile(dir + "/ghost-replays", "Australia"));
        Result<std::unique_ptr<ReplayTheatre>> theatre =
            replay ? ReplayTheatre::Open(*replay, [](Runtime& rt) { game::GameView::Attach(rt); })
                   : Result<std::unique_ptr<ReplayTheatre>>(Fail(replay.error()));
        if (!theatre) {
            std::cerr << "torvex-screens: replay-theatre.png: " << theatre.error() << " (make race-ghost.png first)\n";
            return 1;
        }
        (*theatre)->Seek(20 * 60);
        (*theatre)->Faster();
        (*theatre)->NextCamera();
        (*theatre)->Advance(1.0 / 60);
        UiNavigator navigator;
        navigator.Update((*theatre)->scenes(), Input(), 1.0f / 60.0f);
        (*view)->Draw((*theatre)->scenes(), kWidth, kHeight, 1.0f / 60.0f, &navigator);
        const std::string path = dir + "/replay-theatre.png";
        if (!WritePng(path, (*view)->renderer().ReadFrame())) return 1;
        std::cout << path << ": " << (*theatre)->replay().scene << "\n";
    }
    return 0;
}
