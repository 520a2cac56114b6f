/*
 * Finds circuit files on disk and turns them into scenes. RegisterCircuitScenes gives each
 * catalogue entry a loader that reads its file when the scene is loaded; LoadCircuitScene does the
 * same for any path. Both end in BuildFrom, which logs a fault or builds the scene.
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
    // If the link cannot be read, paths become relative to the working directory.
    return ec ? std::string(".") : exe.parent_path().string();
}

}  // namespace

std::string DataRoot() {
    // A non-empty variable wins without a check that the directory exists.
    if (const char* v = std::getenv("TORVEX_DATA_ROOT"); v && *v) return v;
    // An installed program reads its own installed data first, even where a source tree remains.
    const std::string installed = ExecutableDir() + "/../share/torvex/data";
    if (std::error_code ec; std::filesystem::is_directory(installed, ec)) return installed;
#ifdef TORVEX_SOURCE_DATA_DIR
    if (std::error_code ec; std::filesystem::is_directory(TORVEX_SOURCE_DATA_DIR, ec)) return TORVEX_SOURCE_DATA_DIR;
#endif
    // Returned even when absent, so a later load error names the installed path.
    return installed;
}

std::string CircuitFilePath(int number, std::string_view scene) {
    char prefix[8];
    // Pads to two digits: 7 gives "07-".
    std::snprintf(prefix, sizeof prefix, "%02d-", number);
    return DataRoot() + "/circuits/" + prefix + std::string(scene) + ".json";
}

namespace {

Status BuildFrom(Scene& scene, const Result<CircuitData>& data, const CircuitSceneBuilder& build) {
    // On a fault the scene is left untouched.
    if (!data) {
        Log::Write(data.error());
        return Fail(data.error());
    }
    if (build) build(scene, *data);
    else BuildCircuitScene(scene, *data);
    return Ok();
}

}  // namespace

Status LoadCircuitScene(Scene& scene, const std::string& path, const CircuitSceneBuilder& build) {
    return BuildFrom(scene, LoadCircuitFile(path), build);
}

Result<CircuitData> LoadCatalogueCircuit(int number, std::string_view scene) {
    const std::string path = CircuitFilePath(number, scene);
    Result<CircuitData> data = LoadCircuitFile(path);
    // Catches a file saved under another circuit's name; a read error passes through unchanged.
    if (data && (data->number != number || data->scene != scene))
        return Fail("circuit file " + path + ": it is circuit " + std::to_string(data->number) + " '" + data->scene +
                    "', not " + std::to_string(number) + " '" + std::string(scene) + "'");
    return data;
}

void RegisterCircuitScenes(SceneManager& scenes) {
    for (const Circuit& c : CircuitCatalogue::All()) {
        const int number = c.number;
        const std::string name(c.scene);
        // The loader runs after this loop has ended, so it holds its own copies. Its status can be
        // dropped because BuildFrom has already logged any fault.
        RegisterScene(scenes, name, [number, name](Scene& scene) {
            (void)BuildFrom(scene, LoadCatalogueCircuit(number, name), {});
        });
    }
}

}  // namespace torvex::circuits
