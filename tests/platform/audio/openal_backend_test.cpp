// The OpenAL backend, mixing into memory (a loopback device), so what it plays can be measured
// on any machine, with or without a sound card.

#include "platform/audio/openal_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/audio/sound_measure.h"
#include "platform/engine/runtime.h"

namespace torvex {
namespace {

// The loopback device, Mix() and the frequency count share this rate, so seconds, frames and hertz
// agree. The 1 s tone is 441 whole cycles, so its loop joins without a jump.
constexpr int kRate = 44100;
constexpr double kToneHz = 441;  // 100 samples a cycle

class OpenAlLoopbackTest : public ::testing::Test {
protected:
    Runtime rt;
    OpenAlBackend* al = nullptr;
    std::shared_ptr<const AudioClip> tone = std::make_shared<const AudioClip>(test::SineClip(kToneHz, 1.0));

    // GTEST_SKIP() returns from SetUp, so the test body does not run, but TearDown still does; al
    // is null then, and TearDown must not use it.
    void SetUp() override {
        auto backend = OpenAlBackend::OpenLoopback(kRate);
        if (!backend) GTEST_SKIP() << "OpenAL cannot mix into memory here";
        al = backend.get();
        SetAudioBackend(std::move(backend));
    }
    void TearDown() override {
        SetAudioBackend(nullptr);
        // Bus volumes are set through free functions, not held by the fixture, so they are put
        // back for the next test.
        SetBusVolume(AudioBus::Music, 1);
        SetBusVolume(AudioBus::Effects, 1);
    }

    // A null clip means the shared tone. Nothing sounds until the caller calls Play(), and sources
    // stay in the scene, so a test measuring several in turn stops each one first.
    AudioSource& Make(bool loop, std::shared_ptr<const AudioClip> clip = nullptr, Vector3 at = {}) {
        auto& g = rt.scenes().active().CreateObject("speaker");
        g.transform().localPosition = at;
        auto& s = g.AddComponent<AudioSource>();
        s.clip = clip ? std::move(clip) : tone;
        s.loop = loop;
        return s;
    }

    // Turns seconds into whole frames and gets left and right samples interleaved: 0.2 s is 8820
    // frames, 17640 floats. Rendering is what moves playback on, so no test waits for a real
    // clock.
    std::vector<float> Mix(double seconds) { return al->Render(static_cast<int>(seconds * kRate)); }

