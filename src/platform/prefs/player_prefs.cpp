#include "platform/prefs/player_prefs.h"

namespace torvex {
namespace {

// Per thread: a race run again on a worker thread (a ghost, a lap being checked) keeps to its
// own store.
thread_local PreferenceStore* gInstalled = nullptr;

PreferenceStore& Fallback() {
    thread_local PreferenceStore store = PreferenceStore::InMemory();
    return store;
}

}  // namespace

PreferenceStore& PlayerPrefs() { return gInstalled ? *gInstalled : Fallback(); }

// Nested scopes must end in reverse order, or previous_ restores the wrong store.
ScopedPlayerPrefs::ScopedPlayerPrefs(PreferenceStore& store) : previous_(gInstalled) { gInstalled = &store; }
ScopedPlayerPrefs::~ScopedPlayerPrefs() { gInstalled = previous_; }

}  // namespace torvex
