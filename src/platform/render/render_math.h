#pragma once
// Matrices for drawing: model, view and projection in OpenGL's conventions.
//
// The game world is left-handed (x right, y up, z forward); OpenGL's eye space is right-handed
// and looks down -z. ViewMatrix() does the conversion, so a point ahead of the camera has a
// negative eye z and lands in front (clip w > 0), and world right stays screen right.
// Matrices are column-major, as OpenGL takes them.

#include <array>

#include "platform/engine/math.h"

namespace torvex {

class Transform;

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Matrix4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  ///< m[column * 4 + row]

    static Matrix4 Identity() { return {}; }
    float& at(int row, int column) { return m[static_cast<size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<size_t>(column * 4 + row)]; }
    const float* data() const { return m.data(); }

    Matrix4 operator*(const Matrix4& o) const;
    Vector4 operator*(const Vector4& v) const;
    /// The point `p` (w = 1), divided by w only when asked.
    Vector3 MultiplyPoint(const Vector3& p) const;
    /// The direction `d` (w = 0): rotation and scale, no translation.
    Vector3 MultiplyVector(const Vector3& d) const;
    Matrix4 Transposed() const;
    /// General inverse; a singular matrix gives the identity.
    Matrix4 Inverse() const;
};

/// Translation, then rotation, then scale applied to a local point (T · R · S).
Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
/// Local-to-world matrix of `t`, through all its parents and their scales.
Matrix4 WorldMatrix(const Transform& t);

/// World to OpenGL eye space for a camera at `eye` with `rotation` (forward along its z).
Matrix4 ViewMatrix(const Vector3& eye, const Quaternion& rotation);
/// OpenGL perspective: vertical field of view in degrees, depth mapped to [-1, 1].
Matrix4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ);
/// OpenGL orthographic box in eye space.
Matrix4 Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ);

/// Eye-space view of a directional light shining along `direction`, centred on `focus`.
Matrix4 LightViewMatrix(const Vector3& direction, const Vector3& focus);

/// Axis-aligned box in world metres.
struct Bounds {
    Vector3 min{1e30f, 1e30f, 1e30f};
    Vector3 max{-1e30f, -1e30f, -1e30f};
    bool empty() const { return min.x > max.x; }
    void Encapsulate(const Vector3& p);
    void Encapsulate(const Bounds& b);
    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 size() const { return max - min; }
    /// The box of this one's eight corners after `m`.
    Bounds Transformed(const Matrix4& m) const;
};

/// The six planes of a view-projection; a box is tested against them conservatively.
class Frustum {
public:
    explicit Frustum(const Matrix4& viewProjection);
    /// False only when the box is wholly outside one plane.
    bool Intersects(const Bounds& b) const;

private:
    std::array<Vector4, 6> planes_;
};

}  // namespace torvex
