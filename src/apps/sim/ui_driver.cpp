#include "apps/sim/ui_driver.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include <nlohmann/json.hpp>

#include "bot/driving_bot.h"
#include "core/names.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"
#include "race/finish_race.h"
#include "scenes/race_kit.h"

namespace torvex::sim {
namespace {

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
    rt_.scenes().AddLoadObserver([this](const std::string& scene, SceneManager::LoadStage stage) {
        if (stage == SceneManager::LoadStage::Ready) loaded_.push_back(scene);
    });
}

void UiDriver::Start() {
    rt_.scenes().LoadSceneNow(scene_names::kSplash);
    rt_.RunFrames(1);
}

std::vector<Button*> UiDriver::Pressable() const {
    auto pressable = [](std::vector<Button*> v) {
        std::erase_if(v, [](const Button* b) { return !b->interactable || b->handler.empty(); });
        return v;
    };
    // An overlay among the kept objects (an advert) takes the screen while it is up.
    std::vector<Button*> overlay = pressable(Visible<Button>(rt_.scenes().kept()));
    return overlay.empty() ? pressable(Visible<Button>(rt_.scenes().active())) : overlay;
}

std::vector<std::string> UiDriver::Handlers() const {
    std::vector<std::string> out;
    for (const Button* b : Pressable()) out.push_back(b->handler);
    return out;
}

Status UiDriver::Press(const std::string& handler) {
    auto buttons = Pressable();
    auto it = std::find_if(buttons.begin(), buttons.end(), [&](const Button* b) { return b->handler == handler; });
    if (it == buttons.end()) return Fail("no button '" + handler + "' to press; there are: " + Joined(Handlers()));
    (*it)->Click();
    // A load asked for takes effect at the end of this frame; the new scene starts in the next.
    rt_.RunFrames(2);
    return Ok();
}

void UiDriver::Wait(double seconds) { rt_.RunSeconds(seconds); }

Status UiDriver::Race() {
    Scene& scene = rt_.scenes().active();
    const RaceParts* race = scene.FindSystem<RaceParts>();
    if (!race) return Fail("no race here to drive");
    AddDrivingBot(scene);
    const double end = rt_.time().unscaledTime + kLongestRace;
    while (!race->finish->shown() && rt_.time().unscaledTime < end) rt_.RunFrames(1);
    rt_.RunFrames(1);
    return Ok();
}

Status UiDriver::Expect(const std::string& scene) const {
    if (rt_.scenes().activeName() == scene) return Ok();
    return Fail("expected " + scene + ", the active scene is " + rt_.scenes().activeName());
}

std::vector<std::string> UiDriver::Texts() const {
    std::vector<std::pair<ScreenRect, std::string>> found;
    for (Scene* s : {&rt_.scenes().active(), &rt_.scenes().kept()})
        for (const Text* t : Visible<Text>(*s))
            if (!t->text.empty()) found.push_back({LayoutRect(t->rect, kReferenceWidth, kReferenceHeight), t->text});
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
        if (auto* i = std::get_if<std::int32_t>(&e.value)) prefs[e.key] = *i;
        else if (auto* f = std::get_if<float>(&e.value)) prefs[e.key] = *f;
        else prefs[e.key] = std::get<std::string>(e.value);
    }
    return {{"scenes", loaded_},     {"scene", rt_.scenes().activeName()}, {"buttons", Handlers()},
            {"texts", Texts()},      {"prefs", prefs}};
}

}  // namespace torvex::sim
