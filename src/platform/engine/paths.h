#pragma once
// Where the game keeps its files on this machine.

#include <string>

namespace torvex {

/// The user's data folder for the game: $TORVEX_DATA_DIR, else $XDG_DATA_HOME/torvex,
/// else ~/.local/share/torvex. Not created here.
std::string DataDir();

/// The user's config folder: $TORVEX_CONFIG_DIR, else $XDG_CONFIG_HOME/torvex,
/// else ~/.config/torvex. Not created here.
std::string ConfigDir();

}  // namespace torvex
