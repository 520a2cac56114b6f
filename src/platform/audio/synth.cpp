#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/synth_dsp.h"
#include "platform/engine/random.h"

namespace torvex::synth {
namespace {

using dsp::Biquad;
using dsp::kTwoPi;
using Shape = Biquad::Shape;

size_t SamplesFor(double seconds, int sampleRate) {
    return static_cast<size_t>(std::max(1.0, std::round(seconds * sampleRate)));
}

// Intake and exhaust resonances of a small engine: they give the partials their colour.
double EngineResonance(double hz) {
    auto bump = [hz](double centre, double width) { return std::exp(-std::pow((hz - centre) / width, 2)); };
    return 1.0 + 0.9 * bump(1150, 380) + 0.6 * bump(2900, 650);
}

// One voiced stretch of the radio call: a glottal-like harmonic source through three
// gliding formants.
struct Vowel {
    double start, length;    // (s)
    double hzFrom, hzTo;     // (Hz) pitch contour
    double f1From, f2From;   // (Hz) formants at the onset (lips closing from the "b")
    double f1, f2, f3;       // (Hz) the vowel
    double f2End;            // (Hz) F2 at the end (the tongue rising into the "k")
};

void AddVowel(std::vector<float>& out, const Vowel& v, int sr) {
    const size_t begin = SamplesFor(v.start, sr), n = SamplesFor(v.length, sr);
    Biquad f1, f2, f3;
    double phase = 0;  // (cycles) of the fundamental
    std::vector<double> glottal(64);  // falling 6 dB per octave
    for (size_t h = 0; h < glottal.size(); ++h) glottal[h] = 1.0 / static_cast<double>(h + 1);
    for (size_t i = 0; i < n && begin + i < out.size(); ++i) {
        double u = static_cast<double>(i) / n;
        double t = static_cast<double>(i) / sr;
        if (i % 32 == 0) {  // formant glide, a few times per millisecond
            double onset = std::min(1.0, t / 0.045), coda = std::clamp((u - 0.8) / 0.2, 0.0, 1.0);
            f1.Set(Shape::BandPass, v.f1From + (v.f1 - v.f1From) * onset, 7, sr);
            f2.Set(Shape::BandPass, v.f2From + (v.f2 - v.f2From) * onset + (v.f2End - v.f2) * coda, 9, sr);
            f3.Set(Shape::BandPass, v.f3, 12, sr);
        }
        double hz = v.hzFrom + (v.hzTo - v.hzFrom) * u;
        phase += hz / sr;
        int count = std::min(static_cast<int>(glottal.size()), static_cast<int>(3800 / hz));
        double source = dsp::HarmonicSum(kTwoPi * phase, glottal.data(), count);
        double env = std::min({1.0, t / 0.015, (v.length - t) / 0.025});
        float s = static_cast<float>(source * env);
        out[begin + i] += f1(s) * 1.0f + f2(s) * 0.7f + f3(s) * 0.3f;
    }
}

// A stretch of filtered noise with a linear rise and an exponential fall.
void AddNoise(std::vector<float>& out, Random& rng, double start, double length, double hz, double q,
              float gain, double rise, double decay, int sr) {
    const size_t begin = SamplesFor(start, sr), n = SamplesFor(length, sr);
    Biquad band = Biquad::Make(Shape::BandPass, hz, q, sr);
    for (size_t i = 0; i < n && begin + i < out.size(); ++i) {
        double t = static_cast<double>(i) / sr;
        double env = std::min(1.0, t / rise) * std::exp(-t / decay) * std::min(1.0, (length - t) / 0.004);
        out[begin + i] += gain * static_cast<float>(env) * band(rng.Range(-1.0f, 1.0f));
    }
}

// Decaying sine: a metal ring or a thud. `glide` bends the pitch down by that ratio.
void AddRing(std::vector<float>& out, size_t at, double hz, double decay, float gain, int sr, double glide = 1.0) {
    const size_t n = SamplesFor(decay * 6, sr);
    double phase = 0;
    for (size_t i = 0; i < n && at + i < out.size(); ++i) {
        double t = static_cast<double>(i) / sr;
        phase += hz * (glide + (1 - glide) * std::exp(-t / decay)) / sr;
        out[at + i] += gain * static_cast<float>(std::exp(-t / decay) * std::sin(kTwoPi * phase));
    }
}

}  // namespace

AudioClip Engine(const EngineSettings& s) {
    const int sr = s.sampleRate;
    const size_t n = SamplesFor(s.seconds, sr);
    const double loop = static_cast<double>(n) / sr;  // (s) the loop as it really is
    // The crank turns at half the firing rate (four-stroke): whole crank cycles per loop keep
    // every partial, firing harmonics included, periodic over the clip.
    const double crankHz = std::max(1.0, std::round(s.firingHz / 2 * loop)) / loop;
    const double firingHz = 2 * crankHz;
    Random rng(s.seed);

    // Partial k is crank harmonic k with its own phase: a sin(kθ + φ) = A sin kθ + B cos kθ,
    // and the sines and cosines of kθ come from the Chebyshev recurrence, two calls a sample.
    struct Partial { double sinPart, cosPart; };
    std::vector<Partial> partials;
    for (int k = 1; k * crankHz < std::min(9000.0, 0.4 * sr); ++k) {
        double hz = k * crankHz;
        // Firing harmonics carry the tone, the half orders between them the lumpiness.
        double a = (k % 2 == 0) ? 1.0 / (k / 2) : 0.28 / k;
        const double amplitude = a * EngineResonance(hz), phase = kTwoPi * rng.Range(0.0f, 1.0f);
        partials.push_back({amplitude * std::cos(phase), amplitude * std::sin(phase)});
    }

    std::vector<float> tone(n), rasp(n);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / sr;
        const double theta = kTwoPi * crankHz * t, c2 = 2 * std::cos(theta);
        double sum = 0, sinPrev = 0, sinK = std::sin(theta), cosPrev = 1, cosK = c2 / 2;
        for (const auto& p : partials) {
            sum += p.sinPart * sinK + p.cosPart * cosK;
            const double sinNext = c2 * sinK - sinPrev, cosNext = c2 * cosK - cosPrev;
            sinPrev = sinK;
            sinK = sinNext;
            cosPrev = cosK;
            cosK = cosNext;
        }
        // Slow unevenness, whole cycles per loop.
        double wobble = 1 + 0.05 * std::sin(kTwoPi * 3 * t / loop) + 0.03 * std::sin(kTwoPi * (7 * t / loop + 0.3));
        tone[i] = static_cast<float>(sum * wobble);
        rasp[i] = rng.Range(-1.0f, 1.0f);
    }
    // Combustion noise: band-passed, in pulses at the firing rate.
    Biquad band = Biquad::Make(Shape::BandPass, 2600, 0.8, sr);
    dsp::FilterCircular(rasp, band);
    dsp::Normalise(tone, 1.0f);
    dsp::Normalise(rasp, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / sr;
        double pulse = std::pow(0.5 + 0.5 * std::cos(kTwoPi * firingHz * t), 3);
        tone[i] += 0.22f * static_cast<float>(pulse) * rasp[i];
    }
    dsp::Normalise(tone, 1.0f);
    dsp::Saturate(tone, 1.6f);
    return dsp::ToClip("engine", std::move(tone), 0.7f, sr);
}

