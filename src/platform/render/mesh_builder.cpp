/*
 * Builds boxes, cylinders, spheres, swept profiles and meshes from given triangles. The shapes add
 * vertices through AddVertex, which keeps positions, normals and uvs in step, and note Index
 * beforehand so that their triangles can refer to the new vertices. Vertices are shared only where
 * normal and uv agree, hence the repeated corners at hard edges and seams. Winding carries the
 * front face, so corner order in the index lists matters as much as the positions. Colours are
 * left empty.
 */
#include "platform/render/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace torvex {

namespace {

// The number the next vertex will get; read it before adding the vertices it is meant to address.
uint32_t Index(const Mesh& m) { return static_cast<uint32_t>(m.positions.size()); }

void AddVertex(Mesh& m, const Vector3& p, const Vector3& n, TexCoord uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}

/// Quad a, b, c, d in order such that Cross(b - a, d - a) faces out: two clockwise triangles.
void AddQuadIndices(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

}  // namespace

// Corners go round as (-u, -v), (+u, -v), (+u, +v), (-u, +v), so the first edge runs along u and
// the last corner lies along v, which is the order AddQuadIndices wants for a face toward n. With
// size (2, 1, 4) the +x face has u along y and v along z, and its uvs span 0..1 and 0..4.
Mesh MakeBox(const Vector3& size, const Vector3& center) {
    struct Face {
        Vector3 n, u, v;  // Cross(u, v) == n
    };
    static const Face faces[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    const Vector3 h = size * 0.5f;
    // The absolute value is for the negative face normals, whose dot product with the half size
    // would be below zero.
    auto extent = [&](const Vector3& axis) { return std::abs(Dot(axis, h)); };
    Mesh m;
    for (const Face& f : faces) {
        const float hu = extent(f.u), hv = extent(f.v);
        const Vector3 mid = center + f.n * extent(f.n);
        const uint32_t base = Index(m);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
            AddVertex(m, mid + f.u * (c[0] * hu) + f.v * (c[1] * hv), f.n, {(c[0] + 1) * hu, (c[1] + 1) * hv});
        AddQuadIndices(m, base, base + 1, base + 2, base + 3);
    }
    return m;
}

Mesh MakeCylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Mesh m;
    const float h = height * 0.5f;
    const float circumference = 2 * kPi * radius;
    // Side: one column of two vertices per angle, the seam duplicated for its uvs.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        Vector3 n{std::cos(a), 0, std::sin(a)};
        float u = circumference * static_cast<float>(i) / static_cast<float>(segments);
        AddVertex(m, n * radius + Vector3{0, -h, 0}, n, {u, 0});
        AddVertex(m, n * radius + Vector3{0, h, 0}, n, {u, height});
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
        uint32_t a = 2 * i;  // bottom at this angle; +1 top; +2, +3 at the next angle
        // At angle 0 the first edge points up and the last corner lies toward +z; up cross +z is
        // +x, which is outward.
        AddQuadIndices(m, a, a + 1, a + 3, a + 2);
    }
    // Caps: fans around a centre vertex.
    for (float side : {1.0f, -1.0f}) {
        const Vector3 n{0, side, 0};
        const uint32_t centre = Index(m);
        // Caps get rim vertices of their own because their normals point along y, not outward like
        // the side's.
        AddVertex(m, n * h, n, {radius, radius});
        for (int i = 0; i < segments; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            AddVertex(m, Vector3{std::cos(a) * radius, side * h, std::sin(a) * radius}, n,
                      {radius + std::cos(a) * radius, radius + std::sin(a) * radius});
        }
        for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
            // The modulo closes the fan: with 24 segments, i = 23 joins the last rim vertex to the
            // first. No doubled seam is needed, since cap uvs come from the position.
            uint32_t p0 = centre + 1 + i, p1 = centre + 1 + (i + 1) % static_cast<uint32_t>(segments);
            // Angles grow from +x toward +z: clockwise seen from below, anticlockwise from above.
            if (side > 0)
                m.indices.insert(m.indices.end(), {centre, p1, p0});
            else
                m.indices.insert(m.indices.end(), {centre, p0, p1});
        }
    }
    return m;
}

Mesh MakeSphere(float radius, int rings, int segments) {
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    Mesh m;
    // Ring 0 is the south pole and the last ring the north pole. Each ring has segments + 1
    // vertices, the last repeating the first place with its own u, so 8 rings and 12 segments make
    // 9 * 13 = 117 vertices.
    for (int r = 0; r <= rings; ++r) {
        float lat = -kPi / 2 + kPi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            float lon = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vector3 n{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
            AddVertex(m, n * radius, n, {lon * radius, (lat + kPi / 2) * radius});
        }
    }
    const auto cols = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r) {
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // In the top band b and c meet at the pole, leaving a, c, d; in the bottom band a and
            // d meet, leaving a, b, c.
            uint32_t a = r * cols + s, b = (r + 1) * cols + s, c = (r + 1) * cols + s + 1, d = r * cols + s + 1;
            // The poles' bands have one corner twice: leave out the triangle of no area.
            if (r != static_cast<uint32_t>(rings) - 1) m.indices.insert(m.indices.end(), {a, b, c});
            if (r != 0) m.indices.insert(m.indices.end(), {a, c, d});
        }
    }
    return m;
}

