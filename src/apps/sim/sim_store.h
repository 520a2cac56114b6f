#pragma once
// The store a torvex-sim run plays on: the file named by --prefs, or else a store in memory
// that ends with the run, so that trying a scene or a race never changes the player's save.

#include <optional>
#include <string>

#include "platform/prefs/preference_store.h"

namespace torvex::sim {

/// Fails, with the file and the reason, when the named file cannot be used.
inline Result<PreferenceStore> OpenSimStore(const std::optional<std::string>& file) {
    if (!file) return PreferenceStore::InMemory();
    return PreferenceStore::Open(*file);
}

}  // namespace torvex::sim
