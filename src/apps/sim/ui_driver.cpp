/*
 * Operates the screens in a player's place: it finds visible widgets, clicks them or types into
 * them, then runs frames so that the scenes react. Press, Type, Wait and Expect first let
 * outstanding web requests finish, provided a client was set, so that they act on a settled
 * screen. Widgets are searched for afresh on each call and not remembered, since a scene load
 * replaces them. Start has to come before the steps, and the names of the scenes loaded since
 * construction are gathered by an observer for Snapshot to report.
 */
#include "apps/sim/ui_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "bot/driving_bot.h"
#include "core/names.h"
#include "platform/engine/runtime.h"
#include "platform/http/http_client.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"
#include "race/finish_race.h"
#include "scenes/race_kit.h"

namespace torvex::sim {
namespace {

// Goes through objects and then their components, so where two widgets share a name the earlier
// one is found first. The pointers are borrowed from the scene and must be used before a frame is
// run, which may remove their objects.
template <class W>
std::vector<W*> Visible(Scene& scene) {
    std::vector<W*> out;
    for (const auto& g : scene.objects())
        for (const auto& c : g->components())
            if (auto* w = dynamic_cast<W*>(c.get()); w && w->visible()) out.push_back(w);
    return out;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
    return out.empty() ? "none" : out;
}

}  // namespace

UiDriver::UiDriver(Runtime& runtime, const PreferenceStore& store) : rt_(runtime), store_(store) {
    // The observer holds `this`, so the driver must stay where it is and outlive the last scene
    // load. Only the Ready stage is noted, which keeps other stages of the same load out of the
    // list.
    rt_.scenes().AddLoadObserver([this](const std::string& scene, SceneManager::LoadStage stage) {
        if (stage == SceneManager::LoadStage::Ready) loaded_.push_back(scene);
    });
}

void UiDriver::Start() {
    rt_.scenes().LoadSceneNow(scene_names::kSplash);
    rt_.RunFrames(1);
}

namespace {

/// The visible widgets of kind W that are operable and named by `name`: an overlay's among the
/// kept objects (an advert) while it is up, else the active scene's.
template <class W, class Name>
std::vector<W*> Operable(SceneManager& scenes, Name name) {
    // A widget without a name is dropped along with the disabled ones, since no step could ask for
    // it.
    auto operable = [name](std::vector<W*> v) {
        std::erase_if(v, [name](const W* w) { return !w->interactable || (w->*name).empty(); });
        return v;
    };
    std::vector<W*> overlay = operable(Visible<W>(scenes.kept()));
    // One operable overlay widget hides all of the scene's of that kind: while an advert shows a
    // button, the buttons beneath cannot be pressed. Kinds are judged apart, so an overlay with
    // buttons but no inputs leaves the scene's inputs open to typing.
    return overlay.empty() ? operable(Visible<W>(scenes.active())) : overlay;
}

}  // namespace

std::vector<Button*> UiDriver::Pressable() const { return Operable<Button>(rt_.scenes(), &Button::handler); }

std::vector<InputField*> UiDriver::Typable() const { return Operable<InputField>(rt_.scenes(), &InputField::field); }

void UiDriver::SettleNetwork() {
    // With nothing to wait for, no frame is run, so the game clock stands still.
    if (!http_ || http_->inFlight() == 0) return;
    // Every request ends by the client's time-out; the bound only guards against a bug.
    const auto bound = std::chrono::steady_clock::now() + http_->timeout() + std::chrono::seconds(5);
    // The wait is in real time and runs no frames, so a slow answer does not use up game time.
    while (http_->inFlight() > 0 && std::chrono::steady_clock::now() < bound) {
        http_->Poll();
        if (http_->inFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    rt_.RunFrames(1);  // the routines waiting on the answers take them in
}

std::vector<std::string> UiDriver::Fields() const {
    std::vector<std::string> out;
    for (const InputField* f : Typable()) out.push_back(f->field);
    return out;
}

Status UiDriver::Type(const std::string& field, const std::string& text) {
    SettleNetwork();
    auto inputs = Typable();
    // The lookup fails before anything is changed, and the error lists the fields that could have
    // been typed in.
    auto it = std::find_if(inputs.begin(), inputs.end(), [&](const InputField* f) { return f->field == field; });
    if (it == inputs.end()) return Fail("no text input '" + field + "' to type in; there are: " + Joined(Fields()));
    InputField& input = **it;
    // Emptied first, so the text replaces what was there and an empty text leaves the input blank.
    // The prefixes then grow by whole characters: "añ" (61 C3 B1) is sent as "a" and then "añ",
    // never cut after C3.
    input.SetText("");
    // One UTF-8 character at a time, as keys arrive.
    for (size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) input.SetText(text.substr(0, i));
    // Ends the edit only after the last character; the frame that follows lets the scene respond
    // before the next step.
    input.EndEdit();
    rt_.RunFrames(1);
    return Ok();
}

std::vector<std::string> UiDriver::Handlers() const {
    std::vector<std::string> out;
    for (const Button* b : Pressable()) out.push_back(b->handler);
    return out;
}

Status UiDriver::Press(const std::string& handler) {
    SettleNetwork();
    // Looked up only after settling, because an answer may have changed which buttons can be
    // pressed.
    auto buttons = Pressable();
    auto it = std::find_if(buttons.begin(), buttons.end(), [&](const Button* b) { return b->handler == handler; });
    if (it == buttons.end()) return Fail("no button '" + handler + "' to press; there are: " + Joined(Handlers()));
    (*it)->Click();
    // A load asked for takes effect at the end of this frame; the new scene starts in the next.
    rt_.RunFrames(2);
    return Ok();
}

void UiDriver::Wait(double seconds) {
    SettleNetwork();
    rt_.RunSeconds(seconds);
}

Status UiDriver::Race() {
    Scene& scene = rt_.scenes().active();
    const RaceParts* race = scene.FindSystem<RaceParts>();
    if (!race) return Fail("no race here to drive");
    AddDrivingBot(scene);
    // The limit counts from this call: begun at 100 s, the race is given up at 1900 s. Running out
    // of time still returns Ok, so a caller that needs a finish must test `finish->shown()`
    // itself.
    const double end = rt_.time().unscaledTime + kLongestRace;
    while (!race->finish->shown() && rt_.time().unscaledTime < end) rt_.RunFrames(1);
    rt_.RunFrames(1);
    return Ok();
}

Status UiDriver::Expect(const std::string& scene) {
    // Settles first, as an answer may be what brings the expected scene; beyond that it does not
    // wait for a scene to appear.
    SettleNetwork();
    if (rt_.scenes().activeName() == scene) return Ok();
    return Fail("expected " + scene + ", the active scene is " + rt_.scenes().activeName());
}

std::vector<std::string> UiDriver::Texts() const {
    std::vector<std::pair<ScreenRect, std::string>> found;
    // Here the kept objects' texts join the active scene's, whereas Pressable and Typable let an
    // overlay take the scene's place. Rectangles are laid out at the reference size, so the order
    // does not depend on a window.
    for (Scene* s : {&rt_.scenes().active(), &rt_.scenes().kept()}) {
        for (const Text* t : Visible<Text>(*s))
            if (!t->text.empty()) found.push_back({LayoutRect(t->rect, kReferenceWidth, kReferenceHeight), t->text});
        for (const InputField* f : Visible<InputField>(*s))
            if (!f->text().empty()) found.push_back({LayoutRect(f->rect, kReferenceWidth, kReferenceHeight), f->text()});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (std::abs(a.first.y - b.first.y) > 1.0f) return a.first.y < b.first.y;
        return a.first.x < b.first.x;
    });
    std::vector<std::string> out;
    for (auto& entry : found) out.push_back(std::move(entry.second));
    return out;
}

nlohmann::json UiDriver::Snapshot() const {
    nlohmann::json prefs = nlohmann::json::object();
    for (const PrefEntry& e : store_.Entries()) {
        // The stored type is kept, so an integer stays an integer in the JSON; what is neither
        // integer nor float must be a string.
        if (auto* i = std::get_if<std::int32_t>(&e.value)) prefs[e.key] = *i;
        else if (auto* f = std::get_if<float>(&e.value)) prefs[e.key] = *f;
        else prefs[e.key] = std::get<std::string>(e.value);
    }
    // Lists just the inputs that Type would accept; the text of a disabled but visible one still
    // appears under "texts".
    nlohmann::json inputs = nlohmann::json::object();
    for (const InputField* f : Typable()) inputs[f->field] = f->text();
    // Each inner pair starts with a string, which makes nlohmann::json build an object and not an
    // array of arrays.
    return {{"scenes", loaded_}, {"scene", rt_.scenes().activeName()}, {"buttons", Handlers()},
            {"inputs", inputs},  {"texts", Texts()},                   {"prefs", prefs}};
}

}  // namespace torvex::sim
