#pragma once
// Vectors and rotations of the game world.
//
// Axes: x to the right (east), y up, z forward (north). A positive rotation about y turns
// forward toward right, so a positive steer angle turns right and clockwise circuits run
// clockwise seen from above. Distances are metres, angles in the public API are degrees.

#include <bit>
#include <cmath>
#include <cstdint>

namespace torvex {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    /// Unit vector along this one; the zero vector stays zero.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-12f ? *this / m : zero();
    }
};

inline constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }
inline constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {}; }

    /// Rotation of `degrees` about `axis` (any length but zero).
    static Quaternion AngleAxis(float degrees, const Vector3& axis) {
        float h = degrees * kDegToRad * 0.5f;
        return HalfAngleAxis(std::sin(h), std::cos(h), axis);
    }
    /// AngleAxis from the sine and cosine of half the angle.
    static Quaternion HalfAngleAxis(float sinHalf, float cosHalf, const Vector3& axis) {
        Vector3 n = axis.normalized();
        return {n.x * sinHalf, n.y * sinHalf, n.z * sinHalf, cosHalf};
    }

    /// Rotation about z, then x, then y, in degrees (yaw about y applied last).
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);

    /// Rotation whose forward (z) points along `forward` and whose up is as close to `up` as
    /// it can be. A zero `forward` gives the identity.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());

    constexpr Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w,
                w * q.w - x * q.x - y * q.y - z * q.z};
    }

    constexpr Vector3 operator*(const Vector3& v) const {
        // v' = v + 2w(q×v) + 2q×(q×v)
        Vector3 q{x, y, z};
        Vector3 t = Cross(q, v) * 2.0f;
        return v + t * w + Cross(q, t);
    }

    constexpr bool operator==(const Quaternion&) const = default;

    constexpr Quaternion inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
    Quaternion normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        return m > 1e-12f ? Quaternion{x / m, y / m, z / m, w / m} : identity();
    }
    /// Euler angles in degrees, the inverse of Euler() (each in [0, 360)).
    Vector3 eulerAngles() const;
};

/// AngleAxis for an angle that seldom changes (a sensor's spread, a wheel's steer): the
/// half-angle's sine and cosine are kept from the last call, so turning by the same angle
/// again costs no trigonometry. The result is AngleAxis's, bit for bit.
class AngleAxisCache {
public:
    Quaternion operator()(float degrees, const Vector3& axis) {
        const auto bits = std::bit_cast<std::uint32_t>(degrees);
        if (!known_ || bits != bits_) {
            const float h = degrees * kDegToRad * 0.5f;
            sin_ = std::sin(h);
            cos_ = std::cos(h);
            bits_ = bits;
            known_ = true;
        }
        return Quaternion::HalfAngleAxis(sin_, cos_, axis);
    }

private:
    bool known_ = false;
    std::uint32_t bits_ = 0;  // of the angle the sine and cosine belong to
    float sin_ = 0, cos_ = 1;
};

/// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);

}  // namespace torvex
