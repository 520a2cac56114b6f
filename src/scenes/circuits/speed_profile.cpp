/*
 * Turns the bends of a closed lap into speed limits, and per-node speeds into a lap time.
 * SpeedProfile samples the limit at even steps, NodeSpeeds reduces the samples to one whole number
 * per node through ProfileMin, and LapTime simulates a car held to such numbers. Nothing is stored
 * between calls, so step and lap length must match those the profile was built with.
 */
#include "scenes/circuits/speed_profile.h"

#include <algorithm>
#include <cmath>

namespace torvex::circuits {

std::vector<double> SpeedProfile(const Centreline& line, const SpeedModel& model, double step) {
    const size_t n = static_cast<size_t>(std::ceil(line.length() / step));
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) {
        double k = std::abs(line.Curvature(static_cast<double>(i) * step));
        // Near-zero curvature takes the top speed directly, which avoids dividing by zero. With
        // the default model a 50 m radius (k = 0.02) gives sqrt(7.5 / 0.02), about 19.4 m/s.
        v[i] = k > 1e-9 ? std::min(model.top, std::sqrt(model.lateral / k)) : model.top;
    }
    // Backwards, twice round: a bend just after the start reaches back over the end.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t j = n; j-- > 0;) {
            double next = v[(j + 1) % n];
            // With 19.4 m/s at the next sample, 6.5 m/s² over a 1 m step allows about 19.7 here.
            v[j] = std::min(v[j], std::sqrt(next * next + 2 * model.braking * step));
        }
    return v;
}

double ProfileMin(const std::vector<double>& profile, double step, double lapLength, double from, double to) {
    const long n = static_cast<long>(profile.size());
    double span = std::fmod(to - from, lapLength);
    // Equal ends mean a whole lap, not an empty stretch; 95 to 5 on a 100 m lap gives -90, then
    // 10.
    if (span <= 0) span += lapLength;
    long first = static_cast<long>(std::floor(from / step)) + 1;
    long last = static_cast<long>(std::floor((from + span) / step));
    double lowest = 1e300;
    for (long i = first; i <= last; ++i) lowest = std::min(lowest, profile[static_cast<size_t>(((i % n) + n) % n)]);
    // A stretch between two samples, such as 10.2 to 10.7 at step 1, takes the one before its end,
    // here sample 10.
    if (lowest == 1e300) lowest = profile[static_cast<size_t>(((last % n) + n) % n)];
    return lowest;
}

std::vector<int> NodeSpeeds(const std::vector<double>& profile, double step, double lapLength,
                            const std::vector<double>& nodeS) {
    std::vector<int> out;
    const size_t n = nodeS.size();
    for (size_t k = 0; k < n; ++k) {
        double from = nodeS[(k + n - 1) % n];
        double v = ProfileMin(profile, step, lapLength, n > 1 ? from : nodeS[k] - lapLength, nodeS[k]);
        out.push_back(std::max(1, static_cast<int>(std::floor(v))));
    }
    return out;
}

double LapTime(double lapLength, const std::vector<double>& nodeS, std::span<const int> speeds, const PaceModel& pace) {
    const size_t n = nodeS.size();
    if (n == 0 || speeds.size() < n) return 0;
    constexpr double kStep = 0.5;  // (m)
    // The target at lap position s: node k's, on the stretch after node k-1.
    std::vector<double> target(static_cast<size_t>(std::ceil(lapLength / kStep)));
    for (size_t k = 0; k < n; ++k) {
        double from = nodeS[(k + n - 1) % n], to = nodeS[k];
        double span = std::fmod(to - from, lapLength);
        if (span <= 0) span += lapLength;
        double cap = std::min(pace.top, speeds[k] + pace.allowance);
        for (double x = 0; x < span; x += kStep) {
            // Adding a cell leaves out the start and takes in the end, as ProfileMin does: 10 to
            // 12 fills cells 21 to 24.
            double s = std::fmod(from + x + kStep, lapLength);
            target[std::min(target.size() - 1, static_cast<size_t>(s / kStep))] = cap;
        }
    }
    // Two laps from rest; the second is the flying one.
    double v = 0, t = 0;
    for (int lap = 0; lap < 2; ++lap) {
        t = 0;
        for (double cap : target) {
            // v² changes by 2 · acceleration · distance per cell; the cap keeps either branch from
            // overshooting the target.
            double next = v > cap ? std::max(cap, std::sqrt(std::max(0.0, v * v - 2 * pace.braking * kStep)))
                                  : std::min(cap, std::sqrt(v * v + 2 * pace.accel * kStep));
            // The floor of 0.5 m/s bounds the time of a cell near standstill.
            t += kStep / std::max(0.5, (v + next) / 2);
            v = next;
        }
    }
    return t;
}

double Correlation(std::span<const double> a, std::span<const double> b) {
    const size_t n = std::min(a.size(), b.size());
    if (n < 2) return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

}  // namespace torvex::circuits
