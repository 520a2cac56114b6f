#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace torvex::sim {

/// `torvex-sim ui [--prefs FILE] [--settings FILE] [--seed S] [--json] [--ads] STEP...`: a
/// journey through the screens headless, from the splash. A STEP is `press:HANDLER` (press the
/// visible button bound to that handler), `type:FIELD=TEXT` (type TEXT, which may hold spaces and
/// '=', into the visible text input bound to FIELD, replacing what it held), `wait:SECONDS` (game
/// time), `race` (the driving bot drives the player's car until the finish screen shows, at most
/// 1800 s of game time) or `expect:SCENE`. `--settings` reads the settings from FILE instead of
/// the player's settings file (the environment still overrides it): where the race web service
/// is, and its key. Prints where the journey ended: the scenes loaded, the active one, the
/// handlers of the visible buttons, the visible inputs' fields and texts, the visible texts
/// (inputs' among them) top to bottom and the store's keys (`--json`: one JSON object). The house
/// advert stays off unless `--ads`. Returns 0 when every step was done, 2 for bad arguments or
/// a named store that cannot be used, 3 when a step cannot be done (one line naming it and
/// what was possible instead).
int UiCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace torvex::sim
