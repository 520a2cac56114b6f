#pragma once
// Building blocks of the synthesised clips (synth.cpp, synth_music.cpp). Not part of the
// audio API: float buffers at the clip's sample rate, full scale ±1.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"

namespace torvex::synth::dsp {

inline constexpr double kTwoPi = 6.283185307179586;

/// A second-order filter (the audio-EQ cookbook's shapes), transposed direct form II.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;

    enum class Shape { LowPass, HighPass, BandPass };

    static Biquad Make(Shape shape, double hz, double q, int sampleRate) {
        Biquad f;
        f.Set(shape, hz, q, sampleRate);
        return f;
    }

    /// New coefficients, keeping the state: a filter can glide without a click.
    void Set(Shape shape, double hz, double q, int sampleRate) {
        double w = kTwoPi * std::clamp(hz, 1.0, 0.45 * sampleRate) / sampleRate;
        double alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
        double nb0 = 0, nb1 = 0, nb2 = 0;
        switch (shape) {
            case Shape::LowPass: nb0 = nb2 = (1 - c) / 2; nb1 = 1 - c; break;
            case Shape::HighPass: nb0 = nb2 = (1 + c) / 2; nb1 = -(1 + c); break;
            case Shape::BandPass: nb0 = alpha; nb1 = 0; nb2 = -alpha; break;  // 0 dB at the peak
        }
        b0 = static_cast<float>(nb0 / a0);
        b1 = static_cast<float>(nb1 / a0);
        b2 = static_cast<float>(nb2 / a0);
        a1 = static_cast<float>(-2 * c / a0);
        a2 = static_cast<float>((1 - alpha) / a0);
    }

    float operator()(float x) {
        float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

/// Sum of amplitudes[h] * sin((h + 1) * phase), given the sine and cosine of the phase: the
/// Chebyshev recurrence instead of a sine per harmonic.
inline double HarmonicSum(double sinPhase, double cosPhase, const double* amplitudes, int count) {
    double c2 = 2 * cosPhase, prev = 0, cur = sinPhase, sum = 0;
    for (int h = 0; h < count; ++h) {
        sum += amplitudes[h] * cur;
        double next = c2 * cur - prev;
        prev = cur;
        cur = next;
    }
    return sum;
}

inline double HarmonicSum(double phase, const double* amplitudes, int count) {
    return HarmonicSum(std::sin(phase), std::cos(phase), amplitudes, count);
}

inline double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

/// Filters `x` as if it repeated forever: two passes, keeping the second, so the filter's
/// state at the end runs on into the start and the loop has no seam.
template <class Filter>
void FilterCircular(std::vector<float>& x, Filter& filter) {
    for (float v : x) filter(v);
    for (float& v : x) v = filter(v);
}

/// Raised-cosine fade-in and fade-out of `samples` each: a one-shot starts and ends silent.
inline void FadeEnds(std::vector<float>& x, int samples) {
    int n = std::min<int>(samples, static_cast<int>(x.size()) / 2);
    for (int i = 0; i < n; ++i) {
        float g = static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * 0.5 * i / n));
        x[i] *= g;
        x[x.size() - 1 - i] *= g;
    }
}

/// Scales the loudest sample to `peak` first: saturation then acts the same at any level.
inline void Normalise(std::vector<float>& x, float peak) {
    float m = 0;
    for (float v : x) m = std::max(m, std::abs(v));
    if (m > 0)
        for (float& v : x) v *= peak / m;
}

/// Soft saturation with a gain of `drive` at small levels, never past ±1.
inline void Saturate(std::vector<float>& x, float drive) {
    float norm = std::tanh(drive);
    for (float& v : x) v = std::tanh(drive * v) / norm;
}

/// 16-bit clip with its loudest sample at `peak` of full scale.
inline AudioClip ToClip(std::string name, std::vector<float> x, float peak, int sampleRate) {
    Normalise(x, peak);
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = sampleRate;
    clip.samples.reserve(x.size());
    for (float v : x) clip.samples.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    return clip;
}

/// Adds `source` to `mix` from `at`, wrapping past the end (loops: what rings past the end
/// is heard at the start).
inline void AddWrapped(std::vector<float>& mix, const std::vector<float>& source, long at, float gain = 1.0f) {
    const long n = static_cast<long>(mix.size());
    if (n == 0) return;
    long i = ((at % n) + n) % n;
    for (float v : source) {
        mix[static_cast<size_t>(i)] += gain * v;
        if (++i == n) i = 0;
    }
}

}  // namespace torvex::synth::dsp
