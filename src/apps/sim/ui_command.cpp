#include "apps/sim/ui_command.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <variant>

#include <nlohmann/json.hpp>

#include "apps/sim/args.h"
#include "apps/sim/sim_store.h"
#include "bot/driving_bot.h"
#include "core/names.h"
#include "online/race_web_service.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"
#include "race/finish_race.h"
#include "scenes/race_kit.h"
#include "scenes/scenes.h"

namespace torvex::sim {
namespace {

constexpr double kLongestRace = 1800;  // (s) of game time

struct Step {
    enum class Kind { Press, Wait, Race, Expect } kind;
    std::string text;   // the word as given
    std::string value;  // handler or scene
    double seconds = 0;
};

std::optional<Step> ParseStep(const std::string& word) {
    auto after = [&word](std::string_view prefix) -> std::optional<std::string> {
        if (!word.starts_with(prefix) || word.size() == prefix.size()) return std::nullopt;
        return word.substr(prefix.size());
    };
    if (word == "race") return Step{Step::Kind::Race, word, "", 0};
    if (auto h = after("press:")) return Step{Step::Kind::Press, word, *h, 0};
    if (auto s = after("expect:")) return Step{Step::Kind::Expect, word, *s, 0};
    if (auto t = after("wait:")) {
        char* end = nullptr;
        double seconds = std::strtod(t->c_str(), &end);
        if (end != t->c_str() + t->size() || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) return std::nullopt;
        return Step{Step::Kind::Wait, word, "", seconds};
    }
    return std::nullopt;
}

/// The widgets a player can see now: an overlay among the kept objects takes the screen.
template <class W>
std::vector<W*> Visible(SceneManager& scenes) {
    auto collect = [](Scene& s) {
        std::vector<W*> out;
        for (const auto& g : s.objects())
            for (const auto& c : g->components())
                if (auto* w = dynamic_cast<W*>(c.get()); w && w->visible()) out.push_back(w);
        return out;
    };
    std::vector<W*> mine = collect(scenes.active());
    for (W* w : collect(scenes.kept())) mine.push_back(w);
    return mine;
}

std::vector<Button*> PressableButtons(SceneManager& scenes) {
    auto interactable = [](std::vector<Button*> v) {
        std::erase_if(v, [](const Button* b) { return !b->interactable || b->handler.empty(); });
        return v;
    };
    auto collect = [](Scene& s) {
        std::vector<Button*> out;
        for (const auto& g : s.objects())
            for (const auto& c : g->components())
                if (auto* b = dynamic_cast<Button*>(c.get()); b && b->visible()) out.push_back(b);
        return out;
    };
    std::vector<Button*> overlay = interactable(collect(scenes.kept()));
    return overlay.empty() ? interactable(collect(scenes.active())) : overlay;
}

std::vector<std::string> Handlers(SceneManager& scenes) {
    std::vector<std::string> out;
    for (const Button* b : PressableButtons(scenes)) out.push_back(b->handler);
    return out;
}

/// Visible texts from the top of the screen down, then left to right.
std::vector<std::string> Texts(SceneManager& scenes) {
    std::vector<std::pair<ScreenRect, std::string>> found;
    for (const Text* t : Visible<Text>(scenes))
        if (!t->text.empty()) found.push_back({LayoutRect(t->rect, kReferenceWidth, kReferenceHeight), t->text});
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (std::abs(a.first.y - b.first.y) > 1.0f) return a.first.y < b.first.y;
        return a.first.x < b.first.x;
    });
    std::vector<std::string> out;
    for (auto& [rect, text] : found) out.push_back(std::move(text));
    return out;
}

nlohmann::json Prefs(const PreferenceStore& store) {
    nlohmann::json all = nlohmann::json::object();
    for (const PrefEntry& e : store.Entries()) {
        if (auto* i = std::get_if<std::int32_t>(&e.value)) all[e.key] = *i;
        else if (auto* f = std::get_if<float>(&e.value)) all[e.key] = *f;
        else all[e.key] = std::get<std::string>(e.value);
    }
    return all;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
    return out.empty() ? "none" : out;
}

}  // namespace

int UiCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    Args args(words);
    auto prefsFile = args.TakeOption("--prefs");
    auto seed = args.TakeInt("--seed", 0, 0x7fffffffffffffff);
    const bool json = args.TakeFlag("--json");
    const bool ads = args.TakeFlag("--ads");
    auto fail = [&err](const std::string& why) {
        err << "torvex-sim ui: " << why << "\n";
        return 2;
    };
    if (!args.error().empty()) return fail(args.error());
    std::vector<Step> steps;
    for (const std::string& w : args.rest()) {
        auto step = ParseStep(w);
        if (!step) return fail("'" + w + "' is not a step (press:HANDLER, wait:SECONDS, race, expect:SCENE)");
        steps.push_back(*step);
    }
    (void)ads;  // the house advert: see the advertising package

    Result<PreferenceStore> store = OpenSimStore(prefsFile);
    if (!store) return fail(store.error());
    ScopedPlayerPrefs usePrefs(*store);
    RuntimeConfig config;
    if (seed) config.seed = static_cast<uint64_t>(*seed);
    Runtime rt(config);
    RegisterScenes(rt.scenes());
    std::vector<std::string> loaded;
    rt.scenes().AddLoadObserver([&loaded](const std::string& scene, SceneManager::LoadStage stage) {
        if (stage == SceneManager::LoadStage::Ready) loaded.push_back(scene);
    });
    HttpClient http;
    http.PollEachFrame(rt);
    RaceWebService raceWeb(http, Settings::Current());
    ScopedRaceWebService useRaceWeb(raceWeb);
    Input().Reset();

    SceneManager& scenes = rt.scenes();
    scenes.LoadSceneNow(scene_names::kSplash);
    rt.RunFrames(1);
    int status = 0;
    for (size_t n = 0; n < steps.size() && status == 0; ++n) {
        const Step& step = steps[n];
        auto stop = [&](const std::string& why) {
            err << "torvex-sim ui: step " << n + 1 << " (" << step.text << ") on " << scenes.activeName() << ": " << why
                << "\n";
            status = 3;
        };
        switch (step.kind) {
        case Step::Kind::Press: {
            auto buttons = PressableButtons(scenes);
            auto it = std::find_if(buttons.begin(), buttons.end(), [&](const Button* b) { return b->handler == step.value; });
            if (it == buttons.end()) {
                stop("no button '" + step.value + "' to press; there are: " + Joined(Handlers(scenes)));
                break;
            }
            (*it)->Click();
            // A load asked for takes effect at the end of this frame; the new scene starts in the next.
            rt.RunFrames(2);
            break;
        }
        case Step::Kind::Wait:
            rt.RunSeconds(step.seconds);
            break;
        case Step::Kind::Race: {
            const RaceParts* race = scenes.active().FindSystem<RaceParts>();
            if (!race) {
                stop("no race here to drive");
                break;
            }
            AddDrivingBot(scenes.active());
            const double end = rt.time().unscaledTime + kLongestRace;
            while (!race->finish->shown() && rt.time().unscaledTime < end) rt.RunFrames(1);
            rt.RunFrames(1);
            break;
        }
        case Step::Kind::Expect:
            if (scenes.activeName() != step.value) stop("expected " + step.value + ", the active scene is " + scenes.activeName());
            break;
        }
    }
    Input().Reset();

    nlohmann::json j;
    j["scenes"] = loaded;
    j["scene"] = scenes.activeName();
    j["buttons"] = Handlers(scenes);
    j["texts"] = Texts(scenes);
    j["prefs"] = Prefs(*store);
    if (json) {
        out << j.dump() << "\n";
    } else {
        out << "scenes: " << Joined(loaded) << "\nscene: " << scenes.activeName() << "\nbuttons: " << Joined(Handlers(scenes))
            << "\n";
    }
    return status;
}

}  // namespace torvex::sim
