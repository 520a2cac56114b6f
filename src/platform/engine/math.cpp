/*
 * Builds quaternions from Euler angles or a facing direction, and turns rotations back into
 * angles. Euler and eulerAngles rely on the same order, roll then pitch then yaw, so a change to
 * one needs the same change in the other. LookRotation goes through a rotation matrix, and Angle
 * measures the turn between two rotations.
 */
#include "platform/engine/math.h"

#include <algorithm>

namespace torvex {

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) *
           AngleAxis(zDeg, Vector3::forward());
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    // With up = y and f = z this gives x; swapping the arguments would flip the right axis.
    Vector3 r = Cross(up, f);
    if (r.sqrMagnitude() < 1e-12f) {
        // Looking straight along `up`: any right vector perpendicular to f will do.
        r = Cross(std::abs(f.y) < 0.9f ? Vector3::up() : Vector3::right(), f);
    }
    r = r.normalized();
    Vector3 u = Cross(f, r);
    // Columns r, u, f of the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch divides by four times one component of q, chosen to be well away from zero.
    // Facing (0, 0, -1) gives a trace of -1, where the first formula would divide by zero; the m11
    // branch gets s = 4 and y = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of yaw(y) * pitch(x) * roll(z).
    Vector3 f = *this * Vector3::forward();
    Vector3 u = *this * Vector3::up();
    Vector3 r = *this * Vector3::right();
    // Rounding can push f.y slightly past 1, where asin would return NaN.
    float pitch = std::asin(std::clamp(-f.y, -1.0f, 1.0f));
    float yaw = std::atan2(f.x, f.z);
    float roll = std::atan2(r.y, u.y);
    auto wrap = [](float deg) {
        // fmod keeps the sign, so -30 needs the added turn to become 330.
        float d = std::fmod(deg, 360.0f);
        return d < 0 ? d + 360.0f : d;
    };
    return {wrap(pitch * kRadToDeg), wrap(yaw * kRadToDeg), wrap(roll * kRadToDeg)};
}

float Angle(const Quaternion& a, const Quaternion& b) {
    // atan2 of the relative rotation's parts: acos near 1 loses most of float's precision.
    Quaternion r = a.inverse() * b;
    float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // q and -q are the same rotation; dropping the sign of w keeps the result within 0 to 180.
    return 2.0f * std::atan2(v, std::abs(r.w)) * kRadToDeg;
}

}  // namespace torvex
