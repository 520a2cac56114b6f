/*
 * Clamps numbers into an InputRange, writes them as text and logs a refused input once per
 * caller-held flag. The vector versions work through the float ones, component by component.
 */
#include "platform/physics/physics_input.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "platform/engine/log.h"

namespace torvex::physics_input {

// NaN would pass through unchanged, since its comparisons are false, so finiteness has to be
// checked before the call.
float Clamped(float v, const InputRange& range) { return std::clamp(v, range.lowest, range.highest); }

Vector3 Clamped(const Vector3& v, const InputRange& range) {
    return {Clamped(v.x, range), Clamped(v.y, range), Clamped(v.z, range)};
}

std::string Describe(float v) {
    char text[32];
    // Six significant digits at most, so even the longest float fits: -3.40282e+38 takes 12
    // characters.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

namespace {

// Appended one by one: GCC 12 takes `"(" + std::string&&` for an overlapping copy under -O2.
std::string Tuple(std::initializer_list<float> parts) {
    std::string text = "(";
    for (const float v : parts) {
        // With only the opening bracket the size is 1, so the first number gets no separator.
        if (text.size() > 1) text += ", ";
        text += Describe(v);
    }
    text += ")";
    return text;
}

}  // namespace

std::string Describe(const Vector3& v) { return Tuple({v.x, v.y, v.z}); }

std::string Describe(const Quaternion& q) { return Tuple({q.x, q.y, q.z, q.w}); }

void LogRefusal(bool& logged, std::string_view what, std::string_view where, const std::string& value,
                std::string_view outcome) {
    if (logged) return;
    logged = true;
    std::string line = "physics: ";
    line += what;
    if (!where.empty()) {
        line += " on '";
        line += where;
        line += "'";
    }
    line += " refused ";
    line += value;
    line += ", ";
    line += outcome;
    Log::Write(line);
}

}  // namespace torvex::physics_input
