#include "platform/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/engine/log.h"

namespace torvex {
namespace {

// The game's axes turn forward toward right (left-handed); OpenAL's are right-handed with
// forward along -z. Flipping z keeps distances and puts "right" on the right speaker.
void ToAl(const Vector3& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// std::clamp would pass NaN through, hence the finite test first. A pitch of 0 becomes 0.01, since
// OpenAL wants a value above 0; a non-finite one plays at normal speed.
float SafePitch(float pitch) { return std::isfinite(pitch) ? std::clamp(pitch, 0.01f, 8.0f) : 1.0f; }
float SafeVolume(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }
// The floor keeps the reference distance above 0, where reference / distance would be 0
// everywhere.
float SafeMinDistance(float d) { return std::isfinite(d) ? std::max(d, 0.01f) : 1.0f; }

// The mix's ceiling: below full scale by 1 dB, room for the resampler's overshoot.
constexpr float kCeiling = 0.89f;
// Once the mix is quieter again, the output gain comes back up by at most this a frame
// (about 6 dB in 0.4 s): no pumping on every note.
constexpr float kRelease = 1.03f;

std::string DeviceName(ALCdevice* device) {
    ALCenum which = alcIsExtensionPresent(device, "ALC_ENUMERATE_ALL_EXT") ? ALC_ALL_DEVICES_SPECIFIER
                                                                           : ALC_DEVICE_SPECIFIER;
    const ALCchar* name = alcGetString(device, which);
    return name ? name : "";
}

}  // namespace

struct OpenAlBackend::Impl {
    // Where one source's current Play() stands on the device.
    enum class Run {
        Idle,     // stopped, or never played
        Pending,  // asked to play, not yet audible (disabled, no clip yet)
        Started,  // the device has it (playing or held)
        Done,     // a one-shot that ended or was dropped: to be stopped on its source
    };
    struct Voice {
        // Borrowed: Forget, called from the source's destructor, must remove the voice before this
        // pointer dangles.
        AudioSource* source;
        ALuint al = 0;                 // 0: the device had no voice to spare; silent
        // Compared by address with the source's clip. Null also when there was no buffer to
        // attach, which keeps the voice from being started.
        const AudioClip* attached = nullptr;
        Run run = Run::Idle;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;  // loopback devices only
    std::string name;
    std::vector<Voice> voices;  // in order of first play
    // Held so that a clip's address cannot be reused by another while its buffer lives.
    std::map<const AudioClip*, std::pair<std::shared_ptr<const AudioClip>, ALuint>> buffers;
    std::map<const AudioClip*, float> peaks;  // (0..1 of full scale) each loaded clip's loudest sample
    bool outOfVoicesLogged = false;
    Vector3 listenerAt;
    float outputGain = 1;  // the listener's gain: what keeps the mix under the ceiling

    ~Impl() {
        if (!context) {
            if (device) alcCloseDevice(device);
            return;
        }
        MakeCurrent();
        // Sources go first, because a buffer still attached to one cannot be deleted. The context
        // is then released before it is destroyed, and the device closed last.
        for (auto& v : voices)
            if (v.al) {
                alSourceStop(v.al);
                alDeleteSources(1, &v.al);
            }
        for (auto& [clip, held] : buffers) alDeleteBuffers(1, &held.second);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    void MakeCurrent() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    bool Init() {
        MakeCurrent();
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        // Facing -z with +y up, which is the game's forward after the flip in ToAl.
        const ALfloat at[6] = {0, 0, -1, 0, 1, 0};
        alListenerfv(AL_ORIENTATION, at);
        return alGetError() == AL_NO_ERROR;
    }

    Voice* Find(const AudioSource& s) {
        for (auto& v : voices)
            if (v.source == &s) return &v;
        return nullptr;
    }

    // The reference holds until a voice is added or forgotten, as both may move the vector's
    // elements. A source that gets no device voice is still listed, with al = 0, so the device is
    // not asked for one again.
    Voice& Ensure(AudioSource& s) {
        if (Voice* v = Find(s)) return *v;
        Voice v{&s};
        alGetError();
        alGenSources(1, &v.al);
        if (alGetError() != AL_NO_ERROR) {
            v.al = 0;
            if (!outOfVoicesLogged) Log::Write("Audio: the sound device has no more voices; some sounds stay silent");
            outOfVoicesLogged = true;
        }
        voices.push_back(v);
        return voices.back();
    }

    ALuint Buffer(const std::shared_ptr<const AudioClip>& clip) {
        if (!clip || clip->sampleRate <= 0) return 0;
        if (auto it = buffers.find(clip.get()); it != buffers.end()) return it->second.second;
        const std::vector<int16_t>& samples = clip->Samples();
        if (samples.empty()) return 0;
        ALuint buffer = 0;
        alGetError();
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(int16_t)),
                     clip->sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            Log::Write("Audio: could not load the clip \"" + clip->name + "\"");
            buffer = 0;
        }
        int peak = 0;
        for (int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
        peaks[clip.get()] = static_cast<float>(peak) / 32768.0f;
        buffers[clip.get()] = {clip, buffer};
        return buffer;
    }

