/*
 * Works out the game's data and config folders from environment variables, read again on each
 * call.
 */
#include "platform/engine/paths.h"

#include <cstdlib>

namespace torvex {
namespace {

// A variable set to an empty string counts as unset. Without HOME the path is relative to the
// working directory.
std::string FromEnv(const char* own, const char* xdg, const char* fallbackUnderHome) {
    if (const char* v = std::getenv(own); v && *v) return v;
    if (const char* v = std::getenv(xdg); v && *v) return std::string(v) + "/torvex";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + fallbackUnderHome;
}

}  // namespace

std::string DataDir() { return FromEnv("TORVEX_DATA_DIR", "XDG_DATA_HOME", "/.local/share/torvex"); }
std::string ConfigDir() { return FromEnv("TORVEX_CONFIG_DIR", "XDG_CONFIG_HOME", "/.config/torvex"); }

}  // namespace torvex
