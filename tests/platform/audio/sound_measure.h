#pragma once
// Measuring sound in tests: levels, the strength of one frequency, periodicity.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio/audio_source.h"

namespace torvex::test {

inline std::vector<float> Floats(const AudioClip& clip) {
    std::vector<float> x;
    x.reserve(clip.Samples().size());
    for (int16_t s : clip.Samples()) x.push_back(static_cast<float>(s) / 32768.0f);
    return x;
}

/// One channel of interleaved stereo.
inline std::vector<float> Channel(const std::vector<float>& stereo, int channel) {
    std::vector<float> x;
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2) x.push_back(stereo[i]);
    return x;
}

inline double Rms(const std::vector<float>& x, size_t begin = 0, size_t end = SIZE_MAX) {
    end = std::min(end, x.size());
    if (end <= begin) return 0;
    double sum = 0;
    for (size_t i = begin; i < end; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

inline float Peak(const std::vector<float>& x) {
    float m = 0;
    for (float v : x) m = std::max(m, std::abs(v));
    return m;
}

/// Amplitude of the component at `hz` in x[begin, end) (Goertzel), as a sine's peak.
inline double ToneAmplitude(const std::vector<float>& x, double hz, int sampleRate, size_t begin = 0,
                            size_t end = SIZE_MAX) {
    end = std::min(end, x.size());
    const double w = 2 * 3.141592653589793 * hz / sampleRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = begin; i < end; ++i) {
        double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / static_cast<double>(end - begin);
}

/// Frequency from upward zero crossings over x[begin, end).
inline double CrossingHz(const std::vector<float>& x, int sampleRate, size_t begin = 0, size_t end = SIZE_MAX) {
    end = std::min(end, x.size());
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
        if (x[i - 1] < 0 && x[i] >= 0) ++crossings;
    return crossings * static_cast<double>(sampleRate) / static_cast<double>(end - begin);
}

/// The jump from the last sample back to the first, against the largest step between
/// neighbours within `around` samples of the seam: a loop without a click has a ratio
/// near or below 1.
inline double SeamRatio(const std::vector<float>& x, size_t around = 256) {
    double local = 0;
    for (size_t i = 1; i < around; ++i) {
        local = std::max(local, std::abs(static_cast<double>(x[i]) - x[i - 1]));
        local = std::max(local, std::abs(static_cast<double>(x[x.size() - i]) - x[x.size() - i - 1]));
    }
    return std::abs(static_cast<double>(x.front()) - x.back()) / local;
}

/// Normalised autocorrelation of x[begin, begin + window) at `lag`.
inline double Correlation(const std::vector<float>& x, size_t begin, size_t window, size_t lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = begin; i < begin + window && i + lag < x.size(); ++i) {
        xy += static_cast<double>(x[i]) * x[i + lag];
        xx += static_cast<double>(x[i]) * x[i];
        yy += static_cast<double>(x[i + lag]) * x[i + lag];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

/// A clip for backend tests: `seconds` of a sine at `hz`, amplitude `level` of full scale.
inline AudioClip SineClip(double hz, double seconds, float level = 0.25f, int sampleRate = 44100) {
    AudioClip clip;
    clip.name = "sine";
    clip.sampleRate = sampleRate;
    const auto n = static_cast<size_t>(seconds * sampleRate);
    for (size_t i = 0; i < n; ++i)
        clip.samples.push_back(static_cast<int16_t>(std::lround(
            level * 32767 * std::sin(2 * 3.141592653589793 * hz * static_cast<double>(i) / sampleRate))));
    return clip;
}

}  // namespace torvex::test
