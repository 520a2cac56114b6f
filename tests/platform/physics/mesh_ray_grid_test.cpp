// The ray grid of a static mesh against Bullet's own ray test of the same triangles: a bumpy
// ground with walls standing on it, rays short and long, steep and level.

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/physics/internal/mesh_ray_grid.h"

namespace torvex::physics_internal {
namespace {

struct Mesh {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    int Add(const btVector3& v) {
        vertices.insert(vertices.end(), {v.x(), v.y(), v.z()});
        return static_cast<int>(vertices.size() / 3) - 1;
    }
};

/// 60 × 40 m of ground in 2.5 m squares with random heights (a cell of the grid holds several
/// of them, and the long thin triangles of the walls cross many cells), and walls of two
/// triangles at random places and headings.
Mesh Terrain(std::mt19937& rng) {
    Mesh m;
    std::uniform_real_distribution<float> height(-0.4f, 0.4f);
    constexpr int kX = 24, kZ = 16;
    constexpr float kStep = 2.5f;
    for (int i = 0; i <= kX; ++i)
        for (int k = 0; k <= kZ; ++k) m.Add({i * kStep - 30, height(rng), k * kStep - 20});
    for (int i = 0; i < kX; ++i)
        for (int k = 0; k < kZ; ++k) {
            const int a = i * (kZ + 1) + k, b = a + 1, c = a + kZ + 1, d = c + 1;
            m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
        }
    std::uniform_real_distribution<float> x(-28, 28), z(-18, 18), turn(0, 6.2831853f), length(2, 25);
    for (int w = 0; w < 12; ++w) {
        const btVector3 at(x(rng), -0.5f, z(rng));
        const float h = turn(rng), l = length(rng);
        const btVector3 along(std::sin(h) * l, 0, std::cos(h) * l), up(0, 1.5f, 0);
        const int a = m.Add(at), b = m.Add(at + along), c = m.Add(at + up), d = m.Add(at + along + up);
        m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
    }
    return m;
}

TEST(MeshRayGridTest, FindsWhatBulletFindsForEveryKindOfRay) {
    std::mt19937 rng(4);
    Mesh mesh = Terrain(rng);
    auto made = MeshRayGrid::Make(mesh.vertices, mesh.indices);
    ASSERT_TRUE(made) << made.error();
    const MeshRayGrid& grid = **made;

    btTriangleIndexVertexArray arrays(static_cast<int>(mesh.indices.size() / 3), mesh.indices.data(),
                                      3 * sizeof(int), static_cast<int>(mesh.vertices.size() / 3),
                                      mesh.vertices.data(), 3 * sizeof(btScalar));
    btBvhTriangleMeshShape shape(&arrays, true);
    btCollisionObject object;
    object.setCollisionShape(&shape);

    std::uniform_real_distribution<float> x(-40, 40), z(-30, 30), y(-1, 3), unit(-1, 1);
    struct Kind {
        const char* name;
        float reach, drop;  // (m) length; how steeply down (1 straight down)
    } kinds[] = {{"wheel", 0.9f, 1}, {"sensor", 6, 0.05f}, {"long level", 60, 0}, {"diagonal", 30, 0.3f}};
    int hits = 0;
    for (const Kind& kind : kinds) {
        for (int r = 0; r < 600; ++r) {
            const btVector3 from(x(rng), kind.drop == 1 ? y(rng) * 0.3f + 0.5f : y(rng), z(rng));
            btVector3 dir(unit(rng), 0, unit(rng));
            if (dir.length2() < 1e-4f) dir = btVector3(1, 0, 0);
            dir = dir.normalized() * std::sqrt(1 - kind.drop * kind.drop) + btVector3(0, -kind.drop, 0);
            const btVector3 to = from + dir.normalized() * kind.reach;

            btCollisionWorld::ClosestRayResultCallback bullet(from, to);
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), &object, &shape,
                                            btTransform::getIdentity(), bullet);
            btScalar fraction = 1;
            btVector3 normal;
            const bool ours = grid.Raycast(from, to, fraction, normal);
            ASSERT_EQ(ours, bullet.hasHit()) << kind.name << " ray " << r;
            if (!ours) continue;
            ++hits;
            EXPECT_NEAR(fraction, bullet.m_closestHitFraction, 1e-5f) << kind.name << " ray " << r;
            EXPECT_GT(normal.dot(bullet.m_hitNormalWorld.normalized()), 0.9999f) << kind.name << " ray " << r;
            EXPECT_LE(normal.dot(to - from), 0) << "the normal faces the ray's start";
        }
    }
    EXPECT_GT(hits, 400) << "a good share of the rays meet the ground or a wall";

    // A ray that already has a nearer hit elsewhere keeps it.
    btScalar fraction = 0.01f;
    btVector3 normal;
    EXPECT_FALSE(grid.Raycast({0, 2, 0}, {0, -2, 0}, fraction, normal));
    EXPECT_FLOAT_EQ(fraction, 0.01f);
}

