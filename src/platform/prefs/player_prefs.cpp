/*
 * Hands out the installed store, or an in-memory one created on first use.
 */
#include "platform/prefs/player_prefs.h"

namespace torvex {
namespace {

PreferenceStore* gInstalled = nullptr;

PreferenceStore& Fallback() {
    static PreferenceStore store = PreferenceStore::InMemory();
    return store;
}

}  // namespace

PreferenceStore& PlayerPrefs() { return gInstalled ? *gInstalled : Fallback(); }

// Nested scopes must end in reverse order, or previous_ restores the wrong store.
ScopedPlayerPrefs::ScopedPlayerPrefs(PreferenceStore& store) : previous_(gInstalled) { gInstalled = &store; }
ScopedPlayerPrefs::~ScopedPlayerPrefs() { gInstalled = previous_; }

}  // namespace torvex
