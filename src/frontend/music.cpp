/*
 * Wraps one audio source on an object that survives scene loads, which other components reach
 * through Find by its name. Start must fetch the source before Update, Play or Pause can use it.
 */
#include "frontend/music.h"

#include "core/names.h"
#include "core/prefs_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/assert.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"

namespace torvex {

void Music::Start() {
    music = GetComponent<AudioSource>();
    TORVEX_ASSERT(music, "the music object has its audio source");
    runtime().scenes().DontDestroyOnLoad(gameObject());
    isPlaying = true;
}

// The store is read every frame, so a changed sound setting takes effect without a call from the
// options.
void Music::Update() { music->enabled = PlayerPrefs().GetInt(prefkeys::kSound) == 1; }

void Music::Play() {
    // Started from the top the first time, taken up where it was after a pause.
    if (music->isPaused()) music->UnPause();
    else if (!music->isPlaying()) music->Play();
    // Records what was asked for, whatever the source itself reports.
    isPlaying = true;
}

void Music::Pause() {
    music->Pause();
    isPlaying = false;
}

Music* Music::Find(const Component& asker) {
    GameObject* g = asker.FindObject(objects::kMusic);
    return g ? g->GetComponent<Music>() : nullptr;
}

void Music::Destroy(const Component& asker) {
    if (GameObject* g = asker.FindObject(objects::kMusic)) g->scene().Destroy(*g);
}

}  // namespace torvex
