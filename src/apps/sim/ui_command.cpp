/*
 * Turns command-line words into a list of steps and plays them in order on a headless game, then
 * reports where the journey ended. The words are parsed before anything is opened or started, so a
 * malformed one ends the run with code 2 before the first scene loads. The store, settings,
 * runtime and online services are then set up in that order, and UiDriver carries out each step
 * against them. The first step that fails stops the loop with code 3, but the closing report is
 * still printed.
 */
#include "apps/sim/ui_command.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "apps/sim/args.h"
#include "apps/sim/online_services.h"
#include "apps/sim/sim_store.h"
#include "apps/sim/ui_driver.h"
#include "platform/ads/house_ads.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/settings/settings.h"
#include "scenes/house_ad.h"
#include "scenes/scenes.h"

namespace torvex::sim {
namespace {

// One parsed word. Kind and text are set for every step; value stays empty for Wait and Race,
// seconds counts only for Wait and typed only for Type.
struct Step {
    enum class Kind { Press, Wait, Race, Expect, Type } kind;
    std::string text;   // the word as given
    std::string value;  // handler, scene or field
    double seconds = 0;
    std::string typed;  // what a Type step types
};

// Gives nullopt for a word that is no step, which the caller turns into a usage error.
std::optional<Step> ParseStep(const std::string& word) {
    auto after = [&word](std::string_view prefix) -> std::optional<std::string> {
        // A prefix with nothing after it is refused too, so "press:" never becomes a step with an
        // empty handler.
        if (!word.starts_with(prefix) || word.size() == prefix.size()) return std::nullopt;
        return word.substr(prefix.size());
    };
    if (word == "race") return Step{Step::Kind::Race, word, "", 0, ""};
    if (auto t = after("type:")) {
        // FIELD=TEXT: the field is up to the first '=', the text is everything after it (may be empty).
        const size_t eq = t->find('=');
        if (eq == 0 || eq == std::string::npos) return std::nullopt;
        // "type:Name=a=b" gives field "Name" and text "a=b"; "type:Name=" gives an empty text.
        return Step{Step::Kind::Type, word, t->substr(0, eq), 0, t->substr(eq + 1)};
    }
    if (auto h = after("press:")) return Step{Step::Kind::Press, word, *h, 0, ""};
    if (auto s = after("expect:")) return Step{Step::Kind::Expect, word, *s, 0, ""};
    if (auto t = after("wait:")) {
        char* end = nullptr;
        double seconds = std::strtod(t->c_str(), &end);
        // The end check refuses trailing characters, as in "wait:2s", and isfinite refuses "nan"
        // and "inf", which strtod accepts. A single wait is capped at 86400 s, one day.
        if (end != t->c_str() + t->size() || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) return std::nullopt;
        return Step{Step::Kind::Wait, word, "", seconds, ""};
    }
    return std::nullopt;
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
    auto settingsFile = args.TakeOption("--settings");
    auto fail = [&err](const std::string& why) {
        err << "torvex-sim ui: " << why << "\n";
        return 2;
    };
    if (!args.error().empty()) return fail(args.error());
    std::vector<Step> steps;
    for (const std::string& w : args.rest()) {
        auto step = ParseStep(w);
        if (!step) return fail("'" + w + "' is not a step (press:HANDLER, type:FIELD=TEXT, wait:SECONDS, race, expect:SCENE)");
        steps.push_back(*step);
    }

    Result<PreferenceStore> store = OpenSimStore(prefsFile);
    if (!store) return fail(store.error());
    std::optional<ScopedSettings> useSettings;
    if (settingsFile) {
        // Asked before it is opened: opening a pipe to read waits for a writer that never comes.
        std::error_code ec;
        // With the error code passed in, status reports failure through the returned type instead
        // of throwing; a failure other than not_found is caught by the regular-file test.
        const auto kind = std::filesystem::status(*settingsFile, ec).type();
        if (kind == std::filesystem::file_type::not_found) return fail("no settings file " + *settingsFile);
        if (kind != std::filesystem::file_type::regular)
            return fail("the settings file " + *settingsFile + " is not a regular file");
        // Opened only to prove it can be read, since no error from Load is looked at below.
        if (!std::ifstream(*settingsFile)) return fail("cannot read the settings file " + *settingsFile);
        useSettings.emplace(Settings::Load(*settingsFile, Settings::ProcessEnvironment()));
    }
    ScopedPlayerPrefs usePrefs(*store);
    RuntimeConfig config;
    // TakeInt was given a lower bound of 0, so the cast cannot wrap a negative number.
    if (seed) config.seed = static_cast<uint64_t>(*seed);
    Runtime rt(config);
    RegisterScenes(rt.scenes());
    OnlineServices online(rt);
    // Input() is shared state beyond this run, so it is cleared here and again at the end, when a
    // race may have left axes set.
    Input().Reset();
    // No advert unless asked for: a journey is the same every time.
    std::optional<HouseAds> house;
    // Declared after house so that it is destroyed first, while the adverts it was built on still
    // exist.
    std::optional<ScopedAds> useHouse;
    if (ads) useHouse.emplace(house.emplace(rt, std::string(house_ad::kCardSprite)));

    UiDriver driver(rt, *store);
    // online is declared before driver and so outlives it, as SetNetwork requires.
    driver.SetNetwork(&online.http());
    driver.Start();
    int status = 0;
    for (size_t n = 0; n < steps.size() && status == 0; ++n) {
        const Step& step = steps[n];
        // Taken before the step runs, because a press can load another scene and the error should
        // name the one it started on.
        const std::string where = rt.scenes().activeName();
        Status done = Ok();
        switch (step.kind) {
        case Step::Kind::Press: done = driver.Press(step.value); break;
        case Step::Kind::Wait: driver.Wait(step.seconds); break;
        case Step::Kind::Race: done = driver.Race(); break;
        case Step::Kind::Expect: done = driver.Expect(step.value); break;
        case Step::Kind::Type: done = driver.Type(step.value, step.typed); break;
        }
        if (!done) {
            err << "torvex-sim ui: step " << n + 1 << " (" << step.text << ") on " << where << ": " << done.error() << "\n";
            status = 3;
        }
    }
    driver.SettleNetwork();  // the last lap's report reaches the service before the run ends
    Input().Reset();

    const nlohmann::json j = driver.Snapshot();
    // A stored or typed text need not be UTF-8: the report shows such bytes as U+FFFD.
    auto dump = [](const nlohmann::json& v) { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
    if (json) {
        out << dump(j) << "\n";
    } else {
        out << "scenes: " << Joined(driver.scenes()) << "\nscene: " << rt.scenes().activeName()
            << "\nbuttons: " << Joined(driver.Handlers()) << "\n";
        // On a const json, operator[] needs the key to exist, so Snapshot must supply "inputs"
        // even when there are none.
        if (!j["inputs"].empty()) out << "inputs: " << dump(j["inputs"]) << "\n";
    }
    return status;
}

}  // namespace torvex::sim
