#include "platform/physics/physics_input.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/log.h"

namespace torvex::physics_input {

float Clamped(float v, const InputRange& range) { return std::clamp(v, range.lowest, range.highest); }

Vector3 Clamped(const Vector3& v, const InputRange& range) {
    return {Clamped(v.x, range), Clamped(v.y, range), Clamped(v.z, range)};
}

std::string Describe(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::string Describe(const Vector3& v) { return "(" + Describe(v.x) + ", " + Describe(v.y) + ", " + Describe(v.z) + ")"; }

std::string Describe(const Quaternion& q) {
    return "(" + Describe(q.x) + ", " + Describe(q.y) + ", " + Describe(q.z) + ", " + Describe(q.w) + ")";
}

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
