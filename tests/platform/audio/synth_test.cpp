// The synthesised clips: lengths, levels, seamless loops, and the sound each is meant to have.

#include "platform/audio/synth.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/audio/sound_measure.h"

namespace torvex {
namespace {

using test::Floats;

struct ClipCase {
    const char* name;
    std::function<AudioClip(uint64_t seed)> make;
    bool loop;
    double minSeconds, maxSeconds;
};

const std::vector<ClipCase>& Clips() {
    static const std::vector<ClipCase> clips = {
        // The engine: a short loop, pitched by the game.
        {"engine", [](uint64_t seed) { return synth::Engine({.seed = seed}); }, true, 1.0, 4.0},
        // The radio call: a second or so.
        {"pit voice", [](uint64_t seed) { return synth::PitVoice({.seed = seed}); }, false, 0.8, 2.5},
        // Four wheel guns and the jack.
        {"pit box", [](uint64_t seed) { return synth::PitBox({.seed = seed}); }, false, 1.0, 3.0},
        // The menu tune.
        {"menu music", [](uint64_t seed) { return synth::MenuMusic({.seed = seed}); }, true, 20.0, 40.0},
    };
    return clips;
}

TEST(SynthClips, LengthAndLevel) {
    for (const auto& c : Clips()) {
        SCOPED_TRACE(c.name);
        AudioClip clip = c.make(1);
        EXPECT_EQ(clip.sampleRate, synth::kSampleRate);
        EXPECT_GE(clip.length(), c.minSeconds);
        EXPECT_LE(clip.length(), c.maxSeconds);
        auto x = Floats(clip);
        // Loud enough to be heard over the others, never at full scale (no clipping).
        EXPECT_GT(test::Peak(x), 0.5f);
        EXPECT_LT(test::Peak(x), 0.95f);
        EXPECT_GT(test::Rms(x), 0.05);
    }
}

TEST(SynthClips, LoopsHaveNoSeamAndOneShotsStartAndEndSilent) {
    for (const auto& c : Clips()) {
        SCOPED_TRACE(c.name);
        auto x = Floats(c.make(1));
        if (c.loop) {
            // The step from the last sample to the first is like the steps around it.
            EXPECT_LT(test::SeamRatio(x), 1.2);
        } else {
            const size_t edge = synth::kSampleRate / 500;  // 2 ms
            EXPECT_LT(test::Peak({x.begin(), x.begin() + edge}), 0.02f);
            EXPECT_LT(test::Peak({x.end() - edge, x.end()}), 0.02f);
        }
    }
}

TEST(SynthClips, SameSettingsSameSamplesAndTheSeedMatters) {
    for (const auto& c : Clips()) {
        SCOPED_TRACE(c.name);
        AudioClip a = c.make(7), b = c.make(7), other = c.make(8);
        EXPECT_EQ(a.samples, b.samples);
        EXPECT_NE(a.samples, other.samples);  // the noise in it comes from the seed
    }
}

TEST(SynthClips, SharedClipsAreTheDefaultsMadeOnce) {
    EXPECT_EQ(synth::EngineClip(), synth::EngineClip());
    EXPECT_EQ(synth::EngineClip()->Samples(), synth::Engine().samples);
    EXPECT_EQ(synth::PitVoiceClip()->Samples(), synth::PitVoice().samples);
    EXPECT_EQ(synth::PitBoxClip()->Samples(), synth::PitBox().samples);
    EXPECT_EQ(synth::MenuMusicClip()->Samples().size(), synth::MenuMusic().samples.size());
    EXPECT_EQ(synth::EngineClip()->name, synth::Engine().name);
    EXPECT_EQ(synth::PitBoxClip()->sampleRate, synth::PitBox().sampleRate);
}

TEST(SynthClips, ADeferredClipIsMadeOnceWhenFirstRead) {
    int made = 0;
    auto clip = AudioClip::Deferred("beep", 8000, [&made] {
        ++made;
        AudioClip c;
        c.samples.assign(4000, 1);
        return c;
    });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(clip->name, "beep");
    EXPECT_EQ(clip->sampleRate, 8000);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(clip->Samples().size(), 4000u);
    EXPECT_EQ(made, 1);
    AudioClip plain;
    plain.samples = {1, 2, 3};
    EXPECT_EQ(plain.Samples(), plain.samples);
}

// The strongest frequency between 50 Hz and 2 kHz, on a 1 Hz grid.
double StrongestHz(const std::vector<float>& x, int sampleRate) {
    double best = 0, bestHz = 0;
    for (double hz = 50; hz <= 2000; hz += 1) {
        double a = test::ToneAmplitude(x, hz, sampleRate);
        if (a > best) best = a, bestHz = hz;
    }
    return bestHz;
}

TEST(SynthEngine, FiringFrequencyLeadsTheSpectrum) {
    struct Row { float firingHz; double expectHz; };
    const Row rows[] = {
        {400.0f, 400.0},  // the default: a four-cylinder at 12,000 rpm
        {300.0f, 300.0},  // the setting moves the tone
        {401.3f, 401.0},  // rounded so that whole crank turns fill the 2 s loop
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.firingHz);
        auto x = Floats(synth::Engine({.firingHz = r.firingHz}));
        EXPECT_NEAR(StrongestHz(x, synth::kSampleRate), r.expectHz, 0.5);
        // A harmonic series, not a smear: far above the frequencies between the harmonics.
        double firing = test::ToneAmplitude(x, r.expectHz, synth::kSampleRate);
        EXPECT_GT(firing, 10 * test::ToneAmplitude(x, r.expectHz * 1.25, synth::kSampleRate));
        EXPECT_GT(firing, 10 * test::ToneAmplitude(x, r.expectHz * 0.8, synth::kSampleRate));
        // Whole cycles in the loop: nothing leaks into the frequencies one cycle per loop
        // either side, as it would from a partial cut off part-way at the seam.
        const double loop = static_cast<double>(x.size()) / synth::kSampleRate;
        EXPECT_LT(test::ToneAmplitude(x, r.expectHz - 1 / loop, synth::kSampleRate), firing / 100);
        EXPECT_LT(test::ToneAmplitude(x, r.expectHz + 1 / loop, synth::kSampleRate), firing / 100);
        // The half order (the crank) is there, weaker.
        double crank = test::ToneAmplitude(x, r.expectHz / 2, synth::kSampleRate);
        EXPECT_GT(crank, firing / 20);
        EXPECT_LT(crank, firing / 2);
    }
}

TEST(SynthPitVoice, VoicedAndInTheRadioBand) {
    for (float voiceHz : {110.0f, 135.0f, 170.0f}) {
        SCOPED_TRACE(voiceHz);
        const int sr = synth::kSampleRate;
        auto x = Floats(synth::PitVoice({.voiceHz = voiceHz}));
        // Telephone band: little below 250 Hz or above 4 kHz.
        double inside = 0, outside = 0;
        for (double hz = 50; hz < 12000; hz += 25) {
            double a = test::ToneAmplitude(x, hz, sr);
            (hz >= 250 && hz <= 4000 ? inside : outside) += a * a;
        }
        EXPECT_LT(outside / (inside + outside), 0.05);
        // The first vowel is periodic at the speaker's pitch, as a voice is.
        const size_t begin = static_cast<size_t>(0.15 * sr), window = static_cast<size_t>(0.03 * sr);
        size_t bestLag = 0;
        double best = 0;
        for (size_t lag = sr / 300; lag <= sr / 80; ++lag) {
            double r = test::Correlation(x, begin, window, lag);
            if (r > best) best = r, bestLag = lag;
        }
        EXPECT_GT(best, 0.6);
        EXPECT_NEAR(static_cast<double>(sr) / static_cast<double>(bestLag), voiceHz, voiceHz * 0.12);
    }
}

// Bursts: rises of the loudness (50 ms windows, longer than a gun's rattle) through a tenth
// of its highest value.
int Bursts(const std::vector<float>& x, int sampleRate) {
    const size_t window = static_cast<size_t>(sampleRate / 20), hop = static_cast<size_t>(sampleRate / 100);
    std::vector<double> level;
    for (size_t i = 0; i + window <= x.size(); i += hop) level.push_back(test::Rms(x, i, i + window));
    double top = *std::max_element(level.begin(), level.end());
    int rises = level.front() >= top / 10 ? 1 : 0;
    for (size_t i = 1; i < level.size(); ++i)
        if (level[i - 1] < top / 10 && level[i] >= top / 10) ++rises;
    return rises;
}

TEST(SynthPitBox, OneBurstPerWheelThenTheJack) {
    for (int wheels : {4, 2, 1}) {
        SCOPED_TRACE(wheels);
        const int sr = synth::kSampleRate;
        auto x = Floats(synth::PitBox({.wheels = wheels}));
        EXPECT_EQ(Bursts(x, sr), wheels + 1);
        // A gun is air and metal: most of its energy is high.
        double low = 0, high = 0;
        const size_t begin = static_cast<size_t>(0.05 * sr), end = static_cast<size_t>(0.31 * sr);
        for (double hz = 50; hz < 16000; hz += 50) {
            double a = test::ToneAmplitude(x, hz, sr, begin, end);
            (hz < 1500 ? low : high) += a * a;
        }
        EXPECT_GT(high, 4 * low);
    }
}

TEST(SynthMenuMusic, LengthFollowsTheTempo) {
    struct Row { float bpm; double seconds; };
    const Row rows[] = {
        {128, 30.0},  // the default
        {96, 40.0},   // slowest
        {60, 40.0},   // held at the slowest: the loop never passes 40 s
        {192, 20.0},  // fastest
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bpm);
        EXPECT_NEAR(synth::MenuMusic({.bpm = r.bpm}).length(), r.seconds, 1e-3);
    }
}

