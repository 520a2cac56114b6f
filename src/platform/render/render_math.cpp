/*
 * Builds the matrices that carry a mesh from local space to the screen, and the boxes and planes
 * used to cull it. Products apply right to left: projection * view * model moves a local point to
 * the world, then to the eye, then to clip space. Matrix4 starts as the identity, so the builders
 * write just the entries that differ, except Perspective, which clears it first. Frustum takes its
 * planes from projection * view and tests world-space Bounds against them.
 */
#include "platform/render/render_math.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/transform.h"

namespace torvex {

// The result applies `o` first and this matrix second. It is built in a separate matrix, so `a = a
// * b` is fine.
Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vector4 Matrix4::operator*(const Vector4& v) const {
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k) out[row] += at(row, k) * in[k];
    return {out[0], out[1], out[2], out[3]};
}

// The product's w is dropped without a divide. That is exact for affine matrices such as those
// from TRS, where w stays 1, but not for a perspective projection.
Vector3 Matrix4::MultiplyPoint(const Vector3& p) const {
    Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
    return {r.x, r.y, r.z};
}

Vector3 Matrix4::MultiplyVector(const Vector3& d) const {
    Vector4 r = *this * Vector4{d.x, d.y, d.z, 0};
    return {r.x, r.y, r.z};
}

Matrix4 Matrix4::Transposed() const {
    Matrix4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) r.at(row, c) = at(c, row);
    return r;
}

Matrix4 Matrix4::Inverse() const {
    // Cofactor expansion (the classic 4×4 inverse).
    const auto& a = m;
    // Holds the adjugate, the transposed cofactors, until the division by the determinant. The
    // same index formulas serve row-major and column-major storage, since transposing a matrix
    // transposes its inverse too.
    std::array<float, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The adjugate's first row times the matrix's first column gives the determinant, reusing the
    // four cofactors already worked out.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // The limit is tiny so that small scales still invert: a uniform scale of 0.001 has a
    // determinant of 1e-9. A zero scale on one axis ends up here.
    if (std::abs(det) < 1e-30f) return Identity();
    Matrix4 r;
    for (size_t i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    // Each column is where a scaled local axis lands after the rotation. With no rotation and a
    // scale of (2, 1, 1), the first column is (2, 0, 0).
    Vector3 cols[3] = {rotation * Vector3{scale.x, 0, 0}, rotation * Vector3{0, scale.y, 0},
                       rotation * Vector3{0, 0, scale.z}};
    Matrix4 r;
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = cols[c].x;
        r.at(1, c) = cols[c].y;
        r.at(2, c) = cols[c].z;
    }
    r.at(0, 3) = position.x;
    r.at(1, 3) = position.y;
    r.at(2, 3) = position.z;
    return r;
}

Matrix4 WorldMatrix(const Transform& t) {
    Matrix4 local = TRS(t.localPosition, t.localRotation, t.localScale);
    // Recurses up to the root, with each parent applied after its child: a child at x = 2 under a
    // plain parent at x = 10 lands at 12. Nothing is cached, so the cost grows with the depth of
    // the hierarchy.
    return t.parent() ? WorldMatrix(*t.parent()) * local : local;
}

Matrix4 ViewMatrix(const Vector3& eye, const Quaternion& rotation) {
    // Rows: right, up, and back (-forward): the left-handed world's forward becomes GL's -z.
    Vector3 r = rotation * Vector3::right();
    Vector3 u = rotation * Vector3::up();
    Vector3 b = -(rotation * Vector3::forward());
    Matrix4 v;
    const Vector3 rows[3] = {r, u, b};
    for (int row = 0; row < 3; ++row) {
        v.at(row, 0) = rows[row].x;
        v.at(row, 1) = rows[row].y;
        v.at(row, 2) = rows[row].z;
        // The translation that sends `eye` to the origin. For an unrotated camera at z = 5, a
        // point at z = 8 gets -8 + 5 = -3, three metres ahead. Using the axes as rows inverts the
        // rotation only because they are perpendicular and of unit length.
        v.at(row, 3) = -Dot(rows[row], eye);
    }
    return v;
}

