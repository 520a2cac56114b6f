// AudioSource's own state and what it tells the backend; the machine without a sound device.

#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/openal_backend.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"

namespace torvex {
namespace {

// Writes down every call, as "Play", "Pause" ...
class RecordingBackend : public AudioBackend {
public:
    // Appends to the test's own list, because the backend itself is handed over to
    // SetAudioBackend().
    explicit RecordingBackend(std::vector<std::string>& calls) : calls_(&calls) {}
    void Play(AudioSource&) override { calls_->push_back("Play"); }
    void Pause(AudioSource&) override { calls_->push_back("Pause"); }
    void Resume(AudioSource&) override { calls_->push_back("Resume"); }
    void Stop(AudioSource&) override { calls_->push_back("Stop"); }
    void Update(AudioSource&) override { calls_->push_back("Update"); }
    void Forget(AudioSource&) override { calls_->push_back("Forget"); }

private:
    // Not owned: the list must outlive the backend.
    std::vector<std::string>* calls_;
};

// Installs the recording backend before a test makes its sources, so calls holds what the sources
// tell it. TearDown() runs before the members are destroyed and takes the recorder out first, so
// sources that go down with rt no longer reach it.
class AudioSourceTest : public ::testing::Test {
protected:
    std::vector<std::string> calls;
    Runtime rt;

    void SetUp() override { SetAudioBackend(std::make_unique<RecordingBackend>(calls)); }
    void TearDown() override { SetAudioBackend(nullptr); }

    // The object is made outside a scene build, so Awake has already run when setup is called.
    // Fields that Awake reads, such as playOnAwake, would be set too late here.
    AudioSource& Make(const std::function<void(AudioSource&)>& setup = {}) {
        auto& g = rt.scenes().active().CreateObject("speaker");
        auto& s = g.AddComponent<AudioSource>();
        if (setup) setup(s);
        return s;
    }
};

// The steps run in order on one source, and each starts from the state the one before left. Steps
// marked "nothing" must leave the state alone and also make no call to the backend.
TEST_F(AudioSourceTest, TransportStatesAndTheCallsTheyMake) {
    using Op = void (AudioSource::*)();
    struct Step {
        const char* what;
        Op op;
        bool playing, paused;
        std::vector<std::string> calls;  // made by this step
    };
    const Step steps[] = {
        {"pause while stopped: nothing", &AudioSource::Pause, false, false, {}},
        {"resume while not paused: nothing", &AudioSource::UnPause, false, false, {}},
        {"play", &AudioSource::Play, true, false, {"Play"}},
        {"pause", &AudioSource::Pause, false, true, {"Pause"}},
        {"pause again: nothing", &AudioSource::Pause, false, true, {}},
        {"resume", &AudioSource::UnPause, true, false, {"Resume"}},
        {"play while playing restarts", &AudioSource::Play, true, false, {"Play"}},
        {"pause, then play: not paused any more", &AudioSource::Pause, false, true, {"Pause"}},
        {"", &AudioSource::Play, true, false, {"Play"}},
        {"stop", &AudioSource::Stop, false, false, {"Stop"}},
        {"resume after stop: nothing", &AudioSource::UnPause, false, false, {}},
    };
    AudioSource& s = Make();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Also drops anything that making the source may have recorded before the first step.
        calls.clear();
        (s.*step.op)();
        // A paused source does not count as playing: the two flags are never both true in the
        // table.
        EXPECT_EQ(s.isPlaying(), step.playing);
        EXPECT_EQ(s.isPaused(), step.paused);
        EXPECT_EQ(calls, step.calls);
    }
    // Three steps call Play(), the restart among them. Resuming is not counted as a play.
    EXPECT_EQ(s.playCount(), 3);
}

TEST_F(AudioSourceTest, PlayOnAwakeOnlyWhenEnabled) {
    struct Row { bool playOnAwake, enabled, playing; };
    const Row rows[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "playOnAwake " << r.playOnAwake << " enabled " << r.enabled);
        // Awake comes at once outside a scene build, so the fields go in through a builder.
        rt.scenes().Register("s", [&](Scene& scene) {
            auto& s = scene.CreateObject("engine").AddComponent<AudioSource>();
            s.playOnAwake = r.playOnAwake;
            s.enabled = r.enabled;
        });
        // The builder holds r by reference, so the load has to happen within the same pass of the
        // loop.
        rt.scenes().LoadSceneNow("s");
        auto* s = rt.scenes().Find("engine")->GetComponent<AudioSource>();
        EXPECT_EQ(s->isPlaying(), r.playing);
    }
}

TEST_F(AudioSourceTest, PitchAndVolumeReachTheBackendAndVolumeStaysInRange) {
    AudioSource& s = Make();
    calls.clear();
    s.SetPitch(1.7f);
    EXPECT_FLOAT_EQ(s.pitch, 1.7f);
    // Volume is held between 0 and 1: 2.0 becomes 1.0 and -1.0 becomes 0.0. Pitch has no such
    // limit at 1, as the 1.7 above shows.
    for (auto [in, out] : {std::pair{0.4f, 0.4f}, {2.0f, 1.0f}, {-1.0f, 0.0f}}) {
        s.SetVolume(in);
        EXPECT_FLOAT_EQ(s.volume, out);
    }
    // One call for the pitch and three for the volumes; a value that had to be limited is passed
    // on as well.
    EXPECT_EQ(calls, (std::vector<std::string>{"Update", "Update", "Update", "Update"}));
}

TEST_F(AudioSourceTest, TheBackendForgetsADestroyedSource) {
    AudioSource& s = Make();
    s.Play();
    calls.clear();
    // The source is still playing when destroyed, yet the backend hears Forget and no Stop. A
    // backend therefore has to end the sound on Forget alone.
    rt.scenes().active().Destroy(s.gameObject());
    rt.RunFrames(1);
    EXPECT_EQ(calls, std::vector<std::string>{"Forget"});
}

// The machine has no sound card (or the named one is missing): one line in the log, and the
// game goes on with the silent backend, whose sources keep their state.
TEST(AudioWithoutDevice, OpenFailsWithOneLogLineAndTheGameStaysSilent) {
    Runtime rt;
    LogCapture log;
    // A device that cannot be opened gives a null pointer, which the caller must check before
    // installing it.
    auto backend = OpenAlBackend::Open("Torvex test: no such device");
    EXPECT_EQ(backend, nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.Contains("without sound"));

    auto& s = rt.scenes().active().CreateObject("engine").AddComponent<AudioSource>();
    // Looped, so that reaching the end of a sound cannot be what decides isPlaying() below.
    s.loop = true;
    s.Play();
    // A change of pitch does not restart the sound, so playCount() stays at 1.
    s.SetPitch(0.6f);
    rt.RunFrames(3);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.playCount(), 1);
    // Still the one line from the failed open: playing without a device adds nothing to the log.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(AudioWithoutDevice, TheDefaultDeviceOpensOrFailsWithOneLine) {
    // On a machine with sound this opens; in CI it does not. Either way: one line.
    LogCapture log;
    auto backend = OpenAlBackend::Open();
    // Success writes a line too, so the count is the same whether or not the machine has a device.
    EXPECT_EQ(log.lines().size(), 1u);
    if (backend) {
        EXPECT_FALSE(backend->deviceName().empty());
    }
}

}  // namespace
}  // namespace torvex
