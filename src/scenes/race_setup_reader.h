#pragma once
// The one place a race's set-up is read from the store: the race keys the menus stored, read
// when a race scene is built and handed from there to the components that need them.

#include <string_view>

#include "core/race_setup.h"

namespace torvex {

class PreferenceStore;
class Scene;

/// The set-up of a race on the scene `scene` from the keys the menus store. A key that is
/// absent reads as its default (a single race, difficulty 1, car 1); a value that is no race
/// type or car is refused with a line in the log and read as the default too, and a
/// difficulty past either end is the nearest one.
/// The seed is left as it is: the race's builder gives it one.
RaceSetup ReadRaceSetup(const PreferenceStore& store, std::string_view scene);

/// What a race scene's builder does first: the set-up from the player's store, and a seed of
/// the race's own from the runtime, which seeds the random source. A race is then its set-up
/// and its inputs, whatever ran before it.
RaceSetup BeginRace(Scene& scene);

}  // namespace torvex
