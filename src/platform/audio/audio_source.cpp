#include "platform/audio/audio_source.h"

#include <algorithm>

namespace torvex {
namespace {

std::unique_ptr<AudioBackend>& Installed() {
    static std::unique_ptr<AudioBackend> backend = std::make_unique<AudioBackend>();
    return backend;
}

}  // namespace

AudioBackend& Audio() { return *Installed(); }
void SetAudioBackend(std::unique_ptr<AudioBackend> backend) {
    Installed() = backend ? std::move(backend) : std::make_unique<AudioBackend>();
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
