/*
 * Joins, paints, shades and checks indexed triangle meshes. The arrays run in parallel by vertex,
 * so whatever adds a position must also add a normal, and a colour and uv where the mesh carries
 * them; Valid tests exactly that. Append and RecalculateNormals use indices without a range check,
 * so these have to be right beforehand.
 */
#include "platform/render/mesh.h"

namespace torvex {

Bounds Mesh::bounds() const {
    Bounds b;
    for (const Vector3& p : positions) b.Encapsulate(p);
    return b;
}

void Mesh::Append(const Mesh& other, const Matrix4& m) {
    // Taken before vertices are added: with 10 already here, the other mesh's index 2 becomes 12.
    const auto base = static_cast<uint32_t>(positions.size());
    const bool wantColors = !colors.empty() || !other.colors.empty();
    const bool wantUvs = !uvs.empty() || !other.uvs.empty();
    // Existing vertices are filled in first; otherwise the values pushed below would land on the
    // wrong vertices.
    if (wantColors && colors.size() < positions.size()) colors.resize(positions.size(), Color{});
    if (wantUvs && uvs.size() < positions.size()) uvs.resize(positions.size(), TexCoord{});

    // Keeps normals perpendicular under uneven scaling: stretching x by 2 turns the direction (1,
    // 1, 0) into (0.5, 1, 0).
    const Matrix4 normalMatrix = m.Inverse().Transposed();
    for (size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(m.MultiplyPoint(other.positions[i]));
        normals.push_back(i < other.normals.size() ? normalMatrix.MultiplyVector(other.normals[i]).normalized()
                                                   : Vector3::up());
        if (wantColors) colors.push_back(i < other.colors.size() ? other.colors[i] : Color{});
        if (wantUvs) uvs.push_back(i < other.uvs.size() ? other.uvs[i] : TexCoord{});
    }
    // A mirroring matrix turns clockwise into anticlockwise: swap two corners to keep fronts.
    const bool mirrored = Dot(Cross(m.MultiplyVector({1, 0, 0}), m.MultiplyVector({0, 1, 0})),
                              m.MultiplyVector({0, 0, 1})) < 0;
    indices.reserve(indices.size() + other.indices.size());
    for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        uint32_t a = other.indices[i], b = other.indices[i + 1], c = other.indices[i + 2];
        if (mirrored) std::swap(b, c);
        indices.insert(indices.end(), {base + a, base + b, base + c});
    }
}

void Mesh::SetColor(const Color& c) { colors.assign(positions.size(), c); }

void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vector3::zero());
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Vector3& a = positions[indices[i]];
        const Vector3& b = positions[indices[i + 1]];
        const Vector3& c = positions[indices[i + 2]];
        Vector3 n = Cross(b - a, c - a);  // length: twice the area
        // Adding the normals at their full length is what weights them by area.
        for (size_t k = 0; k < 3; ++k) normals[indices[i + k]] += n;
    }
    for (Vector3& n : normals) {
        n = n.normalized();
        // Vertices in no triangle, or whose normals cancel out, still need a unit normal.
        if (n.sqrMagnitude() == 0) n = Vector3::up();
    }
}

bool Mesh::Valid() const {
    const size_t n = positions.size();
    // Normals are required, while colours and uvs may be missing altogether but not in part.
    if (normals.size() != n || (!colors.empty() && colors.size() != n) || (!uvs.empty() && uvs.size() != n))
        return false;
    if (indices.size() % 3 != 0) return false;
    for (uint32_t i : indices)
        if (i >= n) return false;
    return true;
}

}  // namespace torvex
