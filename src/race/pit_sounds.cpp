/*
 * Reads the audio source and the sound setting once in Start, which therefore has to run before
 * PlaySound uses the source.
 */
#include "race/pit_sounds.h"

#include "platform/engine/assert.h"
#include "core/prefs_keys.h"
#include "platform/prefs/player_prefs.h"

namespace torvex {

void PitSoundPlayer::Start() {
    audio = GetComponent<AudioSource>();
    TORVEX_ASSERT(audio, "a pit sound player has its audio source");
    soundsOn = PlayerPrefs().GetInt(prefkeys::kSound) == 1;
}

void PitSoundPlayer::PlaySound() {
    if (soundsOn) audio->Play();
}

}  // namespace torvex