// Sweeps by giving every path point a right and up axis, then laying one strip of quads along the
// path for each profile segment. Strips share no vertices, which keeps profile edges hard, while
// rings within a strip are shared, so shading stays smooth along the path. Fewer than two path or
// profile points give an empty mesh.
Mesh ExtrudeAlong(const std::vector<Vector3>& path, const std::vector<ProfilePoint>& profile,
                  const ExtrudeOptions& options) {
    Mesh m;
    const size_t n = path.size();
    if (n < 2 || profile.size() < 2) return m;
    // Two points cannot enclose anything, so closedPath is ignored for them and the path is
    // treated as open.
    const bool loop = options.closedPath && n >= 3;

    // One frame per path point: the tangent averages the segments on both sides.
    struct Frame {
        Vector3 right, up;
    };
    std::vector<Frame> frames(n);
    for (size_t i = 0; i < n; ++i) {
        // At an open end the missing neighbour is the point itself, so the tangent follows the one
        // segment there is.
        Vector3 prev = i > 0 ? path[i - 1] : (loop ? path[n - 1] : path[i]);
        Vector3 next = i + 1 < n ? path[i + 1] : (loop ? path[0] : path[i]);
        Vector3 t = (next - prev).normalized();
        // Neighbours at the same place give no direction; a fixed one keeps the frame usable.
        if (t.sqrMagnitude() == 0) t = Vector3::forward();
        Vector3 r = Cross(Vector3::up(), t).normalized();
        // A path going straight up or down is parallel to world up, which leaves the cross product
        // zero.
        if (r.sqrMagnitude() == 0) r = Vector3::right();
        frames[i] = {r, Cross(t, r)};
    }
    auto scaleOf = [](const std::vector<float>& s, size_t i) { return i < s.size() ? s[i] : 1.0f; };
    // Rings along the path; a loop repeats its first point at the end for the last segment.
    const size_t rings = loop ? n + 1 : n;
    std::vector<float> along(rings, 0);
    // Lengths keep adding up past the closing segment: a square loop with 10 m sides has five
    // rings at 0, 10, 20, 30 and 40, so v does not jump back to 0 on the last side.
    for (size_t i = 1; i < rings; ++i) along[i] = along[i - 1] + Distance(path[(i - 1) % n], path[i % n]);
    auto point = [&](size_t ring, const ProfilePoint& p) {
        size_t i = ring % n;
        return path[i] + frames[i].right * (p.right * scaleOf(options.widthScale, i)) +
               frames[i].up * (p.up * scaleOf(options.heightScale, i));
    };

    const size_t pn = profile.size();
    // Four profile points make four strips when closed and three when open.
    const size_t segs = options.closedProfile ? pn : pn - 1;
    float across = 0;
    for (size_t j = 0; j < segs; ++j) {
        const ProfilePoint& p0 = profile[j];
        const ProfilePoint& p1 = profile[(j + 1) % pn];
        const float len = std::hypot(p1.right - p0.right, p1.up - p0.up);
        const uint32_t base = Index(m);
        for (size_t ring = 0; ring < rings; ++ring) {
            // The normal is the segment's direction turned a quarter: a segment running right, (1,
            // 0), gets (0, 1), straight up. A profile listed the other way round would face
            // inward.
            size_t i = ring % n;
            // The segment's outward normal in the cross-section, taken to the world.
            Vector3 nrm = (frames[i].right * (-(p1.up - p0.up)) + frames[i].up * (p1.right - p0.right)).normalized();
            AddVertex(m, point(ring, p0), nrm, {across, along[ring]});
            AddVertex(m, point(ring, p1), nrm, {across + len, along[ring]});
        }
        for (uint32_t ring = 0; ring + 1 < static_cast<uint32_t>(rings); ++ring) {
            uint32_t a = base + 2 * ring;  // p0 here; +1 p1 here; +2 p0 next; +3 p1 next
            AddQuadIndices(m, a, a + 2, a + 3, a + 1);
        }
        // Carried over so that u continues from strip to strip: segments 1 m and 2 m long cover
        // 0..1 and 1..3.
        across += len;
    }

    // A loop has no ends, and an open profile encloses no area to fill.
    if (options.capEnds && !loop && options.closedProfile) {
        for (int end = 0; end < 2; ++end) {
            const size_t ring = end == 0 ? 0 : n - 1;
            // Points away from the path at both ends, so it serves as the cap's outward normal.
            Vector3 t = (end == 0 ? path[0] - path[1] : path[n - 1] - path[n - 2]).normalized();
            const uint32_t base = Index(m);
            for (const ProfilePoint& p : profile) AddVertex(m, point(ring, p), t, {p.right, p.up});
            // A fan from the first profile point, pn - 2 triangles in all; it stays within the
            // outline only if the profile is convex.
            for (uint32_t k = 1; k + 1 < static_cast<uint32_t>(pn); ++k) {
                // The profile is clockwise seen from behind: so it is from the start cap's outside.
                if (end == 0)
                    m.indices.insert(m.indices.end(), {base, base + k, base + k + 1});
                else
                    m.indices.insert(m.indices.end(), {base, base + k + 1, base + k});
            }
        }
    }
    return m;
}

Mesh MeshFromTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& triangles) {
    Mesh m;
    // Vertices are copied whole, used or not, so the given indices stay valid without renumbering.
    m.positions = vertices;
    m.uvs.reserve(vertices.size());
    for (const Vector3& v : vertices) m.uvs.push_back({v.x, v.z});
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        const int count = static_cast<int>(vertices.size());
        // Bad triangles are dropped here because RecalculateNormals looks positions up by index
        // unchecked.
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
        m.indices.insert(m.indices.end(), {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)});
    }
    // Has to follow the index loop, as normals are summed from the triangles that were kept.
    m.RecalculateNormals();
    return m;
}

}  // namespace torvex
