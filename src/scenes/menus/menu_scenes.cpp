/*
 * Registers the menu scenes by name and holds the functions that build most of them. Each builder
 * registers its art, places a component whose methods are the button handlers, then lays widgets
 * on a canvas and binds them to it. The widgets that a component changes later are handed back to
 * it as pointers or as the objects holding them, so the component has to exist before its buttons
 * and live as long as they do. Pictures and meshes go through AddVisuals, apart from the objects
 * and lists that the components work with.
 */
#include "scenes/menus/menu_scenes.h"

#include <memory>

#include "core/circuit_catalogue.h"
#include "core/names.h"
#include "frontend/girar.h"
#include "frontend/logo.h"
#include "frontend/main_menu.h"
#include "frontend/menu_races.h"
#include "frontend/music.h"
#include "frontend/select.h"
#include "frontend/select_circuit.h"
#include "frontend/shop.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/synth.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "replay/replay_keeper.h"
#include "scenes/circuits/circuit_file.h"
#include "scenes/circuits/circuit_scenes.h"
#include "scenes/house_ad.h"
#include "scenes/menu_art.h"
#include "scenes/menus/championship_scene.h"
#include "scenes/menus/menu_kit.h"
#include "scenes/menus/online_scenes.h"
#include "scenes/menus/options_scene.h"
#include "scenes/register_scene.h"