    // After a frame's Update and a short settle (the device ramps gain changes), the level of
    // the next 0.2 s: left and right power together.
    struct Heard { double level, left, right, hz; };
    Heard Listen() {
        al->Update();
        Mix(0.05);
        auto stereo = Mix(0.2);
        auto left = test::Channel(stereo, 0), right = test::Channel(stereo, 1);
        double l = test::Rms(left), r = test::Rms(right);
        // The frequency is counted on the louder side, where a panned source is strongest. The 0.2
        // s window gives steps of 5 Hz: 88 crossings read as 440 Hz, 89 as 445.
        return {std::sqrt(l * l + r * r), l, r, test::CrossingHz(l >= r ? left : right, kRate)};
    }
};

constexpr double kSilent = 1e-4;

TEST_F(OpenAlLoopbackTest, ALoopPlaysAtItsPitchAndVolume) {
    AudioSource& s = Make(true);
    s.Play();
    const double full = Listen().level;
    ASSERT_GT(full, 0.05);

    struct Row { const char* what; float pitch, volume; double hz, level; };
    const Row rows[] = {
        {"the clip as it is", 1.0f, 1.0f, kToneHz, 1.0},
        {"pitch 2: an octave up", 2.0f, 1.0f, 2 * kToneHz, 1.0},
        {"pitch 0.5: an octave down", 0.5f, 1.0f, kToneHz / 2, 1.0},
        {"the engine at rest (0.1)", 0.1f, 1.0f, kToneHz / 10, 1.0},
        {"half volume", 1.0f, 0.5f, kToneHz, 0.5},
        {"not a number: the clip's own speed", std::numeric_limits<float>::quiet_NaN(), 1.0f, kToneHz, 1.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        s.SetPitch(r.pitch);
        s.SetVolume(r.volume);
        Heard h = Listen();
        // At pitch 0.1 the window holds 8.82 cycles of 44.1 Hz, so the count has to be 9: that
        // reads as 45 Hz, within the 1.3 Hz allowed, while 8 would read as 40 Hz.
        EXPECT_NEAR(h.hz, r.hz, r.hz * 0.03);
        EXPECT_NEAR(h.level / full, r.level, 0.03);
    }
    s.SetVolume(0);
    EXPECT_LT(Listen().level, kSilent);
    // Fields written directly (as scene builders do) are read every frame too.
    s.volume = 1;
    s.pitch = 2;
    Heard h = Listen();
    EXPECT_NEAR(h.level / full, 1.0, 0.03);
    EXPECT_NEAR(h.hz, 2 * kToneHz, kToneHz * 0.06);
}

TEST_F(OpenAlLoopbackTest, SilentWhilePausedOrDisabledAndGoesOnAfter) {
    AudioSource& s = Make(true);
    struct Step { const char* what; std::function<void()> act; bool audible; };
    const Step steps[] = {
        {"played", [&] { s.Play(); }, true},
        {"paused", [&] { s.Pause(); }, false},
        {"resumed", [&] { s.UnPause(); }, true},
        {"disabled", [&] { s.enabled = false; }, false},
        {"still disabled, played again", [&] { s.Play(); }, false},
        {"enabled", [&] { s.enabled = true; }, true},
        {"its object switched off", [&] { s.gameObject().SetActive(false); }, false},
        {"back on", [&] { s.gameObject().SetActive(true); }, true},
        {"stopped", [&] { s.Stop(); }, false},
        {"enabled once more, still stopped", [&] { s.enabled = true; }, false},
    };
    // The steps run on one source and build on each other. A loop played while disabled is silent
    // but sounds once enabled, whereas enabling after Stop() brings nothing back.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(Listen().level > 0.05, step.audible);
        if (!step.audible) {
            EXPECT_LT(Listen().level, kSilent);
        }
    }
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(OpenAlLoopbackTest, OneShotsEndOnTheirSourceAndLoopsGoOn) {
    auto blip = std::make_shared<const AudioClip>(test::SineClip(kToneHz, 0.1));
    AudioSource& once = Make(false, blip);
    AudioSource& loop = Make(true, blip);
    once.Play();
    loop.Play();
    // The blip lasts 0.1 s: after 0.05 s it is still going, and after 0.15 s in all it is over. An
    // Update follows each of these mixes before isPlaying() is read.
    al->Update();
    Mix(0.05);
    al->Update();
    EXPECT_TRUE(once.isPlaying());  // halfway through
    Mix(0.1);
    al->Update();
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(loop.isPlaying());
    EXPECT_EQ(once.playCount(), 1);

    // Played again from the start, and heard.
    once.Play();
    al->Update();
    // The loop carries the same tone, so it is stopped before the mix; its sound alone could
    // otherwise satisfy the level check. Only 0.08 s of the 0.1 s blip is mixed, so it is still
    // playing afterwards.
    loop.Stop();
    auto stereo = Mix(0.08);
    EXPECT_GT(test::Rms(test::Channel(stereo, 0)), 0.02);
    EXPECT_TRUE(once.isPlaying());
}

TEST_F(OpenAlLoopbackTest, AOneShotNobodyCanHearIsDroppedNotDelayed) {
    struct Row { const char* what; std::function<void(AudioSource&)> before; };
    const Row rows[] = {
        {"its source disabled", [](AudioSource& s) { s.enabled = false; }},
        {"its object inactive", [](AudioSource& s) { s.gameObject().SetActive(false); }},
        {"no clip", [](AudioSource& s) { s.clip = nullptr; }},
        {"an empty clip", [](AudioSource& s) { s.clip = std::make_shared<const AudioClip>(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        AudioSource& s = Make(false);
        r.before(s);
        s.Play();
        al->Update();
        EXPECT_FALSE(s.isPlaying());
        // Switched back on later: the moment has passed.
        s.enabled = true;
        s.gameObject().SetActive(true);
        // The tone is 1 s long and Listen() covers 0.25 s, so a start merely delayed until now
        // would be heard. The last two rows keep their missing or empty clip.
        EXPECT_LT(Listen().level, kSilent);
    }
}

TEST_F(OpenAlLoopbackTest, SpatialSourcesFallOffWithDistanceFromTheListener) {
    constexpr float kMin = 4;  // (m)
    auto levelAt = [&](bool spatial, Vector3 at) {
        AudioSource& s = Make(true, nullptr, at);
        s.spatial = spatial;
        s.minDistance = kMin;
        s.Play();
        double level = Listen().level;
        s.Stop();
        return level;
    };
    al->SetListener({0, 0, 0}, Vector3::forward(), Vector3::up());
    const double reference = levelAt(true, {0, 0, kMin});
    ASSERT_GT(reference, 0.02);

    struct Row { const char* what; bool spatial; float distance; double gain; };
    const Row rows[] = {
        {"inside the full-volume radius", true, kMin / 2, 1.0},
        {"twice the radius: half", true, 2 * kMin, 0.5},
        {"four times: a quarter", true, 4 * kMin, 0.25},
        {"ten times", true, 10 * kMin, 0.1},
        {"not spatial: no falloff", false, 10 * kMin, -1},  // against its own level close by
    };
    const double flat = levelAt(false, {0, 0, kMin / 2});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        double level = levelAt(r.spatial, {0, 0, r.distance});
        if (r.spatial) {
            // Outside the radius the gain is radius over distance: 4 / 16 gives 0.25 and 4 / 40
            // gives 0.1; inside it, 4 / 2 is held at 1. The mixed sound is allowed 0.02 of error,
            // the formula alone 1e-6.
            EXPECT_NEAR(level / reference, r.gain, 0.02);
            EXPECT_NEAR(OpenAlBackend::DistanceGain(r.distance, kMin), r.gain, 1e-6);
        } else {
            EXPECT_NEAR(level / flat, 1.0, 0.02);
        }
    }
    // The listener's place counts: moved next to a far source, it hears it in full.
    al->SetListener({100, 0, 0}, Vector3::forward(), Vector3::up());
    // Measured from the origin this source would be about 100 m off, a gain near 0.04; from the
    // listener it is 4 m straight ahead, as the reference was.
    EXPECT_NEAR(levelAt(true, {100, 0, kMin}) / reference, 1.0, 0.02);
}

TEST_F(OpenAlLoopbackTest, ASourceOnTheRightIsInTheRightSpeaker) {
    struct Row { const char* what; Vector3 forward; bool rightLouder; };
    const Row rows[] = {
        {"facing forward (+z), the source at +x is on the right", Vector3::forward(), true},
        {"turned round, it is on the left", -Vector3::forward(), false},
        {"facing +x, a source at +x is ahead: both sides alike", Vector3::right(), false},
    };
    // OpenAL's own axes are right-handed, while here +x is to the right of +z with y up, so sides
    // swapped in the conversion would fail the first two rows.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        al->SetListener({0, 0, 0}, r.forward, Vector3::up());
        AudioSource& s = Make(true, nullptr, {6, 0, 0});
        s.spatial = true;
        s.minDistance = 2;
        s.Play();
        Heard h = Listen();
        if (r.forward == Vector3::right()) {
            EXPECT_NEAR(h.left / h.right, 1.0, 0.05);
        } else {
            double ratio = r.rightLouder ? h.right / h.left : h.left / h.right;
            EXPECT_GT(ratio, 2.0);
        }
        s.Stop();
    }
}

TEST_F(OpenAlLoopbackTest, VoicesFollowTheirSourcesAndClipsCanChange) {
    AudioSource& a = Make(true);
    AudioSource& b = Make(true);
    EXPECT_EQ(al->voiceCount(), 0);  // nothing has played yet
    a.Play();
    b.Play();
    // Counted with no Update in between: Play() itself gives a source its voice.
    EXPECT_EQ(al->voiceCount(), 2);  // one clip, two voices
    rt.scenes().active().Destroy(b.gameObject());
    // A frame runs before the count so that the destruction can take effect; b must not be used
    // from here on.
    rt.RunFrames(1);
    EXPECT_EQ(al->voiceCount(), 1);

    // A new clip takes effect on the next Play().
    a.clip = std::make_shared<const AudioClip>(test::SineClip(2 * kToneHz, 1.0));
    a.Play();
    EXPECT_NEAR(Listen().hz, 2 * kToneHz, kToneHz * 0.06);
}

// Once five engines on a race's grid summed past full scale and clipped hard.
TEST_F(OpenAlLoopbackTest, TheLimiterHoldsVoicesTogetherUnderFullScaleAndLetsGoAfter) {
    // At half of full scale one voice fits, but five peaks lined up would reach 2.5. Since 1 / 2.5
    // is 0.4, the gain is expected to go below 0.4.
    auto loud = std::make_shared<const AudioClip>(test::SineClip(kToneHz, 1.0, 0.5f));
    AudioSource& one = Make(true, loud);
    one.Play();
    const double alone = Listen().level;
    EXPECT_FLOAT_EQ(al->outputGain(), 1) << "one voice: room to spare";
    std::vector<AudioSource*> more;
    for (int i = 0; i < 4; ++i) more.push_back(&Make(true, loud));
    for (AudioSource* s : more) s->Play();  // in the same frame: in phase, the worst case
    // No Update comes between Play() and this mix, so the gain has to be down already when the
    // voices start, not a frame later.
    const std::vector<float> together = Mix(0.5);
    EXPECT_LT(test::Peak(together), 1.0f) << "lowered before the device heard them";
    al->Update();
    EXPECT_LT(test::Peak(Mix(0.5)), 1.0f);
    EXPECT_LT(al->outputGain(), 0.4f);
    for (AudioSource* s : more) s->Stop();
    for (int frame = 0; frame < 60; ++frame) {
        al->Update();
        Mix(1.0 / 60);
    }
    EXPECT_FLOAT_EQ(al->outputGain(), 1) << "a second later, back up";
    EXPECT_NEAR(Listen().level / alone, 1.0, 0.03);
}

TEST_F(OpenAlLoopbackTest, EachSourcePlaysAtItsBussVolume) {
    AudioSource& music = Make(true);
    music.bus = AudioBus::Music;
    music.Play();
    const double full = Listen().level;
    ASSERT_GT(full, 0.05);
    struct Row { const char* what; float music, effects; double level; };
    const Row rows[] = {
        {"music at half", 0.5f, 1, 0.5},
        {"effects off: the music plays on", 1, 0, 1.0},
        {"music off", 0, 1, 0},
        {"beyond either end: held in range", 4, 1, 1.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The source is not played again between rows, so a new volume has to reach a voice
        // already started. A volume of 4 must sound like 1.
        SetBusVolume(AudioBus::Music, r.music);
        SetBusVolume(AudioBus::Effects, r.effects);
        EXPECT_NEAR(Listen().level / full, r.level, 0.03);
    }
    SetBusVolume(AudioBus::Music, 1);
    SetBusVolume(AudioBus::Effects, 0.25f);
    // The bus is changed without another Play(); with Music at 1 and Effects at 0.25, the level
    // shows which volume applies.
    music.bus = AudioBus::Effects;
    EXPECT_NEAR(Listen().level / full, 0.25, 0.03) << "an effect under the effects' volume";
}

}  // namespace
}  // namespace torvex
