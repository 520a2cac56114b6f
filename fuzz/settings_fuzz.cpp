// The settings file is the player's to edit: any bytes in its place must give settings that
// keep their rules (a base URL ending in "/", a port from 1 to 65535, switches "on" or "off"),
// at most one log line, and never the API key in Describe().

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/log.h"
#include "platform/settings/settings.h"
#include "scratch_file.h"

using torvex::Settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = (torvex::fuzz::ScratchDir() / "settings.conf").string();
    torvex::fuzz::WriteScratch(path, data, size);
    torvex::LogCapture log;
    const Settings s = Settings::Load(path, nullptr);
    if (!s.RacewebUrl().ends_with('/')) std::abort();
    if (s.MultiplayerPort() == 0) std::abort();
    const std::string described = s.Describe();
    const std::string keyLine = described.substr(described.find("api_key = "));
    if (!keyLine.starts_with(s.HasApiKey() ? "api_key = *** (file)\n" : "api_key = (not set) (built-in)\n")) std::abort();
    torvex::Log::ForgetSecrets();  // each input's key would stay masked for the rest of the run
    // The file is taken whole or not at all: one line for a fault, one for unknown keys.
    if (log.lines().size() > 1) std::abort();
    for (const std::string& line : log.lines())
        if (line.size() > path.size() + 512 || line.find('\n') != std::string::npos) std::abort();
    for (const std::string& name : Settings::LeaderboardSettingNames())
        if (!s.Leaderboard(name) || s.Leaderboard(name)->empty()) std::abort();
    return 0;
}
