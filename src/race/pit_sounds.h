#pragma once
// The pit lane's two one-clip sound players, found by their objects' names: the pit voice
// on "PIT-IN" that calls the player in, and the box sound on "PIT-BOX".

#include "platform/audio/audio_source.h"
#include "platform/engine/component.h"

namespace torvex {

class PitSoundPlayer : public Component {
public:
    void Start() override;
    /// Plays the clip when sound is on; otherwise nothing.
    void PlaySound();
    void SetSound(bool sound) { soundsOn = sound; }
    bool soundOn() const { return soundsOn; }

private:
    AudioSource* audio = nullptr;
    bool soundsOn = false;
};

class BoxVoice : public PitSoundPlayer {};
class Box : public PitSoundPlayer {};

}  // namespace torvex
