#pragma once
// A procedural mesh: what the game draws. Triangles are clockwise seen from their front side,
// as the physics meshes of the scenes are (left-handed world), so that for each triangle
// (a, b, c) Cross(b - a, c - a) points out of the front face.

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"
#include "platform/render/render_math.h"
#include "platform/ui/widgets.h"

namespace torvex {

struct TexCoord {
    float u = 0, v = 0;  ///< pattern coordinates; the builders give metres along the surface
};

struct Mesh {
    std::vector<Vector3> positions;  ///< (m) local
    std::vector<Vector3> normals;    ///< unit, one per position
    std::vector<Color> colors;       ///< empty, or one per position (multiplies the material)
    std::vector<TexCoord> uvs;       ///< empty, or one per position
    std::vector<uint32_t> indices;   ///< three per triangle

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    Bounds bounds() const;

    /// Adds `other` moved by `m` (normals by its inverse transpose). Colours and uvs are kept
    /// when either side has them; the side without gets white and zero.
    void Append(const Mesh& other, const Matrix4& m = Matrix4::Identity());
    /// Paints every vertex with `c` (so one mesh can carry parts of several shades).
    void SetColor(const Color& c);
    /// Smooth normals: each vertex gets the area-weighted mean of its triangles' normals.
    void RecalculateNormals();
    /// Every array the same length and every index in range.
    bool Valid() const;
};

}  // namespace torvex
