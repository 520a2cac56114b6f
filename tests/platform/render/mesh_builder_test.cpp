// Procedural meshes: counts, unit normals, winding that agrees with the normals, and normals
// that point out of the shape.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "platform/render/mesh_builder.h"

namespace torvex {
namespace {

/// Every triangle's front (Cross(b - a, c - a), the clockwise-front rule) agrees with its
/// vertices' normals. Returns the number of triangles that disagree.
int MisWound(const Mesh& m) {
    int bad = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        const Vector3 face = Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        if (face.sqrMagnitude() < 1e-12f) {
            ++bad;  // no area: no front either
            continue;
        }
        const Vector3 n = m.normals[a] + m.normals[b] + m.normals[c];
        if (Dot(face, n) <= 0) ++bad;
    }
    return bad;
}

/// Triangles whose front faces toward `inside` (for shapes that are convex around it).
int FacingIn(const Mesh& m, const Vector3& inside) {
    int bad = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vector3& a = m.positions[m.indices[i]];
        const Vector3& b = m.positions[m.indices[i + 1]];
        const Vector3& c = m.positions[m.indices[i + 2]];
        const Vector3 centre = (a + b + c) / 3.0f;
        if (Dot(Cross(b - a, c - a), centre - inside) <= 0) ++bad;
    }
    return bad;
}

bool UnitNormals(const Mesh& m) {
    for (const Vector3& n : m.normals)
        if (std::abs(n.magnitude() - 1.0f) > 1e-3f) return false;
    return true;
}

struct ShapeCase {
    const char* name;
    std::function<Mesh()> make;
    size_t vertices, triangles;
    Vector3 inside;     ///< a point every face looks away from
    Vector3 boundsMin, boundsMax;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, AreWellFormedAndFaceOutward) {
    const ShapeCase& s = GetParam();
    const Mesh m = s.make();
    ASSERT_TRUE(m.Valid());
    EXPECT_EQ(m.vertexCount(), s.vertices);
    EXPECT_EQ(m.triangleCount(), s.triangles);
    EXPECT_TRUE(UnitNormals(m));
    EXPECT_EQ(m.uvs.size(), m.positions.size());
    EXPECT_EQ(MisWound(m), 0);
    EXPECT_EQ(FacingIn(m, s.inside), 0);
    const Bounds b = m.bounds();
    for (int k = 0; k < 3; ++k) {
        const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
        const float elo[3] = {s.boundsMin.x, s.boundsMin.y, s.boundsMin.z};
        const float ehi[3] = {s.boundsMax.x, s.boundsMax.y, s.boundsMax.z};
        EXPECT_NEAR(lo[k], elo[k], 1e-4f) << "axis " << k;
        EXPECT_NEAR(hi[k], ehi[k], 1e-4f) << "axis " << k;
    }
}

ExtrudeOptions ClosedBlock() {
    ExtrudeOptions o;
    o.closedProfile = true;
    o.capEnds = true;
    return o;
}

// A 1 m × 0.8 m barrier section, clockwise seen from behind.
const std::vector<ProfilePoint> kBlock = {{-0.5f, 0}, {-0.5f, 0.8f}, {0.5f, 0.8f}, {0.5f, 0}};

