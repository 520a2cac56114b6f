/*
 * Builds what the player presses and reads during a race, apart from the basic display, in two
 * steps. BuildRaceDisplayControls adds the PauseControl and OptionsCanvas components, makes the
 * driving pads, buttons and damage bar, and hands each to the component that will change it.
 * BuildPauseMenus then takes the RaceControls returned by the first step and adds the two pause
 * menus, the options panel and the keys. The steps are separate because later widgets lie over
 * earlier ones: a caller can put its own menus, such as the finish menus, in between.
 */
#include "scenes/race_controls.h"

#include <array>
#include <string>

#include "core/names.h"
#include "frontend/options.h"
#include "frontend/options_canvas.h"
#include "frontend/race_keys.h"
#include "platform/engine/assert.h"
#include "platform/input/virtual_input.h"
#include "race/pause_control.h"
#include "scenes/kit_widgets.h"
#include "scenes/options_panel.h"
#include "scenes/race_controls_art.h"

namespace torvex {

using namespace kit;

namespace {

constexpr Color kPadTint{1, 1, 1, 0.85f};  // see-through: the race shows behind a thumb's buttons

// Both builders start here, so the canvas must have been made first; BuildRaceHud does that for
// the race scenes.
GameObject& Canvas(Scene& scene) {
    GameObject* canvas = scene.Find(objects::kCanvas);
    TORVEX_ASSERT(canvas, "a race scene has its race display");
    return *canvas;
}

enum class LabelAt { None, Bottom, Right };

/// An on-screen driving button, its label inside it. Every pad here sits on the screen's
/// bottom edge side (pivot y 0).
GameObject* DrivingPad(GameObject& canvas, std::string_view name, std::string_view sprite, std::string_view axis,
                       float value, const UiRect& rect, const char* label = nullptr, LabelAt at = LabelAt::None) {
    auto& pad = AddWidget<AxisButton>(canvas, name, rect);
    pad.sprite = {std::string(sprite)};
    // A pad stands for one direction of a virtual axis. Left and right share the horizontal axis
    // with -1 and 1, throttle and reverse share the vertical one in the same way, and the brake
    // has the jump axis to itself.
    pad.axis = std::string(axis);
    pad.value = value;
    pad.color = kPadTint;
    if (label) {
        // The label starts from a copy of the pad's rect because it is placed on the screen just
        // as the pad is; being the pad's child makes it show and hide with the pad.
        UiRect r = rect;
        if (at == LabelAt::Bottom) {
            // A strip near the pad's foot: for the 200 by 240 throttle it begins 19.2 above the
            // pad's lower edge and is 52.8 high, which gives letters of about 33.
            r.y += rect.height * 0.08f;
            r.height = rect.height * 0.22f;
        } else {
            // Right of the icon, in the pad's right two thirds.
            r.x -= (rect.pivotX - 1) * rect.width;  // as if pinned by its right edge
            // Changed only after x was shifted using the old pivot. The other way round the shift
            // would come out as zero, and a pad pinned by its left edge would get its label out of
            // place.
            r.pivotX = 1;
            r.x -= rect.width * 0.05f;
            // With the 5% margin on the right, the label covers the pad from 35% to 95% of its
            // width: 114 of the 190 px of the normal reverse pad.
            r.width = rect.width * 0.6f;
            r.y += rect.height * 0.25f;
            r.height = rect.height * 0.5f;
        }
        AddText(pad.gameObject(), std::string(name) + "Label", label, r, r.height * (at == LabelAt::Right ? 0.56f : 0.62f));
    }
    return &pad.gameObject();
}

/// What the keys and pad buttons do, in three columns under their headings.
void ControlsTable(GameObject& menu) {
    // Three columns by their left edges, within the panel's right part.
    struct Column {
        // The columns span -150 to 80, 100 to 420 and 440 to 710. The menu's buttons end at -210
        // on the left and its panel at 720 on the right, so there is hardly room to widen any of
        // them.
        float left, width;  // (reference px)
    } action{-150, 230}, keys{100, 320}, pad{440, 270};
    auto at = [](const Column& c, float y, float h) { return Centred(c.left + c.width / 2, y, c.width, h); };
    const float top = 190;
    AddText(menu, "ControlsTitle", "Controls", at(action, top, 44), 34, Text::Align::Left, kMuted);
    AddText(menu, "KeyboardTitle", "Keyboard", at(keys, top, 44), 34, Text::Align::Left, kMuted);
    AddText(menu, "PadTitle", "Gamepad", at(pad, top, 44), 34, Text::Align::Left, kMuted);
    // The three strings are read across as rows, so each must keep the same nine lines in the same
    // order. They are plain text and do not follow the bindings: a changed key has to be changed
    // here too.
    const char* actions = "Steer\nThrottle\nBrake\nReverse\nDRS\nReset car\nCamera\nPause\nTilt";
    const char* byKey = "Left, Right or A, D\nUp or W\nSpace\nDown or S\nLeft Shift or F\nR\nC\nEsc or P\nQ, E";
    const char* byPad = "Left stick, D-pad\nRT or A\nLT or B\nX\nLB\nY\nRB\nStart (B resumes)\nLeft stick";
    // Half the block's height is taken off to get its centre: 190 - 40 - 155.25 = -5.25. A tenth
    // line would need the 9 changed, and at 345 px it would no longer fit the 330 px boxes.
    const float y = top - 40 - 9 * 30 * 1.15f / 2;  // nine lines of 30 px under the headings
    AddText(menu, "ControlsActions", actions, at(action, y, 330), 30, Text::Align::Left);
    AddText(menu, "ControlsKeys", byKey, at(keys, y, 330), 30, Text::Align::Left, kMuted);
    AddText(menu, "ControlsPad", byPad, at(pad, y, 330), 30, Text::Align::Left, kMuted);
}

struct MenuChoice {
    const char* handler;
    const char* label;
    void (PauseControl::*press)();
};

// Builds one hidden pause menu: a dim, a panel, the title, a column of buttons that call `pc`, and
// the table of controls. The name prefixes the dim, panel and title, so that the two menus'
// objects can be told apart.
GameObject& PauseMenu(GameObject& canvas, PauseControl& pc, std::string_view name, const std::string& title,
                      std::initializer_list<MenuChoice> choices) {
    auto& menu = canvas.scene().CreateObject(std::string(name), &canvas.transform());
    AddImage(menu, std::string(name) + "Dim", "", Centred(0, 0, 4000, 4000), {0, 0, 0, 0.45f});
    AddImage(menu, std::string(name) + "Panel", "", Centred(0, 20, 1440, 700), kPanel);
    AddText(menu, std::string(name) + "Title", title, Centred(0, 295, 1300, 100), 76);
    // Buttons 96 high go down by 120: four of them stand at 160, 40, -80 and -200, the last ending
    // at -248, above the panel's edge at -330.
    float y = 160;
    for (const MenuChoice& c : choices) {
        // Resume is the way back: Escape and a pad's B take it.
        const bool back = c.press == &PauseControl::Resume;
        AddButton(menu, c.handler, c.label, Centred(-430, y, 440, 96), pc, c.press, back);
        y -= 120;
    }
    ControlsTable(menu);
    menu.SetActive(false);
    return menu;
}

}  // namespace

RaceControls BuildRaceDisplayControls(Scene& scene, GameObject& controller, GameObject* car, const RaceSetup& race) {
    GameObject& canvas = Canvas(scene);
    scene.AddVisuals(race_art::RegisterRaceControlArt);
    // Returned with `options` still null; BuildPauseMenus sets it.
    RaceControls out;
    auto& pc = controller.AddComponent<PauseControl>();
    pc.car = car;
    pc.setup = race;
    out.pause = &pc;

    // The driving buttons of both methods; OptionsCanvas shows one set, on a touch screen.
    auto& layout = canvas.AddComponent<OptionsCanvas>();
    out.layout = &layout;
    layout.setup = race;
    // One parent for the pads of both methods, so they can be hidden at once without touching each
    // pad.
    auto& pads = scene.CreateObject("DrivingPads", &canvas.transform());
    layout.pads = &pads;
    using namespace race_art;
    // The set for steering by buttons: the two steering pads in the left corner under one thumb,
    // throttle, brake and reverse in the right one under the other.
    layout.izqNormal = DrivingPad(pads, "SteerLeft", kSteerLeft, axes::kHorizontal, -1, Pinned(0, 0, 50, 50, 190, 190));
    layout.derNormal = DrivingPad(pads, "SteerRight", kSteerRight, axes::kHorizontal, 1, Pinned(0, 0, 270, 50, 190, 190));
    layout.aceleradorNormal = DrivingPad(pads, "Throttle", kThrottle, axes::kVertical, 1,
                                         Pinned(1, 0, -50, 50, 200, 240), "Throttle", LabelAt::Bottom);
    layout.frenoNormal = DrivingPad(pads, "Brake", kBrake, axes::kJump, 1, Pinned(1, 0, -280, 50, 190, 190), "Brake",
                                    LabelAt::Bottom);
    // Sits over the brake, which ends at 240, with 25 to spare. The size keeps the picture's 2:1
    // shape.
    layout.reversaNormal = DrivingPad(pads, "Reverse", kReverse, axes::kVertical, -1,
                                      Pinned(1, 0, -280, 265, 190, 95), "Reverse", LabelAt::Right);
    // The set for tilt has no steering pads, which frees the left corner for a larger brake. It
    // covers the place of SteerLeft, so the two sets cannot be shown together.
    layout.frenoGiro = DrivingPad(pads, "BrakeTilt", kBrake, axes::kJump, 1, Pinned(0, 0, 50, 50, 230, 230), "Brake",
                                  LabelAt::Bottom);
    layout.aceleradorGiro = DrivingPad(pads, "ThrottleTilt", kThrottle, axes::kVertical, 1,
                                       Pinned(1, 0, -50, 50, 230, 276), "Throttle", LabelAt::Bottom);
    layout.reversaGiro = DrivingPad(pads, "ReverseTilt", kReverse, axes::kVertical, -1,
                                    Pinned(1, 0, -50, 350, 230, 115), "Reverse", LabelAt::Right);

    // The race display's buttons: a finger or the mouse presses them; keys and pad buttons
    // of their own stand for them (race_keys.h, pause_control.h), so the focus passes them by.
    // The pause control hides them together while the race is paused.
    auto& buttons = scene.CreateObject("RaceButtons", &canvas.transform());
    pc.pause = &buttons;
    // Makes a button under RaceButtons. One created straight on the canvas would stay visible
    // while the race is paused.
    auto hudButton = [&](std::string_view handler, std::string_view sprite, const UiRect& rect) -> Button& {
        auto& b = AddWidget<Button>(buttons, handler, rect);
        b.handler = std::string(handler);
        b.sprite = {std::string(sprite)};
        b.focusable = false;
        return b;
    };
    Button& pause = hudButton("PauseButton", kPause, Pinned(0.5f, 1, 0, -30, 110, 110));
    pause.onClick.AddListener([&pc] { pc.PauseButton(); });
    // Starts with the picture for not available; the pause control gets all three pictures and the
    // button so that it can swap them.
    Button& drs = hudButton("DRSOn", kDrsNotAvailable, Pinned(1, 0.5f, -50, 60, 192, 96));
    drs.label = "DRS";
    drs.onClick.AddListener([&pc] { pc.DRSOn(); });
    pc.buttonDRS = &drs;
    pc.drsNotAvailable = {std::string(kDrsNotAvailable)};
    pc.drsAvailableSprite = {std::string(kDrsAvailable)};
    pc.drsON = {std::string(kDrsOn)};
    Button& reset = hudButton("SetRestartButton", kReset, Pinned(0, 1, 40, -300, 100, 100));
    // The one button of this group that goes to the layout component and not to the pause control.
    reset.onClick.AddListener([&layout] { layout.SetRestartButton(); });

    // The damage bar: the slider holds the value; a back and the fill picture cover it.
    AddText(canvas, "DamageCaption", "Damage", Pinned(0, 1, 40, -205, 300, 36), 28, Text::Align::Left, kMuted);
    auto& bar = AddWidget<Slider>(canvas, "DamageIndicator", Pinned(0, 1, 58, -255, 284, 16));
    bar.minValue = 0;
    bar.maxValue = 90;
    // For display only: the player can neither drag it nor reach it with the focus.
    bar.interactable = false;
    bar.focusable = false;
    pc.damageIndicator = &bar;
    // Made after the slider so that it lies over it, and larger: 304 by 24 around 284 by 16, which
    // leaves 10 at the sides and 4 above and below.
    AddImage(canvas, "DamageBack", "", Pinned(0, 1, 48, -251, 304, 24), {0.06f, 0.07f, 0.09f, 1});  // hides it
    AddImage(canvas, "DamageFrame", kDamageBack, Pinned(0, 1, 40, -248, 320, 32));
    pc.fill = &AddImage(canvas, "DamageFill", kDamageLow, Pinned(0, 1, 40, -248, 320, 32));
    // Starts empty, for an undamaged car. It has the same rect as the frame, so the filled part
    // lines up with it.
    pc.fill->fillAmount = 0;
    pc.lowDamage = {std::string(kDamageLow)};
    pc.mediumDamage = {std::string(kDamageMedium)};
    pc.hardDamage = {std::string(kDamageHard)};
    auto& box = AddImage(canvas, "BoxMessage", "", Pinned(0.5f, 1, 0, -165, 1040, 90), {0.42f, 0.05f, 0.03f, 0.88f});
    AddText(box.gameObject(), "BoxMessageText", "BOX, BOX: into the pits for repairs", Pinned(0.5f, 1, 0, -165, 1040, 90),
            50, Text::Align::Center, {1.0f, 0.86f, 0.45f, 1});
    // Hidden until the pause control, which gets the object on the next line, shows it. The text
    // is a child and goes with the box.
    box.gameObject().SetActive(false);
    pc.boxMessage = &box.gameObject();
    return out;
}

// Needs the `controls` returned by BuildRaceDisplayControls for this scene: `pause` is
// dereferenced at once and `layout` is handed to the keys.
void BuildPauseMenus(Scene& scene, RaceControls& controls, const std::array<GameObject*, 4>& cameraRigs) {
    GameObject& canvas = Canvas(scene);
    PauseControl& pc = *controls.pause;
    pc.pauseMenu = &PauseMenu(canvas, pc, "PauseMenu", "Paused",
                              {{"Resume", "Resume", &PauseControl::Resume},
                               {"Restart", "Restart", &PauseControl::Restart},
                               {"Options", "Options", &PauseControl::Options},
                               {"QuitRace", "Quit race", &PauseControl::QuitRace}});
    // Both menus are built whatever the race type. This one has no Restart, since the race runs on
    // for the others.
    pc.pauseMenuMultiplayer = &PauseMenu(canvas, pc, "PauseMenuMultiplayer", "Paused: the race goes on",
                                         {{"Resume", "Resume", &PauseControl::Resume},
                                          {"Options", "Options", &PauseControl::Options},
                                          {"QuitMultiplayer", "Leave race", &PauseControl::QuitMultiplayer}});
    Options& options = BuildOptionsPanel(canvas, cameraRigs, true);
    pc.optionsPanel = &options.gameObject();
    controls.options = &options;
    // Comes last because the keys need both the layout and the options panel, and the latter
    // exists only from here on.
    auto& keys = canvas.AddComponent<RaceKeys>();
    keys.canvas = controls.layout;
    keys.options = &options;
}

}  // namespace torvex
