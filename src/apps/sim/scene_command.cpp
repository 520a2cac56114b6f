/*
 * Runs one registered scene headless for a fixed number of frames and prints one line ending in a
 * hash of the scene's state, or else lists the registered names. The words are checked first, then
 * the store is opened and installed as the player's preferences, and only then is the scene
 * loaded, so that it starts on the chosen store. Each refusal returns 2 before a frame has run.
 */
#include "apps/sim/scene_command.h"

#include <cstdio>
#include <ostream>

#include "apps/sim/args.h"
#include "apps/sim/online_services.h"
#include "apps/sim/sim_store.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"
#include "scenes/scenes.h"

namespace torvex::sim {

int SceneCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    Args args(words);
    bool list = args.TakeFlag("--list");
    auto frames = args.TakeInt("--frames", 0, 100'000'000);
    auto seed = args.TakeInt("--seed", 0, 0x7fffffffffffffff);
    auto prefsPath = args.TakeOption("--prefs");
    if (!args.error().empty()) {
        err << "torvex-sim scene: " << args.error() << "\n";
        return 2;
    }

    RuntimeConfig config;
    if (seed) config.seed = static_cast<uint64_t>(*seed);
    Runtime rt(config);
    RegisterScenes(rt.scenes());

    // Answered before the store is opened, so a listing leaves the file named by --prefs alone.
    if (list) {
        if (!args.rest().empty()) {
            err << "torvex-sim scene: --list takes no scene name\n";
            return 2;
        }
        for (const auto& name : rt.scenes().RegisteredNames()) out << name << "\n";
        return 0;
    }
    // With two names, as in `scene A B`, the message quotes the last one, B.
    if (args.rest().size() != 1 || args.rest()[0].starts_with("--")) {
        err << "torvex-sim scene: "
            << (args.rest().empty() ? "which scene? (scene --list names them)" : "unexpected '" + args.rest().back() + "'")
            << "\n";
        return 2;
    }
    const std::string& name = args.rest()[0];
    if (!rt.scenes().IsRegistered(name)) {
        err << "torvex-sim scene: no scene named '" << name << "' (scene --list names them)\n";
        return 2;
    }

    Result<PreferenceStore> store = OpenSimStore(prefsPath);
    if (!store) {
        err << "torvex-sim scene: " << store.error() << "\n";
        return 2;
    }
    ScopedPlayerPrefs usePrefs(*store);
    OnlineServices online(rt);

    rt.scenes().LoadSceneNow(name);
    rt.RunFrames(frames.value_or(600));

    char hash[32];
    // Zero-padded to 16 hex digits, so the states of two runs compare as plain text.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(rt.scenes().active().StateHash()));
    out << rt.scenes().activeName() << ": " << rt.time().frameCount << " frames, " << rt.time().fixedStepCount
        << " physics steps, " << rt.time().time << " s, state " << hash << "\n";
    return 0;
}

}  // namespace torvex::sim