INSTANTIATE_TEST_SUITE_P(
    Builders, Shapes,
    ::testing::Values(
        // 6 faces of 4 corners each, two triangles a face.
        ShapeCase{"box", [] { return MakeBox({2, 4, 6}, {1, 0, 0}); }, 24, 12, {1, 0, 0}, {0, -2, -3}, {2, 2, 3}},
        // Side: (n + 1) columns of 2; each cap a centre and n rim points.
        ShapeCase{"cylinder", [] { return MakeCylinder(0.5f, 2, 12); }, 26 + 26, 24 + 24, {0, 0, 0}, {-0.5f, -1, -0.5f},
                  {0.5f, 1, 0.5f}},
        // (rings + 1) × (segments + 1) vertices; the pole bands lose their zero-area half.
        ShapeCase{"sphere", [] { return MakeSphere(2, 6, 8); }, 7 * 9, 8 * (2 * 6 - 2), {0, 0, 0}, {-2, -2, -2}, {2, 2, 2}},
        // A straight barrier 10 m long: 4 flat sides of 3 rings of 2, and two 4-point caps.
        ShapeCase{"capped block", [] { return ExtrudeAlong({{0, 0, 0}, {0, 0, 5}, {0, 0, 10}}, kBlock, ClosedBlock()); },
                  4 * 6 + 2 * 4, 4 * 4 + 2 * 2, {0, 0.4f, 5}, {-0.5f, 0, 0}, {0.5f, 0.8f, 10}}),
    [](const ::testing::TestParamInfo<ShapeCase>& row) {
        std::string n = row.param.name;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(ExtrudeAlong, FlatRoadFacesUpWithUvsInMetres) {
    // A 12 m road across a 20 m straight: left to right across the top, so it faces up.
    const Mesh road = ExtrudeAlong({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}}, {{-6, 0}, {6, 0}});
    ASSERT_TRUE(road.Valid());
    EXPECT_EQ(road.triangleCount(), 4u);
    for (const Vector3& n : road.normals) EXPECT_NEAR(n.y, 1.0f, 1e-5f);
    EXPECT_EQ(MisWound(road), 0);
    float maxU = 0, maxV = 0;
    for (const TexCoord& t : road.uvs) {
        maxU = std::max(maxU, t.u);
        maxV = std::max(maxV, t.v);
    }
    EXPECT_FLOAT_EQ(maxU, 12.0f);  // across the road
    EXPECT_FLOAT_EQ(maxV, 20.0f);  // along it
}

TEST(ExtrudeAlong, ClosedPathJoinsItsEnds) {
    // A square loop of four 10 m sides: four segments, the last back to the start.
    const std::vector<Vector3> loop = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
    ExtrudeOptions o;
    o.closedPath = true;
    const Mesh kerb = ExtrudeAlong(loop, {{-1, 0}, {1, 0}}, o);
    ASSERT_TRUE(kerb.Valid());
    EXPECT_EQ(kerb.triangleCount(), 8u);
    EXPECT_EQ(MisWound(kerb), 0);
    float maxV = 0;
    for (const TexCoord& t : kerb.uvs) maxV = std::max(maxV, t.v);
    EXPECT_FLOAT_EQ(maxV, 40.0f);
}

TEST(ExtrudeAlong, ScalesNarrowTheProfile) {
    ExtrudeOptions o = ClosedBlock();
    o.widthScale = {0.5f, 1.0f};
    o.heightScale = {0.5f, 1.0f};
    const Mesh nose = ExtrudeAlong({{0, 0, 0}, {0, 0, 2}}, kBlock, o);
    ASSERT_TRUE(nose.Valid());
    float halfWidthAtStart = 0;
    for (const Vector3& p : nose.positions)
        if (p.z == 0) halfWidthAtStart = std::max(halfWidthAtStart, std::abs(p.x));
    EXPECT_FLOAT_EQ(halfWidthAtStart, 0.25f);
    EXPECT_EQ(FacingIn(nose, {0, 0.3f, 1}), 0);
}

TEST(ExtrudeAlong, TooShortInputsGiveNothing) {
    EXPECT_EQ(ExtrudeAlong({{0, 0, 0}}, kBlock).triangleCount(), 0u);
    EXPECT_EQ(ExtrudeAlong({{0, 0, 0}, {0, 0, 1}}, {{0, 0}}).triangleCount(), 0u);
}

TEST(MeshFromTriangles, KeepsTheCollidersWindingAndDropsBadIndices) {
    // A road quad as the scenes build them: left, right, then the next pair 2.5 m on.
    const std::vector<Vector3> v = {{-6, 0, 0}, {6, 0, 0}, {-6, 0, 2.5f}, {6, 0, 2.5f}};
    const Mesh m = MeshFromTriangles(v, {0, 2, 1, 1, 2, 3, 0, 1, 9});
    ASSERT_TRUE(m.Valid());
    EXPECT_EQ(m.triangleCount(), 2u);  // the one with index 9 is dropped
    for (const Vector3& n : m.normals) EXPECT_NEAR(n.y, 1.0f, 1e-5f);
    EXPECT_EQ(MisWound(m), 0);
}

TEST(MeshAppend, MovesNormalsAndKeepsFrontsUnderMirroring) {
    const Mesh box = MakeBox({1, 1, 1});
    struct Row {
        const char* what;
        Matrix4 m;
    };
    const Row rows[] = {
        {"turned and moved", TRS({5, 0, 0}, Quaternion::Euler(0, 90, 0), Vector3::one())},
        {"stretched", TRS(Vector3::zero(), Quaternion::identity(), {4, 1, 0.5f})},
        {"mirrored in x", TRS(Vector3::zero(), Quaternion::identity(), {-1, 1, 1})},
    };
    for (const Row& r : rows) {
        Mesh out;
        out.Append(box, r.m);
        ASSERT_TRUE(out.Valid()) << r.what;
        EXPECT_EQ(MisWound(out), 0) << r.what;
        EXPECT_EQ(FacingIn(out, r.m.MultiplyPoint(Vector3::zero())), 0) << r.what;
        EXPECT_TRUE(UnitNormals(out)) << r.what;
    }
}

TEST(MeshAppend, FillsColoursForTheSideWithout) {
    Mesh a = MakeBox({1, 1, 1});
    Mesh b = MakeBox({1, 1, 1});
    b.SetColor({1, 0, 0, 1});
    a.Append(b);
    ASSERT_TRUE(a.Valid());
    ASSERT_EQ(a.colors.size(), 48u);
    EXPECT_EQ(a.colors.front(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(a.colors.back(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(a.indices.back(), 47u);
}

}  // namespace
}  // namespace torvex
