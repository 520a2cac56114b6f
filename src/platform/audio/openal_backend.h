#pragma once
// The sound device, through OpenAL. Only the app links this (torvex_audio_openal); the game
// and headless runs see AudioSource and the silent backend.
//
// Each AudioSource that has played gets one device voice, at its volume times its bus's
// (BusVolume); each clip is uploaded once and kept for the backend's lifetime. A voice is audible while its source is playing, not paused,
// enabled and on an active object: a disabled looping source is held where it was and goes
// on when enabled again; a one-shot that cannot be heard is dropped.
//
// Main thread only, like the rest of the runtime.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/engine/math.h"

namespace torvex {

class OpenAlBackend final : public AudioBackend {
public:
    /// The system's default device, or the one named. Without one: null, after one log line;
    /// the caller keeps the silent backend and the game runs without sound.
    static std::unique_ptr<OpenAlBackend> Open(const std::string& deviceName = {});
    /// A device that mixes to memory instead of a sound card, pulled by Render(): tests, and
    /// recording a mix. Null (with one log line) when OpenAL cannot render to memory.
    static std::unique_ptr<OpenAlBackend> OpenLoopback(int sampleRate = 44100);

    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    /// Where the ears are (the active camera, or the player's car), in world axes.
    void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up);

    /// Once per frame, after the game's updates: every voice takes its source's enabled state,
    /// pitch, volume, loop flag and position; one-shots that ended are stopped on their
    /// source (isPlaying() turns false).
    void Update();

    /// Loopback only: mixes the next `frames` frames, stereo interleaved (left, right), ±1.
    /// Empty for a device backend.
    std::vector<float> Render(int frames);

    /// Voices held by the device (sources that have played and still exist).
    int voiceCount() const;
    /// (0..1) The output limiter's gain: every audible voice at its clip's loudest, in one
    /// speaker, stays under full scale, so the mix never clips. Lowered before a voice starts
    /// and at each Update() as the mix grows; raised again slowly once it has room.
    float outputGain() const;
    const std::string& deviceName() const;

    /// Falloff of a spatial source: full volume up to `minDistance`, then minDistance / d.
    static float DistanceGain(float distance, float minDistance);

    void Play(AudioSource& source) override;
    void Pause(AudioSource& source) override;
    void Resume(AudioSource& source) override;
    void Stop(AudioSource& source) override;
    void Update(AudioSource& source) override;
    void Forget(AudioSource& source) override;

private:
    struct Impl;
    explicit OpenAlBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace torvex