namespace torvex::menus {
namespace {

// The sprite carries only a name, not a picture, so that name has to be registered
// (RegisterMenuArt, RegisterCircuitArt) for anything to be drawn.
Sprite Named(std::string_view name) { return {std::string(name)}; }

void BuildSplash(Scene& scene) {
    scene.AddVisuals(menu_art::RegisterMenuArt);
    scene.CreateObject("Logo").AddComponent<Logo>();
    GameObject& canvas = BuildCanvas(scene);
    // Far larger than the 1920×1080 reference screen, so no edge shows in a window of another
    // shape; added first, so the wordmark and tagline lie over it.
    AddImage(canvas, "Backdrop", {}, Centred(0, 0, 4000, 4000), {0.02f, 0.02f, 0.04f, 1});
    AddImage(canvas, "Wordmark", Named(menu_art::kLogo), Centred(0, 40, 1000, 300));
    AddText(canvas, "Tagline", "single-seater racing", Centred(0, -170, 1000, 70), 44, Text::Align::Center, kMuted);
}

/// The menus' music: made with the main menu unless a run of the menus still has one.
void AddMusic(Scene& scene) {
    // Looks among the kept objects, not in this scene, which is new and could not hold earlier
    // music. The object below must be created under this same name, or the check would miss it and
    // a second track would start on the next visit.
    if (scene.runtime().scenes().kept().Find(objects::kMusic)) return;
    auto& g = scene.CreateObject(std::string(objects::kMusic));
    auto& source = g.AddComponent<AudioSource>();
    source.clip = synth::MenuMusicClip();
    source.bus = AudioBus::Music;
    source.loop = true;
    source.playOnAwake = true;
    g.AddComponent<Music>();
}

void BuildMainMenu(Scene& scene) {
    scene.AddVisuals(menu_art::RegisterMenuArt);
    // The returned car is ignored here; only the garage needs to reach it.
    BuildMenuBackdrop(scene, true);
    AddMusic(scene);
    // The advert, once a run, over the main menu: the first screen a player chooses from.
    AddHouseAdvert(scene);
    // Made before the canvas widgets because each button's listener holds a reference to this
    // component.
    auto& main = scene.CreateObject("MainMenu").AddComponent<Main>();
    GameObject& canvas = BuildCanvas(scene);
    // The first four numbers pin a widget to an edge or corner, here the top centre, and the last
    // four are its offset and size. Centred fills them in for widgets placed from the middle of
    // the screen.
    AddImage(canvas, "Wordmark", Named(menu_art::kLogo), {0.5f, 1.0f, 0.5f, 1.0f, 0, -40, 760, 230});
    const float x = -600;
    AddButton(canvas, "Play", "Play", Centred(x, 120, 440, 100), main, &Main::Play);
    AddButton(canvas, "Options", "Options", Centred(x, 0, 440, 100), main, &Main::Options);
    AddButton(canvas, "Quit", "Quit", Centred(x, -120, 440, 100), main, &Main::Quit);
    struct Link {
        const char* handler;
        const char* label;
        void (Main::*press)();
    } links[] = {{"Instagram", "Instagram", &Main::Instagram},
                 {"Facebook", "Facebook", &Main::Facebook},
                 {"Twitter", "Twitter", &Main::Twitter},
                 {"Discord", "Discord", &Main::Discord}};
    // In a row in the bottom right corner, the last nearest the corner.
    float lx = -60 - 3 * 260;
    // lx runs through -840, -580, -320 and -60. The buttons are 240 wide at a step of 260, which
    // leaves 20 pixels between them; a fifth link needs the start moved to -60 - 4 * 260.
    for (const Link& l : links) {
        AddButton(canvas, l.handler, l.label, {1.0f, 0.0f, 1.0f, 0.0f, lx, 60, 240, 70}, main, l.press).color = kMuted;
        lx += 260;
    }
    // Kept in the corner opposite the links and in the warning colour, away from the main column.
    // The spelling follows the method in Main, because buttons are named after their handlers;
    // rename both together.
    AddButton(canvas, "DeleteAllDate", "Delete saved data", {0.0f, 0.0f, 0.0f, 0.0f, 60, 60, 420, 70}, main,
              &Main::DeleteAllDate)
        .color = kWarning;
}

void BuildMenuRaces(Scene& scene) {
    scene.AddVisuals(menu_art::RegisterMenuArt);
    BuildMenuBackdrop(scene, true);
    auto& menu = scene.CreateObject("MenuRaces").AddComponent<MenuRaces>();
    GameObject& canvas = BuildCanvas(scene);
    AddTitle(canvas, "Choose a race");
    const float x = -600;
    // The column steps down by 120 with buttons 100 high, so 20 pixels separate them.
    AddButton(canvas, "Race", "Single race", Centred(x, 210, 480, 100), menu, &MenuRaces::Race);
    AddButton(canvas, "TimeTrial", "Time trial", Centred(x, 90, 480, 100), menu, &MenuRaces::TimeTrial);
    AddButton(canvas, "Championship", "Championship", Centred(x, -30, 480, 100), menu, &MenuRaces::Championship);
    AddButton(canvas, "Multiplayer", "Multiplayer", Centred(x, -150, 480, 100), menu, &MenuRaces::Multiplayer);
    // The last argument marks this as the screen's cancel button; no other button here sets it.
    AddButton(canvas, "Back", "Back", {0, 0, 0, 0, 60, 60, 300, 90}, menu, &MenuRaces::Back, true);
}

void BuildGarage(Scene& scene) {
    scene.AddVisuals(menu_art::RegisterMenuArt);
    // At 18 degrees a second the car takes 20 seconds for a turn, against 15 at the default of 24.
    // The body is kept because Select needs it to change what the stand shows.
    GameObject* car = BuildMenuBackdrop(scene, true, 18);
    auto& select = scene.CreateObject("Garage").AddComponent<Select>();
    select.car = car;
    GameObject& canvas = BuildCanvas(scene);
    AddTitle(canvas, "Garage");
    select.coinsTxt = &AddWallet(canvas);

    // Has no label: Select receives the button along with the five year sprites below, so a
    // picture can stand for the season.
    Button& season = AddButton(canvas, "selectYearEvent", "", {0.5f, 1.0f, 0.5f, 1.0f, 0, -170, 260, 110}, select,
                               &Select::selectYearEvent);
    select.buttonYear = &season;
    select.year2018 = Named(menu_art::kYear2018);
    select.year2019 = Named(menu_art::kYear2019);
    select.year2020 = Named(menu_art::kYear2020);
    select.year2021 = Named(menu_art::kYear2021);
    select.year2022 = Named(menu_art::kYear2022);
    AddButton(canvas, "BackCar", "<", Centred(-720, 40, 130, 150), select, &Select::BackCar);
    AddButton(canvas, "NextCar", ">", Centred(720, 40, 130, 150), select, &Select::NextCar);

    // The padlock, price base, price tag and buy button are all children of the canvas, not of
    // each other. Hiding one leaves the rest showing, which is why Select gets each object
    // separately.
    select.candado = &AddImage(canvas, "Padlock", Named(menu_art::kPadlock), Centred(0, 120, 170, 170)).gameObject();
    select.baseCartelBuy = &AddImage(canvas, "PriceBase", {}, Centred(470, -150, 330, 190), kBackdrop).gameObject();
    select.cartelBuy = &AddImage(canvas, "PriceTag", Named(menu_art::kPrice500), Centred(470, -130, 280, 120)).gameObject();
    select.price500 = Named(menu_art::kPrice500);
    select.price750 = Named(menu_art::kPrice750);
    select.price1000 = Named(menu_art::kPrice1000);
    // Spans 320 to 620 across. The notice below is centred at -200 and 1000 wide, so it ends at
    // 300, 20 pixels short of this button.
    select.buttonBuy = &AddButton(canvas, "Buy", "Buy", Centred(470, -300, 300, 90), select, &Select::Buy).gameObject();

    Button& gift = AddButton(canvas, "GetGift", "", {1, 1, 1, 1, -280, -150, 130, 130}, select, &Select::GetGift);
    gift.sprite = Named(menu_art::kGift);
    // A child of the gift button, so it disappears with it, yet its rectangle is still measured
    // from the screen's corner and not from the button. The button ends at -280 and this text
    // begins at -40 - 230 = -270.
    AddText(gift.gameObject(), "GiftText", "Gift:\n1000 coins", {1, 1, 1, 1, -40, -150, 230, 130}, 38,
            Text::Align::Left, kWarning);
    select.gift = &gift.gameObject();
    AddButton(canvas, "GetCoins", "Coins", {1, 1, 1, 1, -40, -300, 370, 90}, select, &Select::GetCoins);

    // Beside the buy button, above the way on: never under either.
    select.avisoBuy = &AddText(canvas, "BuyFirst", "Buy this car first, or choose one you own", Centred(-200, -300, 1000, 60),
                               40, Text::Align::Center, kWarning)
                           .gameObject();
    AddButton(canvas, "Next", "Race with this car", {1, 0, 1, 0, -60, 60, 520, 100}, select, &Select::Next);
    AddButton(canvas, "Back", "Back", {0, 0, 0, 0, 60, 60, 300, 90}, select, &Select::Back, true);
    // Added last so that it covers the widgets made before it.
    select.loadingScreen = &AddLoadingScreen(canvas);
}

void BuildShop(Scene& scene) {
    scene.AddVisuals(menu_art::RegisterMenuArt);
    BuildMenuBackdrop(scene, false);
    auto& shop = scene.CreateObject("Shop").AddComponent<Shop>();
    GameObject& canvas = BuildCanvas(scene);
    AddTitle(canvas, "Coins");
    shop.textCoins = &AddWallet(canvas);
    // A listener calls its method without arguments, so each pack needs a handler of its own. The
    // label is only text: changing it does not change what the handler grants.
    struct Pack {
        const char* handler;
        const char* label;
        void (Shop::*press)();
    } packs[] = {{"Coin100", "100", &Shop::Coin100},
                 {"Coin500", "500", &Shop::Coin500},
                 {"Coin1000", "1000", &Shop::Coin1000},
                 {"Coin2500", "2500", &Shop::Coin2500},
                 {"Coin5000", "5000", &Shop::Coin5000}};
    // Five packs at a step of 320 stand at -640, -320, 0, 320 and 640, centred on the screen.
    // Another pack count needs another start.
    float x = -2 * 320;
    for (const Pack& p : packs) {
        Button& b = AddButton(canvas, p.handler, "", Centred(x, 90, 220, 220), shop, p.press);
        b.sprite = Named(menu_art::kCoin);
        // The caption belongs to its coin button but is placed from the screen's centre, so it
        // uses the same x as the button.
        AddText(b.gameObject(), std::string(p.handler) + "Text", std::string(p.label) + " coins", Centred(x, -60, 300, 70), 48);
        x += 320;
    }
    // Starts empty; Shop holds the pointer and supplies the words.
    shop.notice = &AddText(canvas, "Notice", "", Centred(0, -200, 1500, 80), 44, Text::Align::Center, kWarning);
    AddButton(canvas, "Back", "Back", {0, 0, 0, 0, 60, 60, 300, 90}, shop, &Shop::Back, true);
}

void BuildCircuitSelection(Scene& scene) {
    scene.AddVisuals([] {
        menu_art::RegisterMenuArt();
        menu_art::RegisterCircuitArt();
    });
    auto& select = scene.CreateObject("CircuitSelection").AddComponent<SelectCircuit>();
    // One model per circuit on its turning stand; only the chosen one shows.
    auto& stands = scene.CreateObject("Previews");
    stands.transform().localPosition = {0, 0.3f, 0};
    // The captured references stand for scene objects, not for locals of this function, so they
    // stay valid if the callback runs after the builder returns.
    scene.AddVisuals([&scene, &stands] {
        auto& base = scene.CreateObject("Stand", &stands.transform());
        // Relative to the parent at 0.3, so the disc's centre sits at 0.18, below the origin of
        // the previews.
        base.transform().localPosition = {0, -0.12f, 0};
        auto& disc = base.AddComponent<MeshRenderer>();
        disc.mesh = std::make_shared<const Mesh>(MakeCylinder(2.5f, 0.1f, 64));
        disc.material = Plain({0.2f, 0.21f, 0.25f, 1}, 0.4f, 0.7f);
    });
    // One pass appends to circuits3D, pictures and backgrounds together, so the same index means
    // the same circuit in all three. Keep the three calls in step, with no early exit between
    // them.
    for (const Circuit& c : CircuitCatalogue::All()) {
        auto& preview = scene.CreateObject("Preview" + std::to_string(c.number), &stands.transform());
        auto& spin = preview.AddComponent<Girar>();
        spin.y = true;
        spin.velocity = 20;
        select.circuits3D.push_back(&preview);
        select.pictures.push_back(Named(c.selectionSprite));
        select.backgrounds.push_back(Named(c.selectionBackground));
        // The number and name are copied into the callback, so it depends on neither the loop
        // variable nor the catalogue entry.
        scene.AddVisuals([&preview, number = c.number, name = std::string(c.scene)] {
            // A circuit whose file cannot be loaded is logged and keeps its preview object without
            // a mesh. Its place in the lists stays filled, so the circuits after it are not
            // shifted.
            auto data = circuits::LoadCircuitFile(circuits::CircuitFilePath(number, name));
            if (!data) {
                Log::Write(data.error());
                return;
            }
            auto& r = preview.AddComponent<MeshRenderer>();
            r.mesh = std::make_shared<const Mesh>(menu_art::CircuitPreviewMesh(*data, 3.8f));
            r.material = Plain({1, 1, 1, 1}, 0.2f);
        });
    }
    // The model sits in the right half, above the laps and difficulty.
    BuildMenuFloor(scene, {{-1.0f, 7.5f, -9.5f}, {-3.3f, -2.2f, 0.5f}});
    GameObject& canvas = BuildCanvas(scene);
    // The background and picture start without a sprite, and the name and time without text,
    // because they depend on the chosen circuit.
    select.background = &AddImage(canvas, "Background", {}, {0, 0.5f, 0, 0.5f, 0, 0, 980, 1080});
    select.circuitImage = &AddImage(canvas, "CircuitImage", {}, {0, 0.5f, 0, 0.5f, 110, 40, 760, 760});
    select.circuitName = &AddText(canvas, "CircuitName", "", {0, 1, 0, 1, 110, -60, 760, 110}, 72);
    select.bestTime = &AddText(canvas, "BestTime", "", {0, 1, 0, 1, 110, -160, 760, 60}, 40);
    // Where the game keeps replays, a time trial's best lap can be watched from here.
    GameObject* keeperObject = scene.runtime().scenes().Find(objects::kReplayKeeper);
    // With no keeper object, or one lacking the component, the button is not made and watchBest is
    // not set here.
    if (ReplayKeeper* keeper = keeperObject ? keeperObject->GetComponent<ReplayKeeper>() : nullptr) {
        select.watchBest = &AddButton(canvas, "WatchBest", "Watch best lap", {0, 1, 0, 1, 340, -240, 300, 70}, select,
                                      &SelectCircuit::WatchBest)
                                .gameObject();
        // SelectCircuit only announces the circuit's name; this listener turns it into a file for
        // the keeper. The folder is read at each press, so a later change to it counts. The keeper
        // is held by plain pointer and has to outlive this listener.
        select.onWatchBest.AddListener(
            [keeper](const std::string& circuit) { keeper->Watch(ReplayKeeper::BestLapFile(keeper->folder, circuit)); });
    }
    // The arrows flank the picture: 10 to 100 on the left, 880 to 970 on the right, with the
    // picture from 110 to 870. All of it fits on the background, which is 980 wide.
    AddButton(canvas, "BackCircuit", "<", {0, 0.5f, 0, 0.5f, 10, 40, 90, 150}, select, &SelectCircuit::BackCircuit);
    AddButton(canvas, "NextCircuit", ">", {0, 0.5f, 0, 0.5f, 880, 40, 90, 150}, select, &SelectCircuit::NextCircuit);

    select.lapsImage = &AddImage(canvas, "Laps", Named(menu_art::kLap3), {1, 0, 1, 0, -520, 290, 240, 160});
    select.lap1 = Named(menu_art::kLap1);
    select.lap3 = Named(menu_art::kLap3);
    select.lap5 = Named(menu_art::kLap5);
    select.lap10 = Named(menu_art::kLap10);
    // Measured from the right edge, minus ends at -790, the badge spans -760 to -520 and plus
    // starts at -490, so 30 pixels lie on either side of the badge. All three are centred 370
    // above the bottom.
    select.buttonDes = &AddButton(canvas, "DescLaps", "-", {1, 0, 1, 0, -790, 320, 100, 100}, select, &SelectCircuit::DescLaps)
                            .gameObject();
    select.buttonAsc = &AddButton(canvas, "AscLaps", "+", {1, 0, 1, 0, -390, 320, 100, 100}, select, &SelectCircuit::AscLaps)
                            .gameObject();
    select.difficultyImage = &AddImage(canvas, "Difficulty", Named(menu_art::kDiffEasy), {1, 0, 1, 0, -130, 290, 240, 160});
    select.diffEasy = Named(menu_art::kDiffEasy);
    select.diffMedium = Named(menu_art::kDiffMedium);
    select.diffHard = Named(menu_art::kDiffHard);
    // With its badge: a time trial, which hides the badge, offers no difficulty to change.
    AddButton(select.difficultyImage->gameObject(), "ChangeDiff", "Difficulty", {1, 0, 1, 0, -130, 170, 260, 80}, select,
              &SelectCircuit::ChangeDiff);
    AddButton(canvas, "Next", "Race", {1, 0, 1, 0, -60, 60, 400, 100}, select, &SelectCircuit::Next);
    // Stands beside Next instead of in the bottom left corner, which the circuit's background
    // fills on this screen.
    AddButton(canvas, "Back", "Back", {1, 0, 1, 0, -520, 60, 300, 90}, select, &SelectCircuit::Back, true);
}

}  // namespace

// Passes the builders as functions and does not run them here. A scene is known only by the name
// given, so a new screen needs both a name and a line here; the online screens add theirs through
// RegisterOnlineScenes.
void RegisterMenuScenes(SceneManager& scenes) {
    RegisterScene(scenes, std::string(scene_names::kSplash), BuildSplash);
    RegisterScene(scenes, std::string(scene_names::kMainMenu), BuildMainMenu);
    RegisterScene(scenes, std::string(scene_names::kMenuRaces), BuildMenuRaces);
    RegisterScene(scenes, std::string(scene_names::kSelectCar), BuildGarage);
    RegisterScene(scenes, std::string(scene_names::kShop), BuildShop);
    RegisterScene(scenes, std::string(scene_names::kSelectCircuit), BuildCircuitSelection);
    RegisterScene(scenes, std::string(scene_names::kOptions), BuildOptionsScreen);
    RegisterScene(scenes, std::string(scene_names::kChampionship), BuildChampionship);
    RegisterOnlineScenes(scenes);
}

}  // namespace torvex::menus