AudioClip PitVoice(const PitVoiceSettings& s) {
    const int sr = s.sampleRate;
    const double hz = s.voiceHz;
    std::vector<float> out(SamplesFor(1.3, sr));
    Random rng(s.seed);

    // "Box, box": b - o - k - s, twice, the second a little lower and longer.
    struct Syllable { double at, vowel, pitch; };
    for (const Syllable& y : {Syllable{0.09, 0.20, 1.0}, Syllable{0.60, 0.24, 0.9}}) {
        AddNoise(out, rng, y.at, 0.012, 500, 0.8, 0.25f, 0.001, 0.004, sr);  // lips opening
        const double from = hz * 1.08 * y.pitch, to = hz * 0.92 * y.pitch;  // a falling call
        AddVowel(out, {y.at + 0.006, y.vowel, from, to, 320, 750, 640, 1000, 2550, 1500}, sr);
        double k = y.at + 0.006 + y.vowel + 0.05;                            // closure, then release
        AddNoise(out, rng, k, 0.02, 1900, 2.0, 0.5f, 0.001, 0.006, sr);
        AddNoise(out, rng, k + 0.02, 0.11, 3200, 1.5, 0.35f, 0.02, 0.05, sr);  // the "s"
    }
    AddNoise(out, rng, 0.01, 0.05, 1500, 0.7, 0.3f, 0.002, 0.015, sr);  // key-up
    AddNoise(out, rng, 1.08, 0.14, 1800, 0.6, 0.25f, 0.004, 0.05, sr);  // squelch tail

    // The radio: telephone band, driven, with hiss while the channel is open.
    std::vector<Biquad> band = {
        Biquad::Make(Shape::HighPass, 300, 0.707, sr), Biquad::Make(Shape::HighPass, 300, 0.707, sr),
        Biquad::Make(Shape::LowPass, 3400, 0.707, sr), Biquad::Make(Shape::LowPass, 3400, 0.707, sr)};
    dsp::Normalise(out, 1.0f);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / sr;
        float hiss = (t < 1.2 ? 0.02f : 0.0f) * rng.Range(-1.0f, 1.0f);
        float v = out[i] + hiss;
        for (auto& f : band) v = f(v);
        out[i] = v;
    }
    dsp::Normalise(out, 1.0f);
    dsp::Saturate(out, 2.2f);
    dsp::FadeEnds(out, sr / 200);
    return dsp::ToClip("pit voice", std::move(out), 0.7f, sr);
}

