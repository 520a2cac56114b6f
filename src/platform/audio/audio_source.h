#pragma once
// Sound: clips the game synthesises and sources that play them.
//
// An AudioSource keeps its own state (playing, paused, pitch, volume), which is what the game
// and tests read. The backend mirrors that state to the sound device; headless runs and
// machines without a device use the silent backend, which keeps the same state.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace torvex {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;        ///< (Hz)
    std::vector<int16_t> samples;  ///< mono; a deferred clip's stay empty: read Samples()

    /// A clip whose samples `make` works out the first time anything reads them: the game's
    /// own sounds then cost a headless race nothing, and a window nothing until it plays them.
    static std::shared_ptr<const AudioClip> Deferred(std::string name, int sampleRate, std::function<AudioClip()> make);
    /// The samples, made first if the clip is deferred (once, from any thread).
    const std::vector<int16_t>& Samples() const;
    float length() const;  ///< (s)

private:
    struct Pending {
        std::once_flag once;
        std::function<AudioClip()> make;
        std::vector<int16_t> made;
    };
    std::shared_ptr<Pending> pending_;
};

class AudioSource;

/// Which of the player's two volumes a source plays under.
enum class AudioBus { Effects, Music };
/// The player's volume of a bus (0..1; anything else is held in range, a NaN is 0), 1 until
/// set. This thread's, like the backend; a device backend applies it at its next update.
void SetBusVolume(AudioBus bus, float volume);
float BusVolume(AudioBus bus);

/// What a sound device does for a source. One process-wide backend.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void Play(AudioSource&) {}
    virtual void Pause(AudioSource&) {}
    virtual void Resume(AudioSource&) {}
    virtual void Stop(AudioSource&) {}
    /// Pitch or volume changed. A device backend also reads every live source once per frame
    /// (enabled state, position) on its own.
    virtual void Update(AudioSource&) {}
    virtual void Forget(AudioSource&) {}
};

/// The backend in use; the silent one until the app installs a device's.
AudioBackend& Audio();
void SetAudioBackend(std::unique_ptr<AudioBackend> backend);

class AudioSource : public Component {
public:
    ~AudioSource() override;

    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;
    /// (0..1) before distance falloff
    float volume = 1.0f;
    /// Ratio to the clip's own speed; also scales its frequency.
    float pitch = 1.0f;
    /// (m) full volume up to here, then falling with distance from the listener.
    float minDistance = 5.0f;
    bool spatial = false;
    AudioBus bus = AudioBus::Effects;

    void Play();
    void Pause();
    /// Goes on from where Pause left it; nothing when not paused.
    void UnPause();
    void Stop();

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    /// Times Play() started the clip: what tests count.
    int playCount() const { return playCount_; }

    void SetPitch(float p);
    void SetVolume(float v);

    void Awake() override;

private:
    bool playing_ = false;
    bool paused_ = false;
    int playCount_ = 0;
};

}  // namespace torvex
