/*
 * Plays a recorded race at the watcher's pace by turning real seconds into whole game frames
 * stepped on a ReplayRun. Open builds the first run through Reopen, which also lays the controls
 * into that run's own kept scene; Advance then spends the time owed, while the buttons and the
 * seek bar call the public methods. A run only goes forward, so seeking back replaces it, and the
 * widget pointers with it. Pause, speed and camera are held outside the run and survive the swap.
 */
#include "scenes/replay_theatre.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/widgets.h"
#include "race/dot_truck_controller.h"
#include "scenes/kit_widgets.h"
#include "scenes/race_kit.h"

namespace torvex {
namespace {

// Most game frames one call runs: four times the window's catch-up, so 4× keeps up at 15 fps.
constexpr int kMostFrames = 24;

// Part seconds are cut off and minutes are not folded into hours: 75.9 s reads "1:15", 3700 s
// "61:40".
std::string Clock(double seconds) {
    const int s = static_cast<int>(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

std::string SpeedText(float speed) {
    char text[16];
    std::snprintf(text, sizeof text, speed < 1 ? "%.2gx" : "%.0fx", static_cast<double>(speed));
    return text;
}

}  // namespace

ReplayTheatre::ReplayTheatre(Replay replay, std::function<void(Runtime&)> prepare)
    : replay_(std::move(replay)), prepare_(std::move(prepare)) {}

ReplayTheatre::~ReplayTheatre() = default;

Result<std::unique_ptr<ReplayTheatre>> ReplayTheatre::Open(Replay replay, std::function<void(Runtime&)> prepare) {
    if (replay.frames.empty()) return Fail("the replay holds no frame to watch");
    std::unique_ptr<ReplayTheatre> theatre(new ReplayTheatre(std::move(replay), std::move(prepare)));
    if (Status opened = theatre->Reopen(); !opened) return Fail(opened.error());
    return theatre;
}

// A failed opening returns before any member changes, which Seek relies on to put the old run
// back.
Status ReplayTheatre::Reopen() {
    Result<std::unique_ptr<ReplayRun>> opened = ReplayRun::Open(replay_, {.log = false, .prepare = prepare_});
    if (!opened) return Fail(opened.error());
    run_ = std::move(*opened);
    // Time owed to the run before must not move the new one off its first frame.
    owed_ = 0;
    // What the player pressed is played back; the watcher's hands are on the controls only,
    // and the driving buttons, which nobody holds, are not shown.
    for (const auto& object : run_->runtime().scenes().active().objects()) {
        // The casts give the three pointer types one common type for the list; a component the
        // object lacks stays null and is passed over.
        for (Widget* w : {static_cast<Widget*>(object->GetComponent<Button>()),
                          static_cast<Widget*>(object->GetComponent<Toggle>()),
                          static_cast<Widget*>(object->GetComponent<Slider>())})
            if (w) w->interactable = false;
        if (auto* held = object->GetComponent<AxisButton>()) held->enabled = false;
    }
    // The clock, bar and button pointers still name the previous run's widgets until this call, so
    // ShowState has to come after it.
    BuildControls();
    // camera_ outlives the run, so a rewind keeps the rig the watcher chose.
    if (camera_ != 1) run_->race().player->UseCamera(camera_);
    ShowState();
    return Ok();
}

SceneManager& ReplayTheatre::scenes() { return run_->runtime().scenes(); }

// Rounded rather than cut, as the frame time is a float: at 0.02 s it gives 500 frames.
size_t ReplayTheatre::TenSeconds() const { return static_cast<size_t>(std::lround(10.0 / replay_.frameTime)); }

void ReplayTheatre::BuildControls() {
    Scene& kept = run_->runtime().scenes().kept();
    GameObject& bar = kept.CreateObject("TheatreControls");
    kit::AddImage(bar, "TheatrePanel", "", kit::Pinned(0.5f, 0.0f, 0, 20, 1500, 190), kit::kPanel);
    bar_ = &kit::AddWidget<Slider>(bar, "Seek", kit::Pinned(0.5f, 0.0f, 0, 150, 1400, 40));
    bar_->minValue = 0;
    bar_->maxValue = 1;
    bar_->onValueChanged.AddListener([this](float v) {
        Seek(static_cast<size_t>(std::lround(v * static_cast<double>(frames()))));
    });
    const struct {
        const char* handler;
        const char* label;
        void (ReplayTheatre::*press)();
    } buttons[] = {
        {"Restart", "Start", &ReplayTheatre::Restart},   {"Back", "-10 s", &ReplayTheatre::Back},
        {"PlayPause", "Pause", &ReplayTheatre::TogglePause}, {"Forward", "+10 s", &ReplayTheatre::Forward},
        {"Slower", "Slower", &ReplayTheatre::Slower},    {"Faster", "Faster", &ReplayTheatre::Faster},
        {"Camera", "Camera", &ReplayTheatre::NextCamera}, {"Leave", "Leave", &ReplayTheatre::Leave},
    };
    // Eight buttons 160 wide at steps of 180 run from -630 to 630, so the row is centred with gaps
    // of 20.
    float x = -630;
    for (const auto& b : buttons) {
        const bool leave = b.press == &ReplayTheatre::Leave;
        Button& button = kit::AddButton(bar, b.handler, b.label, kit::Pinned(0.5f, 0.0f, x, 50, 160, 80), *this, b.press, leave);
        if (b.press == &ReplayTheatre::TogglePause) playButton_ = &button;
        x += 180;
    }
    kit::AddText(bar, "TheatreTitle", "Replay", kit::Pinned(0.5f, 1.0f, 0, -190, 400, 60), 44, Text::Align::Center,
                 kit::kWarning);
    clock_ = &kit::AddText(bar, "TheatreClock", "", kit::Pinned(0.5f, 0.0f, 620, 215, 300, 50), 36, Text::Align::Right);
    speedText_ = &kit::AddText(bar, "TheatreSpeed", "", kit::Pinned(0.5f, 0.0f, -620, 215, 300, 50), 36, Text::Align::Left);
}

void ReplayTheatre::ShowState() {
    const double at = static_cast<double>(frame()) * replay_.frameTime;
    const double all = static_cast<double>(frames()) * replay_.frameTime;
    if (clock_) clock_->text = Clock(at) + " / " + Clock(all);
    if (speedText_) speedText_->text = (paused_ ? std::string("Paused  ") : std::string()) + SpeedText(speed());
    // Set without notifying: the bar's listener is Seek, which would otherwise be called by each
    // refresh.
    if (bar_) bar_->SetValueWithoutNotify(frames() ? static_cast<float>(frame()) / static_cast<float>(frames()) : 0);
    if (playButton_) playButton_->label = paused_ ? "Play" : "Pause";
}

void ReplayTheatre::Advance(double realSeconds) {
    if (!paused_ && !run_->done()) {
        // Negative time counts as none. At 0.02 s a frame and normal speed, 0.05 s runs two frames
        // and leaves 0.01 s owed; at a quarter speed the debt builds up over several calls until a
        // frame is due.
        owed_ += std::max(realSeconds, 0.0) * speed();
        const double frameTime = replay_.frameTime;
        // A hair under a frame counts as one: the frame time is a float, the clock's never exact.
        int due = static_cast<int>(std::floor(owed_ / frameTime + 1e-3));
        // At 0.02 s a frame and 4×, a call of 0.2 s owes 40 frames: 24 are run and the other 16
        // forgotten.
        if (due > kMostFrames) {
            due = kMostFrames;
            owed_ = 0;  // a stall is dropped, as in the game's own frames
        } else {
            // The tolerance above can run a frame slightly early, which would leave the debt just
            // below zero.
            owed_ = std::max(owed_ - due * frameTime, 0.0);
        }
        for (int i = 0; i < due && run_->Step(); ++i) {
        }
    }
    ShowState();
}

void ReplayTheatre::TogglePause() {
    paused_ = !paused_;
    ShowState();
}

void ReplayTheatre::Slower() {
    if (speedIndex_ > 0) --speedIndex_;
    ShowState();
}

void ReplayTheatre::Faster() {
    if (speedIndex_ + 1 < std::size(kSpeeds)) ++speedIndex_;
    ShowState();
}

void ReplayTheatre::Seek(size_t target) {
    target = std::min(target, frames());
    // The same replay opened again cannot fail where it opened before; if it somehow does,
    // the watcher stays where it was.
    if (target < frame()) {
        // The old run is held until the new one has opened, so that it can be restored.
        std::unique_ptr<ReplayRun> was = std::move(run_);
        if (Status s = Reopen(); !s) {
            run_ = std::move(was);
            return;
        }
    }
    // Here the target is never behind the run, whether it is the same run going on or a new one at
    // frame 0.
    run_->RunTo(target);
    ShowState();
}

void ReplayTheatre::NextCamera() {
    camera_ = camera_ % 4 + 1;
    run_->race().player->UseCamera(camera_);
}

}  // namespace torvex
