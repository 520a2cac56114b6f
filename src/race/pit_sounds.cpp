#include "race/pit_sounds.h"

#include "core/prefs_keys.h"
#include "platform/prefs/player_prefs.h"

namespace torvex {

void PitSoundPlayer::Start() {
    audio = GetComponent<AudioSource>();
    soundsOn = PlayerPrefs().GetInt(prefkeys::kSound) == 1;
}

void PitSoundPlayer::PlaySound() {
    if (soundsOn && audio) audio->Play();
}

}  // namespace torvex