AudioClip PitBox(const PitBoxSettings& s) {
    const int sr = s.sampleRate;
    const int wheels = std::clamp(s.wheels, 1, 8);
    constexpr double kGap = 0.40, kBurst = 0.26, kFirst = 0.05;  // (s)
    const double drop = kFirst + wheels * kGap + 0.05;
    std::vector<float> out(SamplesFor(drop + 0.35, sr));
    Random rng(s.seed);

    for (int w = 0; w < wheels; ++w) {
        const double start = kFirst + w * kGap;
        // Each gun rings a little differently.
        const double tune = rng.Range(0.94f, 1.06f);
        // The hammer rattles faster as the gun spins up.
        for (double t = 0; t < kBurst;) {
            size_t at = SamplesFor(start + t, sr);
            float hit = rng.Range(0.7f, 1.0f);
            AddRing(out, at, 2300 * tune, 0.006, 0.9f * hit, sr);
            AddRing(out, at, 3900 * tune, 0.004, 0.6f * hit, sr);
            AddRing(out, at, 6100 * tune, 0.003, 0.4f * hit, sr);
            AddNoise(out, rng, start + t, 0.004, 5000, 0.7, 0.8f * hit, 0.0002, 0.001, sr);
            t += 1.0 / ((20 + 14 * t / kBurst) * rng.Range(0.92f, 1.08f));
        }
        AddNoise(out, rng, start, kBurst + 0.06, 7000, 0.5, 0.35f, 0.01, 0.12, sr);  // air
    }
    // Off the jack: a thud, a clank, the springs settling.
    size_t at = SamplesFor(drop, sr);
    AddRing(out, at, 75, 0.08, 1.4f, sr, 0.65);
    AddRing(out, at, 910, 0.04, 0.35f, sr);
    AddNoise(out, rng, drop, 0.06, 700, 0.8, 0.6f, 0.0005, 0.02, sr);

    dsp::Normalise(out, 1.0f);
    dsp::Saturate(out, 1.3f);
    dsp::FadeEnds(out, sr / 200);
    return dsp::ToClip("pit box", std::move(out), 0.8f, sr);
}

std::shared_ptr<const AudioClip> EngineClip() {
    static const auto clip = AudioClip::Deferred("engine", kSampleRate, [] { return Engine(); });
    return clip;
}
std::shared_ptr<const AudioClip> PitVoiceClip() {
    static const auto clip = AudioClip::Deferred("pit voice", kSampleRate, [] { return PitVoice(); });
    return clip;
}
std::shared_ptr<const AudioClip> PitBoxClip() {
    static const auto clip = AudioClip::Deferred("pit box", kSampleRate, [] { return PitBox(); });
    return clip;
}
std::shared_ptr<const AudioClip> MenuMusicClip() {
    static const auto clip = AudioClip::Deferred("menu music", kSampleRate, [] { return MenuMusic(); });
    return clip;
}

}  // namespace torvex::synth
