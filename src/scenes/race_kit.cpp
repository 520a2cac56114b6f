/*
 * Assembles the parts of a race that circuits share: boxes and triggers, start lamps, the display,
 * the racing line, the cars, the ghost and the object that runs the race. The Build functions
 * create objects, fill in their components' pointers and return what later steps need. The order
 * matters: BuildRaceHud makes the canvas and BuildPlayerCar the controller, and BuildRaceControl
 * needs both, together with the opponents and the grid. It adds the missing opponent drivers and
 * the menus, then leaves pointers to it all in the scene's RaceParts. Looks are handed to the
 * scene as AddVisuals callbacks, apart from the objects themselves.
 */
#include "scenes/race_kit.h"

#include <array>

#include "core/names.h"
#include "core/prefs_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/synth.h"
#include "platform/engine/assert.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/prefs/player_prefs.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/light.h"
#include "platform/render/livery.h"
#include "platform/ui/widgets.h"
#include "ai/car_engine.h"
#include "ai/control_ia.h"
#include "ai/skin_cars.h"
#include "online/challenge_laps.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "race/pit_sounds.h"
#include "race/semaforo.h"
#include "race/times_timetrial.h"
#include "replay/ghost_car.h"
#include "replay/replay_keeper.h"
#include "scenes/hud_art.h"
#include "scenes/kit_widgets.h"
#include "scenes/looks.h"
#include "scenes/race_controls.h"
#include "scenes/race_controls_art.h"
#include "standings/positions_controller.h"
#include "track/racing_line.h"
#include "vehicles/car_look.h"
#include "vehicles/car_shape.h"
#include "vehicles/livery_design.h"