TEST(SynthMenuMusic, PlaysTheChordsAndTheTune) {
    const int sr = synth::kSampleRate;
    auto x = Floats(*synth::MenuMusicClip());
    const size_t bar = x.size() / 16, quarter = bar / 4;
    // The strongest component within a third of a semitone of the note: the chords are two
    // voices a little apart, which cancel exactly between them.
    auto amp = [&](double midi, size_t from, size_t to) {
        double best = 0;
        for (double m = midi - 0.3; m <= midi + 0.3; m += 0.02)
            best = std::max(best, test::ToneAmplitude(x, 440.0 * std::pow(2.0, (m - 69) / 12), sr, from, to));
        return best;
    };
    struct Row { const char* what; size_t from, to; double present, absent; };
    const Row rows[] = {
        {"bar 1, D major: F#3 not F3", 0, bar, 54, 53},
        {"bar 1, D major: A3 not G#3", 0, bar, 57, 56},
        {"bar 2, A major: C#4 not C4", bar, 2 * bar, 61, 60},
        {"bar 3, B minor: B3 not A#3", 2 * bar, 3 * bar, 59, 58},
        {"the tune opens on F#5, not F5", 0, quarter, 78, 77},
        {"bar 2's tune: E5, not D#5", bar, bar + quarter + quarter / 2, 76, 75},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_GT(amp(r.present, r.from, r.to), 4 * amp(r.absent, r.from, r.to));
    }
}

TEST(SynthMenuMusic, TheLastChordRingsOnOverTheStart) {
    // The loop's last chord (A7) fades out over the first bar's D major; E3 and C#4 are not in
    // D major. Cut off at the end instead of wrapped, they would be missing here.
    const int sr = synth::kSampleRate;
    auto x = Floats(*synth::MenuMusicClip());
    const size_t w = static_cast<size_t>(0.25 * sr);
    for (double midi : {52.0, 61.0}) {
        SCOPED_TRACE(midi);
        double hz = 440.0 * std::pow(2.0, (midi - 69) / 12);
        EXPECT_GT(test::ToneAmplitude(x, hz, sr, 0, w), 4 * test::ToneAmplitude(x, hz, sr, 2 * w, 3 * w));
    }
}

}  // namespace
}  // namespace torvex