Matrix4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
    // The scale that puts the top edge of the view at 1; a 90 degree field of view gives 1 /
    // tan(45°) = 1.
    float f = 1.0f / std::tan(fovYDeg * kDegToRad * 0.5f);
    Matrix4 p;
    // The default identity would leave a 1 at (3, 3), and w must be exactly -z for the perspective
    // divide.
    p.m.fill(0);
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    // Together with the next entry this maps the near plane to -1 and the far one to 1. For near 1
    // and far 3 the entries are -2 and -3: eye z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 =
    // 1.
    p.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
    p.at(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
    p.at(3, 2) = -1;
    return p;
}

// Near and far are distances ahead of the eye, so a negative near reaches behind it. With -200 and
// 200 the depth offset is 0 and the eye sits at depth 0. Opposite sides must differ, or the
// divisions are by zero.
Matrix4 Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ) {
    Matrix4 o;
    o.at(0, 0) = 2 / (right - left);
    o.at(1, 1) = 2 / (top - bottom);
    o.at(2, 2) = -2 / (farZ - nearZ);
    o.at(0, 3) = -(right + left) / (right - left);
    o.at(1, 3) = -(top + bottom) / (top - bottom);
    o.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    return o;
}

Matrix4 LightViewMatrix(const Vector3& direction, const Vector3& focus) {
    Vector3 d = direction.normalized();
    // A light within about 8 degrees of vertical is almost parallel to world up, which then cannot
    // fix the sideways axis, so forward takes its place.
    Vector3 up = std::abs(d.y) > 0.99f ? Vector3::forward() : Vector3::up();
    return ViewMatrix(focus, Quaternion::LookRotation(d, up));
}

// The default box is inside out, so the first point becomes both min and max.
void Bounds::Encapsulate(const Vector3& p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void Bounds::Encapsulate(const Bounds& b) {
    // An empty box has corners at plus and minus 1e30, and adding those would stretch this one
    // over everything.
    if (b.empty()) return;
    Encapsulate(b.min);
    Encapsulate(b.max);
}

Bounds Bounds::Transformed(const Matrix4& m) const {
    Bounds out;
    if (empty()) return out;
    // The bits of `i` pick min or max on each axis: 5 is binary 101, so it takes max x, min y and
    // max z. The new box may be looser than the shape inside: a unit square turned by 45 degrees
    // needs a side of about 1.41.
    for (int i = 0; i < 8; ++i)
        out.Encapsulate(m.MultiplyPoint({i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z}));
    return out;
}

// A clip-space point is inside when -w <= x <= w, and likewise for y and z. Row 3 plus row 0 is
// the left-hand test written as a plane over world points, and minus gives the right-hand one. The
// planes are not normalised, which is enough for a test that reads only the sign.
Frustum::Frustum(const Matrix4& vp) {
    // Gribb–Hartmann: each plane is row 3 plus or minus row 0, 1 or 2.
    auto row = [&](int r) { return Vector4{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
    Vector4 r3 = row(3);
    for (int i = 0; i < 3; ++i) {
        Vector4 ri = row(i);
        planes_[static_cast<size_t>(2 * i)] = {r3.x + ri.x, r3.y + ri.y, r3.z + ri.z, r3.w + ri.w};
        planes_[static_cast<size_t>(2 * i + 1)] = {r3.x - ri.x, r3.y - ri.y, r3.z - ri.z, r3.w - ri.w};
    }
}

bool Frustum::Intersects(const Bounds& b) const {
    if (b.empty()) return false;
    for (const Vector4& p : planes_) {
        // The box corner farthest along the plane's normal.
        Vector3 v{p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z};
        // If even the farthest corner is behind the plane, so is the whole box. A box near an edge
        // of the view can pass all six tests and still be out of sight, which costs a draw but
        // never loses a visible mesh.
        if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
    }
    return true;
}

}  // namespace torvex
