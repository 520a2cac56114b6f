#pragma once
// The store that the game's components read and write. The app (or a test) owns the store
// and installs it here for as long as it runs; with none installed the components get a
// store that lives in memory for this process only. Each thread has its own: what one installs
// the others do not see.

#include "platform/prefs/preference_store.h"

namespace torvex {

PreferenceStore& PlayerPrefs();

/// Installs `store` as PlayerPrefs() until it goes out of scope, then puts back the one before.
class ScopedPlayerPrefs {
public:
    explicit ScopedPlayerPrefs(PreferenceStore& store);
    ~ScopedPlayerPrefs();
    ScopedPlayerPrefs(const ScopedPlayerPrefs&) = delete;
    ScopedPlayerPrefs& operator=(const ScopedPlayerPrefs&) = delete;

private:
    PreferenceStore* previous_;
};

}  // namespace torvex
