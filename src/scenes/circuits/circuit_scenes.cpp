/*
 * Links catalogue rows to loadable scenes: registration fixes each row's file path, and the
 * callback it leaves behind reads that file and builds the scene when called. Each path looks the
 * data directory up afresh, in the environment, then the installed tree, then the compiled-in
 * source tree.
 */
#include "scenes/circuits/circuit_scenes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/circuit_catalogue.h"
#include "scenes/register_scene.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_manager.h"
#include "scenes/circuits/circuit_builder.h"
#include "scenes/circuits/circuit_file.h"

namespace torvex::circuits {
namespace {

std::string ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

}  // namespace

std::string DataRoot() {
    if (const char* v = std::getenv("TORVEX_DATA_ROOT"); v && *v) return v;
    // An installed program reads its own installed data first, even where a source tree remains.
    const std::string installed = ExecutableDir() + "/../share/torvex/data";
    if (std::error_code ec; std::filesystem::is_directory(installed, ec)) return installed;
#ifdef TORVEX_SOURCE_DATA_DIR
    if (std::error_code ec; std::filesystem::is_directory(TORVEX_SOURCE_DATA_DIR, ec)) return TORVEX_SOURCE_DATA_DIR;
#endif
    // Returned although it was not found, so callers must expect that the directory may not exist.
    return installed;
}

std::string CircuitFilePath(int number, std::string_view scene) {
    // Eight bytes hold six digits, the dash and the terminator; 3 gives "03-".
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", number);
    return DataRoot() + "/circuits/" + prefix + std::string(scene) + ".json";
}

Status LoadCircuitScene(Scene& scene, const std::string& path, const CircuitSceneBuilder& build) {
    Result<CircuitData> data = LoadCircuitFile(path);
    if (!data) {
        Log::Write(data.error());
        return Fail(data.error());
    }
    if (build) build(scene, *data);
    else BuildCircuitScene(scene, *data);
    return Ok();
}

void RegisterCircuitScenes(SceneManager& scenes) {
    for (const Circuit& c : CircuitCatalogue::All()) {
        std::string path = CircuitFilePath(c.number, c.scene);
        // The path is copied into the callback because the loop's string is gone by then; a later
        // change to TORVEX_DATA_ROOT does not reach it.
        RegisterScene(scenes, std::string(c.scene), [path](Scene& scene) { (void)LoadCircuitScene(scene, path); });
    }
}

}  // namespace torvex::circuits