// The edge test (Bullet's) takes a crossing a little outside a triangle, down to barycentric
// coordinates of -1e-4: past the triangle's bounds for a crossing beside a corner or an edge
// along an axis. The grid's quick rejection must leave those to the edge test. Rays cross each
// triangle just inside and just outside each edge and beside each corner. (The triangles are
// small enough that all this lies within the centimetre the grid's bounds reach past them.)
TEST(MeshRayGridTest, CrossingsJustOutsideATriangleCountAsTheEdgeTestSays) {
    const btVector3 at(300, 5, -200);
    struct Shape {
        const char* what;
        btVector3 v[3];
    } shapes[] = {
        {"a flat right triangle, legs along x and z", {{0, 0, 0}, {0, 0, 20}, {20, 0, 0}}},
        {"a wall 20 m long, 0.5 m high", {{0, 0, 0}, {20, 0, 0}, {0, 0.5f, 0}}},
        {"a slope across the cells", {{0, 0, 0}, {5, 2, 25}, {25, -2, 7}}},
    };
    // (barycentric) clear of -1e-4 itself, where rounding decides
    const float bands[] = {-4e-4f, -1.5e-4f, -1.2e-4f, -0.8e-4f, -0.3e-4f, 0, 0.3e-4f, 1e-3f};
    int hits = 0, misses = 0;
    for (const Shape& shape : shapes) {
        Mesh mesh;
        for (const btVector3& v : shape.v) mesh.Add(at + v);
        mesh.indices = {0, 1, 2};
        auto made = MeshRayGrid::Make(mesh.vertices, mesh.indices);
        ASSERT_TRUE(made) << made.error();
        const btVector3 a = at + shape.v[0], b = at + shape.v[1], c = at + shape.v[2];
        const btVector3 up = (b - a).cross(c - a).normalized();
        for (int edge = 0; edge < 3; ++edge)
            for (const float outside : bands)
                for (const float along : {-1.5e-4f, -0.5e-4f, 0.0f, 0.3f, 0.5f, 1.0f}) {
                    // `outside` for the corner across the edge, the rest split `along` the edge
                    // (past its ends for along < 0).
                    float w[3];
                    w[edge] = outside;
                    w[(edge + 1) % 3] = (1 - outside) * along;
                    w[(edge + 2) % 3] = 1 - w[edge] - w[(edge + 1) % 3];
                    const bool taken = std::min({w[0], w[1], w[2]}) > -1e-4f;
                    const btVector3 p = a * w[0] + b * w[1] + c * w[2];
                    btScalar fraction = 1;
                    btVector3 normal;
                    EXPECT_EQ((*made)->Raycast(p + up * 0.5f, p - up * 0.7f, fraction, normal), taken)
                        << shape.what << ", edge " << edge << ", outside " << outside << ", along " << along;
                    (taken ? hits : misses) += 1;
                }
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

TEST(MeshRayGridTest, AnEmptyOrBrokenMeshIsNeverHit) {
    for (const Mesh& mesh : {Mesh{}, Mesh{{0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 7}}}) {  // none; an index out of range
        auto grid = MeshRayGrid::Make(mesh.vertices, mesh.indices);
        ASSERT_TRUE(grid) << grid.error();
        btScalar fraction = 1;
        btVector3 normal;
        EXPECT_FALSE((*grid)->Raycast({0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}, fraction, normal));
    }
}

// Bounds a grid cannot hold once overflowed its cell count (a bad_alloc, a length_error, or a
// float-to-int overflow on NaN) when a circuit file's absurd numbers reached the road's mesh.
TEST(MeshRayGridTest, BoundsItCannotHoldAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float far;  // the x of the triangle's far corners (m)
        const char* fault;
    } cases[] = {
        {"a road 1e20 m wide", 1e20f, "more than its ray grid holds"},
        {"a road 1e6 m wide", 1e6f, "more than its ray grid holds"},
        {"an infinite corner", inf, "not a finite point"},
        {"a corner of NaN", nan, "not a finite point"},
    };
    for (const Case& c : cases) {
        const Mesh mesh{{0, 0, 0, c.far, 0, 0, c.far, 0, c.far == c.far ? c.far : 1}, {0, 1, 2}};
        auto grid = MeshRayGrid::Make(mesh.vertices, mesh.indices);
        ASSERT_FALSE(grid) << c.what;
        EXPECT_NE(grid.error().find(c.fault), std::string::npos) << c.what << ": " << grid.error();
    }
    // A long thin mesh within the cells, but whose triangles cover too many of them together.
    Mesh diagonals;
    for (int i = 0; i < 40; ++i) {
        const int a = diagonals.Add({0, 0, 0}), b = diagonals.Add({8000, 0, 8000}), c = diagonals.Add({8000, 1, 8000});
        diagonals.indices.insert(diagonals.indices.end(), {a, b, c});
    }
    auto grid = MeshRayGrid::Make(diagonals.vertices, diagonals.indices);
    ASSERT_FALSE(grid);
    EXPECT_NE(grid.error().find("cover more cells"), std::string::npos) << grid.error();
}

}  // namespace
}  // namespace torvex::physics_internal
