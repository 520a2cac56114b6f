// The menu tune: D major, sixteen bars, rendered as a seamless loop (every note, echo and
// drum tail that rings past the last bar is heard over the first).

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "platform/audio/synth.h"
#include "platform/audio/synth_dsp.h"
#include "platform/engine/random.h"

namespace torvex::synth {
namespace {

using dsp::Biquad;
using dsp::kTwoPi;
using Shape = Biquad::Shape;

struct Chord {
    int bass;                 // (MIDI note)
    std::array<int, 4> pad;   // (MIDI notes) voiced around the middle of the keyboard
};

// D  A  Bm G | D  A  G  A | Bm G  D  A | Bm G  Em A7
constexpr Chord kD{38, {50, 54, 57, 62}}, kA{45, {52, 57, 61, 64}}, kBm{47, {50, 54, 59, 62}},
    kG{43, {50, 55, 59, 62}}, kEm{40, {52, 55, 59, 64}}, kA7{45, {52, 55, 57, 61}};
constexpr std::array<Chord, 16> kBars = {kD, kA, kBm, kG, kD, kA, kG, kA, kBm, kG, kD, kA, kBm, kG, kEm, kA7};

struct Note {
    int bar;
    double beat, beats;  // start within the bar and length, in beats
    int midi;
};

constexpr Note kMelody[] = {
    {0, 0, 1, 78}, {0, 1, .5, 76}, {0, 1.5, .5, 74}, {0, 2, 1.5, 69}, {0, 3.5, .5, 74},
    {1, 0, 1.5, 76}, {1, 1.5, .5, 73}, {1, 2, 1, 69}, {1, 3, 1, 76},
    {2, 0, 1, 78}, {2, 1, 1, 74}, {2, 2, 1.5, 71}, {2, 3.5, .5, 73},
    {3, 0, .5, 74}, {3, .5, .5, 71}, {3, 1, 1, 67}, {3, 2, 1, 71}, {3, 3, 1, 74},
    {4, 0, 1, 81}, {4, 1, .5, 78}, {4, 1.5, .5, 76}, {4, 2, 1, 74}, {4, 3, 1, 78},
    {5, 0, 1.5, 76}, {5, 1.5, .5, 78}, {5, 2, 1, 76}, {5, 3, 1, 73},
    {6, 0, 1, 74}, {6, 1, 1, 71}, {6, 2, 1, 79}, {6, 3, 1, 78},
    {7, 0, 3, 76}, {7, 3, .5, 73}, {7, 3.5, .5, 76},
    {8, 0, 1.5, 78}, {8, 1.5, .5, 76}, {8, 2, 1, 74}, {8, 3, 1, 71},
    {9, 0, 1, 74}, {9, 1, 1, 79}, {9, 2, 2, 78},
    {10, 0, .5, 74}, {10, .5, .5, 76}, {10, 1, 1, 78}, {10, 2, 1, 81}, {10, 3, 1, 78},
    {11, 0, 2, 76}, {11, 2, 1, 73}, {11, 3, 1, 69},
    {12, 0, 1, 71}, {12, 1, 1, 74}, {12, 2, 1, 78}, {12, 3, 1, 83},
    {13, 0, 1.5, 81}, {13, 1.5, .5, 79}, {13, 2, 2, 74},
    {14, 0, 1, 79}, {14, 1, 1, 76}, {14, 2, 1, 71}, {14, 3, 1, 76},
    {15, 0, 2, 73}, {15, 2, 1, 76}, {15, 3, 1, 79},
};

class Tune {
public:
    Tune(const MenuMusicSettings& s, size_t samples) : sr_(s.sampleRate), rng_(s.seed), mix_(samples) {
        beat_ = static_cast<double>(samples) / kMenuMusicBeats;
    }

    long At(double beat) const { return std::lround(beat * beat_); }
    double Seconds(double beats) const { return beats * beat_ / sr_; }

    // Additive tone: `harmonics` amplitudes of the fundamental's multiples, an attack, a
    // held part and a release after `hold` seconds; vibrato after the attack.
    std::vector<float> Tone(double hz, double hold, const std::vector<double>& harmonics, double attack,
                            double release, double decay, double vibrato) const {
        const size_t n = static_cast<size_t>((hold + release) * sr_);
        std::vector<float> v(n);
        int count = 0;  // harmonics below the band's top
        while (count < static_cast<int>(harmonics.size()) && (count + 1) * hz < 0.4 * sr_) ++count;
        // A steady pitch turns a phasor (no trigonometry per sample); vibrato needs the sine.
        const double step = kTwoPi * hz / sr_;
        const double rc = std::cos(step), rs = std::sin(step);
        double c = 1, sn = 0, phase = 0;
        const double fall = decay > 0 ? std::exp(-1.0 / (decay * sr_)) : 1.0;
        double env = 1;
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) / sr_;
            double sum;
            if (vibrato > 0) {
                phase += step * (1 + (t > 0.15 ? vibrato * std::sin(kTwoPi * 5.5 * t) : 0));
                sum = dsp::HarmonicSum(phase, harmonics.data(), count);
            } else {
                sum = dsp::HarmonicSum(sn, c, harmonics.data(), count);
                double nc = c * rc - sn * rs;
                sn = sn * rc + c * rs;
                c = nc;
                if (i % 1024 == 0) {  // keep the phasor on the unit circle
                    double m = std::sqrt(c * c + sn * sn);
                    c /= m;
                    sn /= m;
                }
            }
            double gain = std::min(1.0, t / attack) * env;
            if (t > hold) gain *= std::max(0.0, 1 - (t - hold) / release);
            v[i] = static_cast<float>(sum * gain);
            env *= fall;
        }
        return v;
    }

