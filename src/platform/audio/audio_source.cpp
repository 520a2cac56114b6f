/*
 * Holds each thread's audio backend and two bus volumes, makes deferred samples on demand and
 * tracks whether sources play. A source changes its own fields before passing itself to Audio(),
 * so the backend sees the new state. Bus volumes are only stored here; setting one makes no
 * backend call.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

namespace torvex {
namespace {

std::unique_ptr<AudioBackend>& Installed() {
    // Per thread: a race run again off the game's thread is silent.
    thread_local std::unique_ptr<AudioBackend> backend = std::make_unique<AudioBackend>();
    return backend;
}

float& BusSlot(AudioBus bus) {
    thread_local float volumes[2] = {1, 1};
    return volumes[bus == AudioBus::Music ? 1 : 0];
}

}  // namespace

void SetBusVolume(AudioBus bus, float volume) {
    // Tested first because clamp would let a NaN through; 1.5 becomes 1, but infinity becomes 0.
    BusSlot(bus) = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}
float BusVolume(AudioBus bus) { return BusSlot(bus); }

AudioBackend& Audio() { return *Installed(); }
void SetAudioBackend(std::unique_ptr<AudioBackend> backend) {
    // The slot is never left null, since Audio() dereferences it unchecked. The old backend is
    // destroyed here, so references to it end.
    Installed() = backend ? std::move(backend) : std::make_unique<AudioBackend>();
}

std::shared_ptr<const AudioClip> AudioClip::Deferred(std::string name, int sampleRate, std::function<AudioClip()> make) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = sampleRate;
    clip->pending_ = std::make_shared<Pending>();
    clip->pending_->make = std::move(make);
    return clip;
}

const std::vector<int16_t>& AudioClip::Samples() const {
    if (!pending_) return samples;
    Pending& p = *pending_;
    // Concurrent readers wait for the first; if `make` throws, the next read tries again.
    std::call_once(p.once, [&p] {
        p.made = p.make().samples;
        // Frees whatever the function captured.
        p.make = nullptr;
    });
    return p.made;
}

float AudioClip::length() const {
    const std::vector<int16_t>& s = Samples();
    // 22050 samples at 44100 Hz give 0.5 s.
    return s.empty() ? 0.0f : static_cast<float>(s.size()) / static_cast<float>(sampleRate);
}

AudioSource::~AudioSource() { Audio().Forget(*this); }

void AudioSource::Awake() {
    if (playOnAwake && enabled) Play();
}

void AudioSource::Play() {
    playing_ = true;
    paused_ = false;
    ++playCount_;
    Audio().Play(*this);
}

void AudioSource::Pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    Audio().Pause(*this);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    Audio().Resume(*this);
}

void AudioSource::Stop() {
    // Clearing the pause too makes a later UnPause do nothing.
    playing_ = paused_ = false;
    Audio().Stop(*this);
}

void AudioSource::SetPitch(float p) {
    pitch = p;
    Audio().Update(*this);
}

void AudioSource::SetVolume(float v) {
    volume = std::clamp(v, 0.0f, 1.0f);
    Audio().Update(*this);
}

}  // namespace torvex