namespace torvex {

// A solid box turned about the vertical axis only. It gets no rigidbody, so it stays where it is
// put. With a parent, centre and heading count in the parent's frame, otherwise in the world's.
GameObject& BuildStaticBox(Scene& scene, const std::string& name, const Vector3& center, const Vector3& size,
                           float headingDeg, std::string_view tag, Transform* parent) {
    auto& g = scene.CreateObject(name, parent);
    g.tag = tag;
    g.transform().localPosition = center;
    g.transform().localRotation = Quaternion::Euler(0, headingDeg, 0);
    g.AddComponent<BoxCollider>().size = size;
    return g;
}

// The same box, but cars pass through it and it only reports the contact; the tag tells the
// receiver which kind of trigger was met.
GameObject& BuildTrigger(Scene& scene, const std::string& name, const Vector3& center, const Vector3& size,
                         float headingDeg, std::string_view tag) {
    auto& g = BuildStaticBox(scene, name, center, size, headingDeg, tag);
    g.GetComponent<BoxCollider>()->isTrigger = true;
    return g;
}

// Gives each of the two objects its own source and clip next to the component that goes with them.
// No collider is added here.
void AddPitSounds(GameObject& pitIn, GameObject& pitBox) {
    pitIn.AddComponent<AudioSource>().clip = synth::PitVoiceClip();
    pitIn.AddComponent<BoxVoice>();
    pitBox.AddComponent<AudioSource>().clip = synth::PitBoxClip();
    pitBox.AddComponent<Box>();
}

Semaforo& BuildGantry(Scene& scene, const Vector3& center, float headingDeg) {
    auto& g = scene.CreateObject("Semaforo");
    g.transform().localPosition = center;
    g.transform().localRotation = Quaternion::Euler(0, headingDeg, 0);
    auto& gantry = g.AddComponent<Semaforo>();
    // Addresses of the eight separately named fields, so that the loop below can fill them by
    // index.
    Light** slots[] = {&gantry.luz1, &gantry.luz2, &gantry.luz3, &gantry.luz4,
                       &gantry.luz5, &gantry.luz6, &gantry.luz7, &gantry.luz8};
    for (int i = 0; i < 8; ++i) {
        auto& lamp = scene.CreateObject("Luz" + std::to_string(i + 1), &g.transform());
        // Lamps 0.8 m apart and centred on the gantry: i = 0 gives -2.8 m, i = 7 gives 2.8 m.
        lamp.transform().localPosition = {(static_cast<float>(i) - 3.5f) * 0.8f, 0, 0};  // across the road
        auto& light = lamp.AddComponent<Light>();
        light.color = {1.0f, 0.08f, 0.05f, 1};
        light.range = 6;
        *slots[i] = &light;
    }
    scene.AddVisuals([&scene, &g] { DressLamps(scene, g); });
    return gantry;
}

// Creates the canvas that the race controls, the menus and the ghost's gap text look up by name,
// so it has to run before them. The returned pointers refer to objects the scene keeps.
RaceHud BuildRaceHud(Scene& scene) {
    auto& canvas = scene.CreateObject(std::string(objects::kCanvas));
    auto text = [&](const std::string& name, float ax, float ay, float x, float y, float w, float h,
                    Text::Align align) -> Text& {
        auto& g = scene.CreateObject(name, &canvas.transform());
        auto& t = g.AddComponent<Text>();
        // Anchor and pivot are the same point, so an offset counts from the matching corner of the
        // text: Laps at (1, 1, -40, -40) has its top right corner 40 in from the screen's top
        // right.
        t.rect = {ax, ay, ax, ay, x, y, w, h};
        t.align = align;
        return t;
    };
    RaceHud hud;
    hud.speed = &text("Speed", 0.5f, 0.0f, 0, 140, 300, 90, Text::Align::Center);
    hud.speed->fontSize = 72;
    hud.time = &text("Time", 0.0f, 1.0f, 40, -40, 520, 160, Text::Align::Left);
    hud.laps = &text("Laps", 1.0f, 1.0f, -40, -40, 360, 60, Text::Align::Right);
    hud.position = &text("Position", 1.0f, 1.0f, -40, -100, 360, 60, Text::Align::Right);
    auto& wheel = scene.CreateObject("Volante", &canvas.transform());
    // No picture is set here: the player's car controller receives the three names it can show.
    // The online race hides this object.
    hud.volante = &wheel.AddComponent<Image>();
    hud.volante->rect = {0.5f, 0.0f, 0.5f, 0.0f, 0, 40, 110, 110};
    scene.AddVisuals(RegisterHudIcons);
    return hud;
}

// The nodes become children of Path in the order of `points`, which is the order of the line. Path
// stays at the origin, so the points are world positions. An empty list gives a Path without
// nodes.
Transform& BuildRacingLine(Scene& scene, const std::vector<Vector3>& points) {
    auto& path = scene.CreateObject("Path");
    for (size_t i = 0; i < points.size(); ++i) {
        auto& node = scene.CreateObject("Node" + std::to_string(i), &path.transform());
        node.transform().localPosition = points[i];
    }
    return path.transform();
}

namespace {

// A small open-wheel car of 650 kg on a 2.8 m wheelbase.
constexpr float kCarMass = 650;        // (kg)
constexpr float kWheelTop = 0.37f;     // (m) top of travel: the default spring rests the wheel on the ground
// The opponents get the same torque through AddOpponentDriver. OnlineCars has its own constants
// with the same 600 and 20; change them together if online cars are to drive like this one.
constexpr float kMotorTorque = 600;    // (N·m) per driven wheel of the player's car
constexpr float kSteeringLimit = 20;   // (degrees) of the player's car
constexpr float kOpponentWayPoint = 11;        // (m) reach of an opponent's node
// (degrees) more lock than the player's car has: node steering is all-or-nothing in hairpins,
// and with 20 they ran wide into the barriers there.
constexpr float kOpponentSteerLimit = 30;
constexpr float kOpponentBrakeTorque = 700;    // (N·m) per wheel
constexpr float kOpponentTopSpeed = 150;       // (km/h of wheel speed): the player's cap too
constexpr float kOpponentSensorLength = 5;     // (m)
// The championship opponents' own liveries (0-based), outside the single-race band.
constexpr int kChampionshipLiveries[4] = {42, 43, 44, 45};

}  // namespace

// Builds the parts common to a driven car: body, collider, wheels, engine sound and livery, but
// nothing that drives it. BuildPlayerCar adds the player's controller, AddOpponentDriver a
// computer driver.
CarChassis BuildCarChassis(Scene& scene, const std::string& name, const Vector3& position, float headingDeg) {
    CarChassis c;
    c.body = &scene.CreateObject(name);
    c.body->transform().localPosition = position;
    c.body->transform().localRotation = Quaternion::Euler(0, headingDeg, 0);
    c.rigidbody = &c.body->AddComponent<Rigidbody>();
    c.rigidbody->mass = kCarMass;
    auto& shell = c.body->AddComponent<BoxCollider>();
    // The box reaches from 0.25 to 0.65 m above the body's origin and 2 m to the front and back.
    // It starts clear of the ground so that the car rests on its wheels and not on the shell.
    shell.center = {0, 0.45f, 0};
    shell.size = {1.9f, 0.4f, 4.0f};  // wide enough to cover the wheels: they have no collider
    auto& com = scene.CreateObject("CenterOfMass", &c.body->transform());
    com.transform().localPosition = {0, 0.3f, -0.15f};  // low, a little behind the middle
    c.centerOfMass = &com.transform();
    // The rigidbody takes the point in the body's frame, which is the child's local position. The
    // child object is kept as well, because the player's controller is given it.
    c.rigidbody->SetCenterOfMass(com.transform().localPosition);

    // This order is relied on elsewhere: BuildPlayerCar takes 0 and 1 as the front pair and 2 and
    // 3 as the rear, left before right, and AddOpponentDriver looks the wheels up by these names.
    const char* corners[] = {"FL", "FR", "RL", "RR"};
    const Vector3 places[] = {{-kHalfTrack, kWheelTop, kFrontAxle},
                              {kHalfTrack, kWheelTop, kFrontAxle},
                              {-kHalfTrack, kWheelTop, kRearAxle},
                              {kHalfTrack, kWheelTop, kRearAxle}};
    for (int i = 0; i < 4; ++i) {
        auto& g = scene.CreateObject(std::string("Wheel") + corners[i], &c.body->transform());
        g.transform().localPosition = places[i];
        c.wheels[i] = &g.AddComponent<WheelCollider>();
        c.wheels[i]->radius = kWheelRadius;
        // The visible wheel is a sibling of the collider's object, so it can be moved and turned
        // without moving the collider. It starts 0.04 m lower, at 0.33 m.
        auto& visible = scene.CreateObject(std::string("WheelMesh") + corners[i], &c.body->transform());
        visible.transform().localPosition = places[i] - Vector3{0, 0.04f, 0};
        c.wheelMeshes[i] = &visible;
    }
    c.body->AddComponent<LiveryRenderer>();
    auto& engine = c.body->AddComponent<AudioSource>();
    engine.clip = synth::EngineClip();
    engine.loop = true;
    engine.playOnAwake = true;
    engine.pitch = 0.1f;
    // `c` is a local that is returned by value, so the callback copies the pointers; a reference
    // to it would dangle once this function ends.
    scene.AddVisuals([body = c.body, wheels = std::to_array(c.wheelMeshes)] { DressCarBody(*body, wheels); });
    return c;
}

// A chassis plus what makes it the player's: tag, axles, four camera rigs, lap times and the
// controller, which is given the display's texts.
Dot_Truck_Controller& BuildPlayerCar(Scene& scene, const PlayerCarSetup& setup) {
    CarChassis chassis = BuildCarChassis(scene, std::string(objects::kPlayerCar), setup.position, setup.headingDeg);
    GameObject& car = *chassis.body;
    car.tag = tags::kPlayer;

    Dot_Truck front, rear;
    // The front axle steers and the rear one drives, so full throttle puts 2 x 600 N·m on the rear
    // wheels and none on the front.
    front.steering = true;
    rear.motor = true;
    front.leftWheel = chassis.wheels[0];
    front.rightWheel = chassis.wheels[1];
    rear.leftWheel = chassis.wheels[2];
    rear.rightWheel = chassis.wheels[3];
    front.leftWheelMesh = chassis.wheelMeshes[0];
    front.rightWheelMesh = chassis.wheelMeshes[1];
    rear.leftWheelMesh = chassis.wheelMeshes[2];
    rear.rightWheelMesh = chassis.wheelMeshes[3];

    // Camera rigs: two chase views, the nose and the driver's eyes.
    const Vector3 rigs[] = {{0, 1.9f, -6.5f}, {0, 3.2f, -10.0f}, {0, 0.75f, 1.9f}, {0, 1.05f, -0.35f}};
    // Camera1 to Camera4 keep the order of `rigs` all the way: they become c1 to c4 here and the
    // options panel's four choices later. As children of the car they move with it, at offsets in
    // its frame.
    std::array<GameObject*, 4> cameras = {};
    for (int i = 0; i < 4; ++i) {
        auto& rig = scene.CreateObject("Camera" + std::to_string(i + 1), &car.transform());
        rig.transform().localPosition = rigs[i];
        cameras[static_cast<size_t>(i)] = &rig;
    }
    scene.AddVisuals([cameras] { DressCameraRigs(cameras, 2); });

    car.AddComponent<TimesTimetrial>();
    auto& ctl = car.AddComponent<Dot_Truck_Controller>();
    ctl.maxMotorTorque = kMotorTorque;
    ctl.maxSteeringAngle = kSteeringLimit;
    ctl.centerOfMass = chassis.centerOfMass;
    // The axles are copied into the list, front first. A change to `front` or `rear` after this
    // line would not reach the controller.
    ctl.truck_Infos = {front, rear};
    ctl.path = setup.path;
    ctl.luz = setup.startLamp;
    ctl.speed = setup.hud.speed;
    ctl.time = setup.hud.time;
    ctl.laps = setup.hud.laps;
    ctl.volante = setup.hud.volante;
    ctl.volanteSprite = {"volante"};
    ctl.volanteAcelerate = {"volante_accelerate"};
    ctl.volanteBrake = {"volante_brake"};
    ctl.c1 = cameras[0];
    ctl.c2 = cameras[1];
    ctl.c3 = cameras[2];
    ctl.c4 = cameras[3];
    ctl.setup = setup.race;
    return ctl;
}

// Turns a chassis into an opponent. The body must have the children WheelFL, WheelFR, WheelRL and
// WheelRR that BuildCarChassis makes. `startLamp` may be null, as it is for a race without a
// gantry.
void AddOpponentDriver(GameObject& body, Transform* path, Light* startLamp, const RaceSetup& race) {
    auto& ai = body.AddComponent<CarEngine>();
    ai.setup = race;
    ai.path = path;
    ai.luz = startLamp;
    auto wheel = [&body](const char* name) {
        Transform* t = body.transform().Find(name);
        // Null both when the child is missing and when it has no wheel collider, so the one
        // assertion covers either case.
        WheelCollider* w = t ? t->gameObject().GetComponent<WheelCollider>() : nullptr;
        TORVEX_ASSERT(w, "an opponent's body is a chassis with its four wheels");
        return w;
    };
    ai.wheelFL = wheel("WheelFL");
    ai.wheelFR = wheel("WheelFR");
    ai.wheelRL = wheel("WheelRL");
    ai.wheelRR = wheel("WheelRR");
    // The opponents' tuning: the same car as the player's, driven by node speeds.
    ai.wayPointDistance = kOpponentWayPoint;
    ai.maxSteerAngle = kOpponentSteerLimit;
    ai.maxMotorTorque = kMotorTorque;
    ai.maxBrakeTorque = kOpponentBrakeTorque;
    ai.maxSpeed = kOpponentTopSpeed;
    ai.sensorLength = kOpponentSensorLength;
    // The shell's front is at 2.0 m, so the sensors start 0.1 m ahead of it and do not begin
    // inside the car's own collider.
    ai.frontSensorPosition = {0, 0.5f, 2.1f};  // the nose, above the front wing
    ai.frontSideSensorPosition = 0.55f;
    ai.frontSensorAngle = 20;
}

// Builds the figure that replays a lap beside the player. The wheels are children of the ghost's
// body, so placing the body carries them along.
GhostCar& BuildGhost(Scene& scene, Dot_Truck_Controller& player, const RaceSetup& setup) {
    auto& root = scene.CreateObject("Ghost");
    auto& ghost = root.AddComponent<GhostCar>();
    ghost.player = &player;
    // Posed in the world with no collider and no body: nothing touches it.
    ghost.body = &scene.CreateObject("GhostBody", &root.transform());
    const char* corners[] = {"FL", "FR", "RL", "RR"};
    for (size_t i = 0; i < 4; ++i)
        ghost.wheels[i] = &scene.CreateObject(std::string("GhostWheel") + corners[i], &ghost.body->transform());
    // The gap text is optional: without a canvas the ghost is still built and `gap` keeps its
    // default.
    if (GameObject* canvas = scene.Find(objects::kCanvas))
        ghost.gap = &kit::AddText(*canvas, "GhostGap", "", {0.5f, 1.0f, 0.5f, 1.0f, 0, -135, 420, 56}, 44);
    // Everything is copied, the livery too: `setup` belongs to the caller and may be gone when the
    // callback runs.
    scene.AddVisuals([body = ghost.body, wheels = ghost.wheels, livery = setup.livery] {
        DressGhostBody(*body, wheels, livery);
    });
    return ghost;
}

// Call it last, once the display, the player's car, the four opponents and the five grid slots
// exist. It creates the controller object, and the components it adds there share the references
// passed in and the one race setup.
GameObject& BuildRaceControl(Scene& scene, const RaceSceneRefs& refs) {
    TORVEX_ASSERT(refs.player && refs.opponents.size() == 4 && refs.grid.size() == 5,
                  "a race scene has the player's car, four opponents and five grid slots");
    auto& controller = scene.CreateObject(std::string(objects::kGameController));
    auto& control = controller.AddComponent<ControlIA>();
    control.setup = refs.setup;
    GameObject** slots[] = {&control.car1, &control.car2, &control.car3, &control.car4};
    for (size_t i = 0; i < 4 && i < refs.opponents.size(); ++i) *slots[i] = refs.opponents[i];

    // Without a gantry the four stay null. With one, opponent 0 gets luz2 and so on up to opponent
    // 3 with luz5.
    Light* lamps[] = {nullptr, nullptr, nullptr, nullptr};
    if (refs.gantry) {
        Light* all[] = {refs.gantry->luz2, refs.gantry->luz3, refs.gantry->luz4, refs.gantry->luz5};
        std::copy(std::begin(all), std::end(all), lamps);
    }
    // An opponent that already has a CarEngine is left alone and keeps its own path, lamp and
    // tuning.
    for (size_t i = 0; i < refs.opponents.size() && i < 4; ++i)
        if (!refs.opponents[i]->GetComponent<CarEngine>())
            AddOpponentDriver(*refs.opponents[i], refs.path, lamps[i], refs.setup);
    if (refs.gantry) refs.gantry->setup = refs.setup;

    auto& positions = controller.AddComponent<PositionsController>();
    positions.setup = refs.setup;
    // The opponents come first and the player is added after them, so with four opponents the
    // player is entry 4. `carsIARender` holds the opponents alone and pairs by index with the four
    // liveries below.
    positions.cars = refs.opponents;
    positions.cars.push_back(refs.player ? &refs.player->gameObject() : nullptr);
    positions.positionsTrack = refs.grid;
    positions.carsIARender = refs.opponents;
    positions.carsIAMaterial = {kChampionshipLiveries[0], kChampionshipLiveries[1], kChampionshipLiveries[2],
                                kChampionshipLiveries[3]};
    positions.textPosition = refs.hud.position;
    // The same counter as the car's: it reads "LAPS: 0 / 3" until the first lap is done, then
    // the car's live "Laps: 1/ 3".
    positions.textLaps = refs.hud.laps;

    auto& skins = controller.AddComponent<SkinCars>();
    skins.setup = refs.setup;
    skins.car = refs.player ? &refs.player->gameObject() : nullptr;
    // Entry k is livery k, which makes an index into this list and a livery number the same thing.
    for (int k = 0; k < kLiveryCount; ++k) skins.skins.push_back(k);

    // The race display's controls under the finish menus, the pause menus over them.
    RaceControls controls = BuildRaceDisplayControls(scene, controller, &refs.player->gameObject(), refs.setup);

    // The finish menus, hidden until the race is over.
    auto& finish = controller.AddComponent<FinishRace>();
    finish.setup = refs.setup;
    finish.carUser = skins.car;
    GameObject* canvas = scene.Find(objects::kCanvas);
    struct Choice {
        const char* name;
        const char* label;
        const char* handler;
        void (FinishRace::*press)();
    };
    // Each on a dark panel, with the result at the top and its buttons in a row at the bottom.
    // `y`: the panel's centre, from the screen's.
    auto menu = [&](const char* name, Text*& text, float width, float height, float y,
                    const std::vector<Choice>& choices) -> GameObject& {
        auto& m = scene.CreateObject(name, canvas ? &canvas->transform() : nullptr);
        auto& panel = scene.CreateObject(std::string(name) + "Panel", &m.transform()).AddComponent<Image>();
        panel.rect = kit::Centred(0, y, width, height);
        panel.color = {0.02f, 0.03f, 0.05f, 0.82f};
        auto& t = scene.CreateObject(std::string(name) + "Text", &m.transform()).AddComponent<Text>();
        // A default for both menus; the single race's text is reduced to 84 after its menu is
        // built.
        t.fontSize = 96;
        // The text box's centre lies 200 under the panel's top edge: for the single race's panel,
        // -40 + 440 - 200 = 200.
        t.rect = kit::Centred(0, y + height / 2 - 200, 600, 300);
        text = &t;
        // Centres the row for any number of buttons: two stand at -170 and 170, three at -340, 0
        // and 340. Buttons are 300 wide, so the gap is 40.
        float x = -(static_cast<float>(choices.size()) - 1) * 170;
        for (const Choice& c : choices) {
            auto& b = scene.CreateObject(c.name, &m.transform()).AddComponent<Button>();
            b.label = c.label;
            b.handler = c.handler;
            // The button that leads to the main menu is also the one the cancel input takes.
            b.cancel = c.press == &FinishRace::MainMenu;
            b.rect = kit::Centred(x, y - height / 2 + 90, 300, 90);
            // The method pointer is copied because `choices` is gone when the button is pressed;
            // `finish` is a component of the scene and can be referred to.
            b.onClick.AddListener([&finish, press = c.press] { (finish.*press)(); });
            x += 340;
        }
        m.SetActive(false);
        return m;
    };
    // A single race's: the place, the coins beside their icon, and the results of the five cars.
    // Below the race display's pause button.
    // Where the game keeps replays, the race can be watched again from its finish.
    GameObject* keeperObject = scene.runtime().scenes().Find(objects::kReplayKeeper);
    // Null when there is no keeper object or it lacks the component; the finish menu then simply
    // has no Replay button.
    ReplayKeeper* keeper = keeperObject ? keeperObject->GetComponent<ReplayKeeper>() : nullptr;
    std::vector<Choice> raceChoices = {{"Restart", "Race again", "Restart", &FinishRace::Restart},
                                       {"Menu", "Menu", "MainMenu", &FinishRace::MainMenu}};
    if (keeper) {
        // Placed between Race again and Menu. Three buttons reach 490 to each side in a panel of
        // 500, so a fourth would stick out.
        raceChoices.insert(raceChoices.begin() + 1, {"WatchReplay", "Replay", "WatchReplay", &FinishRace::WatchReplay});
        // The file is looked up when the button is pressed, not now, because this race's replay
        // does not exist yet while the scene is being built.
        finish.onWatchReplay.AddListener([keeper] { keeper->Watch(ReplayKeeper::LastRaceFile(keeper->folder)); });
    }
    GameObject& race = menu("FinishMenu", finish.textPositionRace, 1000, 880, -40, raceChoices);
    finish.finishMenu = &race;
    finish.textPositionRace->fontSize = 84;
    // Reads the text's rect, so the menu must be built first. The icon's centre goes one line of
    // 84 x 1.15 = 96.6 below the text's, at 103.4.
    finish.coinIcon = &kit::AddImage(race, "FinishCoin", race_art::kCoin,
                                     kit::Centred(-120, finish.textPositionRace->rect.y - 84 * 1.15f, 80, 80));
    struct Column {
        const char* heading;
        float x, width;  // (reference px) centre and width
        Text::Align align;
    } columns[] = {{"#", -380, 80, Text::Align::Center},
                   {"Driver", -170, 300, Text::Align::Left},
                   {"Laps", 80, 120, Text::Align::Center},
                   {"Best lap", 290, 260, Text::Align::Right}};
    // Rows follow at -68, -126, -184, -242 and -300. The last ends at -325 and the buttons begin
    // at -345, so a sixth row would not fit.
    const float headingY = -10, rowHeight = 58;
    for (const Column& c : columns)
        kit::AddText(race, std::string("ResultsHeading") + c.heading, c.heading, kit::Centred(c.x, headingY, c.width, 46),
                     32, c.align, kit::kMuted);
    for (int row = 0; row < 5; ++row) {
        const float y = headingY - rowHeight * static_cast<float>(row + 1);
        // The cells are handed over in the order of `columns`: place, driver, laps, best lap.
        // Reordering the columns means reordering the fields they fill.
        Text* cells[4];
        for (int k = 0; k < 4; ++k) {
            const Column& c = columns[k];
            cells[k] = &kit::AddText(race, "Result" + std::to_string(row + 1) + "_" + std::to_string(k), "",
                                     kit::Centred(c.x, y, c.width, 50), 38, c.align);
        }
        finish.results.push_back({cells[0], cells[1], cells[2], cells[3]});
    }
    finish.finishMenuChamp = &menu("FinishMenuChamp", finish.textPositionChamp, 760, 560, 0,
                                   {{"NextRace", "Next race", "NextRace", &FinishRace::NextRace},
                                    {"MenuChamp", "Menu", "MainMenu", &FinishRace::MainMenu}});

    // Passes on the rigs BuildPlayerCar made. It also sets `controls.options`, which RaceParts
    // needs below.
    BuildPauseMenus(scene, controls, {refs.player->c1, refs.player->c2, refs.player->c3, refs.player->c4});

    if (!refs.opponents.empty()) {
        auto& brakes = controller.AddComponent<ConfigBrakes>();
        brakes.car = refs.opponents.front();
        brakes.brakeFirstLap = refs.brakeMarkersFirstLap;
        brakes.brakeOtherLaps = refs.brakeMarkers;
    }

    if (refs.setup.type == RaceType::Challenge) {
        // Sits on the player's car, and only in a challenge; other race types get no such
        // component.
        auto& reports = refs.player->gameObject().AddComponent<ChallengeLaps>();
        reports.car = refs.player;
        reports.challenge = refs.setup.challenge;
    }

    // Collects the pointers in one scene system, so other code can reach the race's parts without
    // searching by name. `ghost` is assigned only in the two cases below, which exclude each
    // other.
    auto& parts = scene.System<RaceParts>();
    if (refs.setup.type == RaceType::TimeTrial) parts.ghost = &BuildGhost(scene, *refs.player, refs.setup);
    // The record holder's lap, when the player chose to race it on the challenge screen.
    if (refs.setup.type == RaceType::Challenge && PlayerPrefs().GetInt(prefkeys::kChallengeGhost) == 1) {
        // This ghost is tied to the challenge's id and told not to take a faster lap, so it stays
        // with the record. The time trial's ghost keeps the component's defaults.
        parts.ghost = &BuildGhost(scene, *refs.player, refs.setup);
        parts.ghost->challengeId = refs.setup.challenge.id;
        parts.ghost->takeFaster = false;
    }
    parts.setup = refs.setup;
    parts.player = refs.player;
    parts.opponents = refs.opponents;
    parts.positions = &positions;
    parts.finish = &finish;
    // These three come from the controls built above, so they must be read after BuildPauseMenus;
    // before it, `options` is null.
    parts.pause = controls.pause;
    parts.options = controls.options;
    parts.layout = controls.layout;
    return controller;
}

}  // namespace torvex