    /// The loudest the mix can be now, as a fraction of full scale: every audible voice at its
    /// clip's peak, all in phase, in one speaker.
    float Loudest() const {
        float sum = 0;
        for (const Voice& v : voices) {
            const AudioSource& s = *v.source;
            if (!v.al || !v.attached || !s.isPlaying() || !s.isActiveAndEnabled()) continue;
            float gain = SafeVolume(s.volume) * BusVolume(s.bus);
            if (s.spatial && Finite(s.transform().position()))
                gain *= DistanceGain(Distance(s.transform().position(), listenerAt), s.minDistance);
            auto peak = peaks.find(v.attached);
            sum += gain * (peak != peaks.end() ? peak->second : 1.0f);
        }
        return sum;
    }

    /// The limiter: the output gain down at once to keep the loudest mix under the ceiling,
    /// back up slowly when there is room. Before a voice starts, and once a frame.
    void Limit() {
        const float loudest = Loudest();
        const float room = loudest > kCeiling ? kCeiling / loudest : 1.0f;
        outputGain = room < outputGain ? room : std::min(room, outputGain * kRelease);
        alListenerf(AL_GAIN, outputGain);
    }

    ALint State(const Voice& v) const {
        ALint state = AL_INITIAL;
        alGetSourcei(v.al, AL_SOURCE_STATE, &state);
        return state;
    }

