#pragma once
// The game's sounds, made from code: no recorded samples ship with Torvex.
//
// Every clip is mono 16-bit and depends only on its settings (the seed included): made twice,
// it is the same sample for sample. Loops (engine, music) are periodic over their length:
// played with AudioSource::loop they have no seam. Making one takes up to a fifth of a
// second (the music): the shared clips below are made once, when a device first plays them.

#include <cstdint>
#include <memory>

#include "platform/audio/audio_source.h"

namespace torvex::synth {

inline constexpr int kSampleRate = 44100;  ///< (Hz)

/// A small high-revving engine at the top of its range; the game lowers the pitch with speed.
struct EngineSettings {
    /// (Hz) firing frequency at pitch 1 (a four-cylinder at 12,000 rpm); rounded so that
    /// every partial repeats exactly over the clip.
    float firingHz = 400.0f;
    float seconds = 2.0f;  ///< (s) loop length
    uint64_t seed = 0x7e51;
    int sampleRate = kSampleRate;
};

/// The pit wall's radio call ("box, box"): a voice-like formant sound through a radio band.
struct PitVoiceSettings {
    float voiceHz = 135.0f;  ///< (Hz) the speaker's pitch at the start of the call
    uint64_t seed = 0xb0c5;
    int sampleRate = kSampleRate;
};

/// The pit stop: four wheel-gun bursts and the car dropping off the jack.
struct PitBoxSettings {
    int wheels = 4;
    uint64_t seed = 0x91a7;
    int sampleRate = kSampleRate;
};

/// The menus' tune: sixteen bars of chords, bass, drums and a lead melody, looping.
struct MenuMusicSettings {
    float bpm = 128.0f;  ///< (beats per minute) 96..192 keeps the loop within 20..40 s
    uint64_t seed = 0x5eed;
    int sampleRate = kSampleRate;
};

AudioClip Engine(const EngineSettings& settings = {});
AudioClip PitVoice(const PitVoiceSettings& settings = {});
AudioClip PitBox(const PitBoxSettings& settings = {});
AudioClip MenuMusic(const MenuMusicSettings& settings = {});

/// Beats in the menu tune (16 bars of 4/4): the loop is this many beats long.
inline constexpr int kMenuMusicBeats = 64;

/// The default clips, shared by every source that plays them; their samples are made when
/// first read.
std::shared_ptr<const AudioClip> EngineClip();
std::shared_ptr<const AudioClip> PitVoiceClip();
std::shared_ptr<const AudioClip> PitBoxClip();
std::shared_ptr<const AudioClip> MenuMusicClip();

}  // namespace torvex::synth
