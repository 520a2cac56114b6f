/*
 * Builds the online side's screens: the mode menu, the lap challenge, the lobby, the advert test
 * and the race at one fixed circuit. The menu builders place a component, create widgets and store
 * pointers to those it reads or updates. In the lobby several components share one canvas, and the
 * nesting of their objects decides what vanishes together when a panel is switched off. The race
 * scenes differ only in how their game begins, so one function makes the builder for all three.
 */
#include "scenes/menus/online_scenes.h"

#include "core/circuit_catalogue.h"
#include "core/names.h"
#include "frontend/ads_controller.h"
#include "frontend/challenge_menu.h"
#include "frontend/lobby.h"
#include "frontend/menu_multiplayer.h"
#include "platform/engine/assert.h"
#include "platform/engine/paths.h"
#include "scenes/circuits/circuit_scenes.h"
#include "scenes/house_ad.h"
#include "scenes/menu_art.h"
#include "scenes/online_race.h"
#include "scenes/menus/menu_kit.h"
#include "scenes/register_scene.h"

namespace torvex::menus {
namespace {

/// The longest name the race web service takes for a lap report.
constexpr int kNameLimit = 24;
/// The online games' circuit: its catalogue row (Argentina, the registered games' "ARG").
constexpr int kOnlineCircuit = 23;
/// kBackdrop as it looks over the menus' floor.
constexpr Color kPanelOpaque{0.051f, 0.063f, 0.094f, 1};

void BuildMultiplayerMenu(Scene& scene) {
    scene.AddVisuals(menu_art::RegisterMenuArt);
    BuildMenuBackdrop(scene, true);
    auto& menu = scene.CreateObject("MenuMultiplayer").AddComponent<MenuMultiplayer>();
    GameObject& canvas = BuildCanvas(scene);
    AddTitle(canvas, "Multiplayer");
    // Pairs each button's object name with its label and method, so a mode is added or moved by
    // editing one row.
    struct Mode {
        const char* handler;
        const char* label;
        void (MenuMultiplayer::*press)();
    } modes[] = {{"TimeTrialMulti", "Online time trial", &MenuMultiplayer::TimeTrialMulti},
                 {"RaceMulti", "Online race", &MenuMultiplayer::RaceMulti},
                 {"ChallengeMode", "Lap challenge", &MenuMultiplayer::ChallengeMode},
                 {"NewTestOnline", "Online test drive", &MenuMultiplayer::NewTestOnline},
                 {"LoadOnlineV3", "Argentina online", &MenuMultiplayer::LoadOnlineV3},
                 {"TestPubli", "Advert test", &MenuMultiplayer::TestPubli}};
    // Six rows at a step of 108 run from 250 down to -290, with 20 pixels between buttons 88 high.
    // The last ends at -334 and Back begins at -390; a seventh row, centred at -398, would run
    // into Back.
    float y = 250;
    for (const Mode& m : modes) {
        AddButton(canvas, m.handler, m.label, Centred(-600, y, 480, 88), menu, m.press);
        y -= 108;
    }
    AddButton(canvas, "Back", "Back", {0, 0, 0, 0, 60, 60, 300, 90}, menu, &MenuMultiplayer::Back, true);
    menu.loadingScreen = &AddLoadingScreen(canvas);
}

void BuildChallenge(Scene& scene) {
    scene.AddVisuals(menu_art::RegisterMenuArt);
    BuildMenuBackdrop(scene, false);
    auto& menu = scene.CreateObject("ChallengeMenu").AddComponent<ChallengeMenu>();
    GameObject& canvas = BuildCanvas(scene);
    AddTitle(canvas, "Lap challenge");

    // The challenge on the left, the player on the right.
    auto& board = AddImage(canvas, "ChallengePanel", {}, Centred(-430, 30, 820, 560), kBackdrop).gameObject();
    // The texts are children of the panel, so they show and hide with it, but their positions are
    // still counted from the screen's centre. Moving the panel means moving each of them as well.
    AddText(board, "ChallengeCaption", "This week's challenge", Centred(-430, 250, 740, 70), 46, Text::Align::Left,
            kMuted);
    // This text and the track, record time and driver start empty; ChallengeMenu fills them
    // through these pointers.
    menu.challenge_id = &AddText(board, "ChallengeName", "", Centred(-430, 160, 740, 80), 56, Text::Align::Left);
    menu.track = &AddText(board, "ChallengeTrack", "", Centred(-430, 80, 740, 70), 48, Text::Align::Left);
    AddText(board, "RecordCaption", "Best lap", Centred(-430, -30, 740, 60), 42, Text::Align::Left, kMuted);
    menu.best_time = &AddText(board, "BestTime", "", Centred(-430, -110, 740, 100), 80, Text::Align::Left, kWarning);
    menu.best_username = &AddText(board, "BestDriver", "", Centred(-430, -195, 740, 70), 46, Text::Align::Left);
    // Over the empty record until the challenge arrives: the panel's own colour, opaque.
    auto& loading = AddImage(board, "LoadingChallenge", {}, Centred(-430, -30, 800, 440), kPanelOpaque);
    // The cover reaches from 190 down to -250, the panel's lower edge, so the caption centred at
    // 250 stays readable above it. This text is a child of the cover and goes away with it.
    AddText(loading.gameObject(), "LoadingChallengeText", "Loading the challenge…", Centred(-430, -10, 740, 90), 52);
    // Despite the field's name, this is the whole cover and not just its text, so hiding it
    // uncovers the record.
    menu.loading_text = &loading.gameObject();

    AddText(canvas, "NameCaption", "Your name", Centred(420, 250, 640, 60), 42, Text::Align::Left, kMuted);
    // Named after the component's field, as AddInput expects, and not after the caption beside it.
    InputField& name = AddInput(canvas, "username", "Type your name", Centred(420, 170, 640, 90));
    name.characterLimit = kNameLimit;
    menu.username = &name;
    menu.id = &AddText(canvas, "PlayerNumber", "", Centred(420, 80, 640, 60), 42, Text::Align::Left);
    AddButton(canvas, "Join", "Join", Centred(420, -40, 640, 100), menu, &ChallengeMenu::Join);
    AddButton(canvas, "SeeResults", "Results", Centred(420, -160, 640, 90), menu, &ChallengeMenu::SeeResults);
    // The component keeps the toggle itself, so it can read the player's choice at the moment of
    // joining.
    menu.ghost = &AddToggle(canvas, "ChallengeGhost", "Race the record's ghost", Centred(420, -265, 640, 70));
    menu.replays = DataDir() + "/replays";  // where the game keeps its replays
    menu.joinNotice = &AddText(canvas, "JoinNotice", "", Centred(420, -345, 700, 56), 36, Text::Align::Center, kWarning);
    AddButton(canvas, "sendDataTest", "Send a test lap", {1, 0, 1, 0, -60, 60, 420, 80}, menu,
              &ChallengeMenu::sendDataTest)
        .color = kMuted;
    AddButton(canvas, "Back", "Back", {0, 0, 0, 0, 60, 60, 300, 90}, menu, &ChallengeMenu::Back, true);
}

/// The lobby: host or join on the left, the addresses and a public server by address on the
/// right; once a game starts, only the game panel with its disconnect.
void BuildLobby(Scene& scene) {
    scene.AddVisuals(menu_art::RegisterMenuArt);
    BuildMenuBackdrop(scene, false);
    GameObject& canvas = BuildCanvas(scene);
    // The manager sits outside the canvas and apart from the panels, so switching a panel off does
    // not touch it.
    auto& managerObject = scene.CreateObject("ViewManager");
    auto& manager = managerObject.AddComponent<ViewManager>();

    // The view holds both panels, so it keeps following a join once the connect panel is gone.
    auto& viewObject = scene.CreateObject("MultiplayerView", &canvas.transform());
    auto& view = viewObject.AddComponent<MultiplayerView>();
    auto& connect = scene.CreateObject("PanelConnect", &viewObject.transform());
    manager.views.push_back(&view);
    view.panelConnect = &connect;
    // Looked up after BuildMenuBackdrop, which makes the menu's camera. The pointer may be null,
    // so check it before use.
    view.camera = scene.Find("MenuCamera");  // none in a headless run
    AddTitle(connect, "Online race");
    AddText(connect, "ServersCaption", "Public servers", Centred(-480, 300, 800, 60), 42, Text::Align::Left, kMuted);
    view.dropdown = &AddDropdown(connect, "dropdown", Centred(-480, 220, 800, 90));
    view.privateIPInput = &AddInput(connect, "privateIPInput", "Or type an address", Centred(-480, 110, 800, 90));
    // The Join, Host and address buttons get no listener here: MultiplayerView binds them through
    // these pointers. Back is bound directly because it needs nothing but the method.
    view.connectButton = &AddUnboundButton(connect, "Connect", "Join", Centred(-480, 0, 800, 90));
    view.nameServerInput = &AddInput(connect, "nameServerInput", "Name of your game", Centred(-480, -140, 800, 90));
    view.isPrivateToggle = &AddToggle(connect, "isPrivateToggle", "Private (not listed)", Centred(-480, -240, 800, 80));
    view.hostButton = &AddUnboundButton(connect, "Host", "Host", Centred(-480, -350, 800, 90));
    AddButton(connect, "BackScene", "Back", {0, 0, 0, 0, 60, 60, 300, 90}, view, &MultiplayerView::BackScene, true);

    view.getMyIPsButton = &AddUnboundButton(connect, "GetMyIPs", "Show my addresses", Centred(480, 300, 800, 90));
    view.publicIPText = &AddText(connect, "publicIPText", "", Centred(480, 210, 800, 60), 40, Text::Align::Left);
    view.privateIPText = &AddText(connect, "privateIPText", "", Centred(480, 150, 800, 60), 40, Text::Align::Left);

    // A child of the connect panel with its own component, so these addresses leave the screen
    // with that panel. Its publicIP text is separate from the view's publicIPText above.
    auto& addresses = scene.CreateObject("TestOnlineMenu", &connect.transform());
    auto& menu = addresses.AddComponent<TestOnlineMenu>();
    menu.publicIP = &AddText(addresses, "publicIP", "", Centred(480, 60, 800, 60), 40, Text::Align::Left, kMuted);
    menu.lanIP = &AddText(addresses, "lanIP", "", Centred(480, 0, 800, 60), 40, Text::Align::Left, kMuted);
    auto& info = AddImage(addresses, "InfoPanel", {}, Centred(480, -100, 800, 110), kBackdrop).gameObject();
    AddText(info, "InfoText", "Players on your network join your LAN address.", Centred(420, -100, 660, 90), 34,
            Text::Align::Left);
    // Sits inside the panel that menu.panel points to, so hiding that panel removes the message
    // and its button together. The text ends at 750 and the button starts at 765.
    AddButton(info, "Ok", "OK", Centred(820, -100, 110, 80), menu, &TestOnlineMenu::Ok);
    menu.panel = &info;
    AddButton(addresses, "JoinDiscord", "Chat server", {1, 0, 1, 0, -60, 60, 420, 80}, menu, &TestOnlineMenu::JoinDiscord)
        .color = kMuted;

    // Joining by public address has its own input and component, apart from privateIPInput, which
    // belongs to the view.
    auto& publicJoin = scene.CreateObject("JoinPublicServer", &connect.transform());
    auto& join = publicJoin.AddComponent<JoinPublicServer>();
    join.ipPublic = &AddInput(publicJoin, "ipPublic", "Public server address", Centred(480, -230, 800, 90));
    AddButton(publicJoin, "JoinServer", "Join public server", Centred(480, -340, 800, 90), join, &JoinPublicServer::JoinServer);
    scene.CreateObject("GetInfoServer", &connect.transform()).AddComponent<GetInfoServer>();

    // A sibling of the connect panel under the view, not its child, so either can be shown while
    // the other is off.
    auto& game = scene.CreateObject("PanelGame", &viewObject.transform());
    view.panelGame = &game;
    view.gameStatusText = &AddText(game, "GameStatus", "", Centred(0, 440, 1600, 80), 44);
    // This component lives on the game panel itself and binds the disconnect button, which is why
    // that button is made unbound.
    auto& disconnect = game.AddComponent<MultiplayerGame>();
    disconnect.disconnectButton =
        &AddUnboundButton(game, "Disconnect", "Disconnect", {0, 0, 0, 0, 60, 60, 340, 90}, true);
    // Switched off once all its parts are in place, so the lobby opens on the connect panel. Back
    // and Disconnect are both cancel buttons in the same corner, and each shows only with its own
    // panel.
    game.SetActive(false);
}

/// The adverts' test: the installed package's advert in test mode as the scene starts, and
/// again on request; what the package answers goes to the debug log.
void BuildAdvertTest(Scene& scene) {
    scene.AddVisuals(menu_art::RegisterMenuArt);
    BuildMenuBackdrop(scene, false);
    auto& screen = scene.CreateObject("Multiplayer").AddComponent<Multiplayer>();
    GameObject& canvas = BuildCanvas(scene);
    AddTitle(canvas, "Advert test");
    AddText(canvas, "AdvertTestText",
            "The advert shows in test mode when this screen opens.\nIts answers go to the debug log.",
            Centred(0, 120, 1500, 200), 44, Text::Align::Center, kMuted);
    // Has to come before the lookup below, which counts on finding an object named "Ads" that
    // carries an AdsController. The lookup includes inactive objects, so it works whether or not
    // the advert is switched on yet.
    AddHouseAdvert(scene);
    auto* ads = scene.FindIncludingInactive("Ads")->GetComponent<AdsController>();
    // Set while the scene is still being built, so the advert shown at the start already runs in
    // test mode.
    ads->_testMode = true;
    // Bound to the controller itself and not to the screen's component, so a press asks for the
    // advert directly.
    AddButton(canvas, "LoadAd", "Show it again", Centred(0, -120, 600, 100), *ads, &AdsController::LoadAd);
    AddButton(canvas, "BackRaces", "Back", {0, 0, 0, 0, 60, 60, 300, 90}, screen, &Multiplayer::BackRaces, true);
}

/// The online race at Argentina, starting its game as `begin` says.
SceneBuilder OnlineRaceAtArgentina(OnlineGame::Begin begin) {
    // Runs when the scenes are registered, not when a race is opened, so a catalogue without this
    // circuit stops at the assertion during startup. The constant is a selection index; the file
    // path below uses the circuit's own number.
    const Circuit* circuit = CircuitCatalogue::BySelection(kOnlineCircuit);
    TORVEX_ASSERT(circuit, "the online circuit is in the catalogue");
    const std::string path = circuits::CircuitFilePath(circuit->number, circuit->scene);
    // The path and the way to begin are copied into the builder, which is kept long after this
    // function returns and may run more than once.
    return [path, begin](Scene& scene) {
        (void)circuits::LoadCircuitScene(scene, path, [begin](Scene& s, const circuits::CircuitData& data) {
            // Called with the circuit's data once it has been loaded, so the race is built on top
            // of a circuit that is already there.
            BuildOnlineRace(s, data, begin);
        });
    };
}

}  // namespace

// Called from RegisterMenuScenes. The three race scenes share a circuit and differ in their start:
// hosting, joining by URL, or joining the configured server. Unlike the plain builders,
// OnlineRaceAtArgentina is called right here, and what it returns is registered.
void RegisterOnlineScenes(SceneManager& scenes) {
    RegisterScene(scenes, std::string(scene_names::kMenuMulti), BuildMultiplayerMenu);
    RegisterScene(scenes, std::string(scene_names::kChallenge), BuildChallenge);
    RegisterScene(scenes, std::string(scene_names::kTestOnline), BuildLobby);
    RegisterScene(scenes, std::string(scene_names::kArgOnline), OnlineRaceAtArgentina(OnlineGame::Begin::Host));
    RegisterScene(scenes, std::string(scene_names::kArgentinaNode), OnlineRaceAtArgentina(OnlineGame::Begin::JoinUrl));
    RegisterScene(scenes, std::string(scene_names::kTestOnlineNode),
                  OnlineRaceAtArgentina(OnlineGame::Begin::JoinConfigured));
    RegisterScene(scenes, std::string(scene_names::kYodo1Test), BuildAdvertTest);
}

}  // namespace torvex::menus