    /// Brings the device voice in line with its source. `restart`: a new Play().
    void Sync(Voice& v, bool restart) {
        AudioSource& s = *v.source;
        if (restart) v.run = Run::Pending;
        if (!v.al) {  // nothing to hear: a one-shot ends at once
            if (v.run == Run::Pending && !s.loop) v.run = Run::Done;
            return;
        }
        if (restart) alSourceRewind(v.al);  // back to the start, whatever it was doing
        ALint state = State(v);
        if ((state == AL_INITIAL || state == AL_STOPPED) && v.attached != s.clip.get()) {
            ALuint buffer = Buffer(s.clip);
            alSourcei(v.al, AL_BUFFER, static_cast<ALint>(buffer));
            v.attached = buffer ? s.clip.get() : nullptr;
        }

        const bool audible = s.isActiveAndEnabled();
        alSourcef(v.al, AL_PITCH, SafePitch(s.pitch));
        alSourcef(v.al, AL_GAIN, SafeVolume(s.volume) * BusVolume(s.bus));
        alSourcei(v.al, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
        ALfloat position[3] = {0, 0, 0};
        // Only an active source has an object to ask where it is.
        const bool spatial = s.spatial && audible && Finite(s.transform().position());
        if (spatial) ToAl(s.transform().position(), position);
        alSourcei(v.al, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
        alSourcefv(v.al, AL_POSITION, position);
        alSourcef(v.al, AL_ROLLOFF_FACTOR, spatial ? 1.0f : 0.0f);
        alSourcef(v.al, AL_REFERENCE_DISTANCE, SafeMinDistance(s.minDistance));
        alSourcef(v.al, AL_MAX_DISTANCE, 1e30f);

        if (!s.isPlaying() && !s.isPaused()) {  // stopped
            if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(v.al);
            v.run = Run::Idle;
            return;
        }
        if (s.isPaused()) {
            if (state == AL_PLAYING) alSourcePause(v.al);
            return;
        }
        const bool canPlay = audible && v.attached;
        switch (v.run) {
            case Run::Idle:  // playing on its source but never given to us: start it now
            case Run::Pending:
                if (canPlay) {
                    v.run = Run::Started;
                    Limit();  // with this voice counted, before the device hears it
                    alSourcePlay(v.al);
                } else if (!s.loop) {
                    v.run = Run::Done;  // a one-shot nobody can hear is dropped, not delayed
                }
                break;
            case Run::Started:
                if (state == AL_STOPPED || state == AL_INITIAL) {
                    if (s.loop && canPlay) {  // turned into a loop after it ended
                        Limit();
                        alSourcePlay(v.al);
                    }
                    else if (!s.loop) v.run = Run::Done;
                } else if (!canPlay) {
                    if (s.loop) {
                        if (state == AL_PLAYING) alSourcePause(v.al);  // held, goes on when enabled
                    } else {
                        alSourceStop(v.al);
                        v.run = Run::Done;
                    }
                } else if (state == AL_PAUSED) {
                    Limit();
                    alSourcePlay(v.al);  // resumes where it was held
                }
                break;
            case Run::Done: break;
        }
    }
};

OpenAlBackend::OpenAlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenAlBackend::~OpenAlBackend() = default;

std::unique_ptr<OpenAlBackend> OpenAlBackend::Open(const std::string& deviceName) {
    auto impl = std::make_unique<Impl>();
    impl->device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    std::string which = deviceName.empty() ? "" : " \"" + deviceName + "\"";
    if (!impl->device) {
        Log::Write("Audio: no sound device" + which + " could be opened; the game runs without sound");
        return nullptr;
    }
    impl->context = alcCreateContext(impl->device, nullptr);
    // On failure the destructor of impl destroys whatever context there is and closes the device.
    if (!impl->context || !impl->Init()) {
        Log::Write("Audio: the sound device" + which + " could not be started; the game runs without sound");
        return nullptr;
    }
    impl->name = DeviceName(impl->device);
    Log::Write("Audio: playing through \"" + impl->name + "\"");
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::OpenLoopback(int sampleRate) {
    auto fail = [](const char* why) {
        Log::Write(std::string("Audio: no loopback mixing (") + why + ")");
        return nullptr;
    };
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return fail("OpenAL lacks ALC_SOFT_loopback");
    // These functions belong to an extension, so they are fetched at run time and each pointer is
    // tested before use.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !render) return fail("entry points missing");

    auto impl = std::make_unique<Impl>();
    impl->device = open(nullptr);
    if (!impl->device) return fail("device");
    if (!supported(impl->device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) return fail("format");
    // Stereo floats at the asked rate, with HRTF and the limiter off so that neither alters the
    // mix. The list ends with 0.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    impl->context = alcCreateContext(impl->device, attributes);
    if (!impl->context || !impl->Init()) return fail("context");
    impl->renderSamples = render;
    impl->name = "loopback";
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
}

void OpenAlBackend::SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) {
    if (!Finite(position) || !Finite(forward) || !Finite(up)) return;
    impl_->MakeCurrent();
    ALfloat p[3], orientation[6];
    ToAl(position, p);
    ToAl(forward, orientation);
    ToAl(up, orientation + 3);
    impl_->listenerAt = position;
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenAlBackend::Update() {
    impl_->MakeCurrent();
    std::vector<AudioSource*> ended;
    for (auto& v : impl_->voices) {
        impl_->Sync(v, false);
        if (v.run == Impl::Run::Done && v.source->isPlaying() && !v.source->loop) ended.push_back(v.source);
    }
    impl_->Limit();
    // Stop() comes back here through Audio(): after the loop, so the list stays still.
    for (AudioSource* s : ended) s->Stop();
}

std::vector<float> OpenAlBackend::Render(int frames) {
    if (!impl_->renderSamples || frames <= 0) return {};
    impl_->MakeCurrent();
    // Two floats per frame: 441 frames at 44100 Hz are 10 ms and 882 values. Each call moves the
    // mix on by that much, as a loopback device advances only when it is rendered.
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    impl_->renderSamples(impl_->device, out.data(), frames);
    return out;
}

int OpenAlBackend::voiceCount() const { return static_cast<int>(impl_->voices.size()); }
float OpenAlBackend::outputGain() const { return impl_->outputGain; }
const std::string& OpenAlBackend::deviceName() const { return impl_->name; }

// The same curve the device follows with a rolloff of 1. With minDistance 5, a source 20 m away
// gets 5 / 20 = 0.25; a distance of 0 returns 1 before the division.
float OpenAlBackend::DistanceGain(float distance, float minDistance) {
    float reference = SafeMinDistance(minDistance);
    return distance <= reference ? 1.0f : reference / distance;
}

void OpenAlBackend::Play(AudioSource& source) {
    impl_->MakeCurrent();
    impl_->Sync(impl_->Ensure(source), true);
}

// These three need no work of their own: AudioSource has changed its flags before the call, and
// Sync reads the wanted state from them.
void OpenAlBackend::Pause(AudioSource& source) { Update(source); }
void OpenAlBackend::Resume(AudioSource& source) { Update(source); }
void OpenAlBackend::Stop(AudioSource& source) { Update(source); }

void OpenAlBackend::Update(AudioSource& source) {
    impl_->MakeCurrent();
    // A source that never played has no voice, and gets none for a volume or pitch change.
    if (auto* v = impl_->Find(source)) impl_->Sync(*v, false);
}

// Only the source's address is used, as its destructor is running. The clip's buffer stays for
// other sources.
void OpenAlBackend::Forget(AudioSource& source) {
    impl_->MakeCurrent();
    auto& voices = impl_->voices;
    auto it = std::find_if(voices.begin(), voices.end(), [&](const Impl::Voice& v) { return v.source == &source; });
    if (it == voices.end()) return;
    if (it->al) {
        alSourceStop(it->al);
        alDeleteSources(1, &it->al);
    }
    voices.erase(it);
}

}  // namespace torvex