    std::vector<float> Noise(double length, Shape shape, double hz, double q, double decay) {
        Biquad f = Biquad::Make(shape, hz, q, sr_);
        std::vector<float> v(static_cast<size_t>(length * sr_));
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<float>(std::exp(-static_cast<double>(i) / sr_ / decay)) * f(rng_.Range(-1.0f, 1.0f));
        return v;
    }

    std::vector<float> Kick() const {
        std::vector<float> v(static_cast<size_t>(0.4 * sr_));
        double phase = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            double t = static_cast<double>(i) / sr_;
            phase += (50 + 100 * std::exp(-t / 0.03)) / sr_;
            v[i] = static_cast<float>(std::exp(-t / 0.09) * std::sin(kTwoPi * phase));
        }
        return v;
    }

    void Render() {
        const int bars = static_cast<int>(kBars.size());
        const std::vector<double> pad = {1, 0.35, 0.2, 0.1, 0.06, 0.03};
        const std::vector<double> bass = {1, 0.5, 0.25, 0.12};
        const std::vector<double> lead = {1, 0, 0.33, 0, 0.2, 0, 0.14};  // square-ish
        std::map<std::pair<int, int>, std::vector<float>> padTones;
        for (int b = 0; b < bars; ++b) {
            const Chord& c = kBars[static_cast<size_t>(b)];
            for (int m : c.pad) {
                // Two voices a few cents apart: a slow chorus. Chords share notes: each is made once.
                for (int side : {-1, 1}) {
                    auto& tone = padTones[{m, side}];
                    if (tone.empty()) tone = Tone(dsp::MidiHz(m + 0.06 * side), Seconds(4), pad, 0.08, 0.25, 0, 0);
                    Add(tone, At(b * 4.0), 0.08f);
                }
            }
            for (int e = 0; e < 8; ++e) {  // eighths on the root, an octave up to lead into the next bar
                int note = c.bass + (e == 7 ? 12 : 0);
                Add(Tone(dsp::MidiHz(note), Seconds(0.45), bass, 0.005, 0.04, 0.2, 0), At(b * 4.0 + e * 0.5), 0.32f);
            }
            for (int q = 0; q < 4; ++q) {
                Add(Kick(), At(b * 4.0 + q), 0.55f);
                if (q % 2 == 1) {
                    Add(Noise(0.25, Shape::BandPass, 1800, 0.7, 0.07), At(b * 4.0 + q), 0.5f);
                    Add(Tone(240, 0.0, {1}, 0.001, 0.06, 0.03, 0), At(b * 4.0 + q), 0.2f);
                }
                Add(Noise(0.08, Shape::HighPass, 7000, 0.7, 0.02), At(b * 4.0 + q + 0.5), 0.18f);
            }
        }
        // The lead, with an echo a dotted eighth and a half note behind.
        std::vector<float> voice(mix_.size());
        for (const Note& n : kMelody) {
            auto tone = Tone(dsp::MidiHz(n.midi), Seconds(n.beats) * 0.92, lead, 0.01, 0.06, 0.9, 0.004);
            dsp::AddWrapped(voice, tone, At(n.bar * 4.0 + n.beat), 0.2f);
        }
        Add(voice, 0, 1.0f);
        Add(voice, At(0.75), 0.28f);
        Add(voice, At(2.0), 0.12f);
    }

    std::vector<float> Take() { return std::move(mix_); }

private:
    void Add(const std::vector<float>& v, long at, float gain) { dsp::AddWrapped(mix_, v, at, gain); }

    int sr_;
    Random rng_;
    std::vector<float> mix_;
    double beat_ = 1;  // (samples)
};

}  // namespace

AudioClip MenuMusic(const MenuMusicSettings& s) {
    const double bpm = std::clamp(static_cast<double>(s.bpm), 96.0, 192.0);
    const auto samples = static_cast<size_t>(std::lround(kMenuMusicBeats * 60.0 / bpm * s.sampleRate));
    Tune tune(s, samples);
    tune.Render();
    std::vector<float> mix = tune.Take();
    dsp::Normalise(mix, 1.0f);
    dsp::Saturate(mix, 1.2f);
    return dsp::ToClip("menu music", std::move(mix), 0.7f, s.sampleRate);
}

}  // namespace torvex::synth
