#pragma once
// Procedural meshes: the shapes circuits and cars are made of. Each has outward normals,
// front faces clockwise from outside (see mesh.h) and uvs in metres along its surface, so
// material patterns keep their size whatever the shape.

#include <vector>

#include "platform/render/mesh.h"

namespace torvex {

/// A box of edge lengths `size` around `center`: 24 vertices, 12 triangles.
Mesh MakeBox(const Vector3& size, const Vector3& center = Vector3::zero());

/// A closed cylinder along y, centred on the origin, with `segments` sides (at least 3).
Mesh MakeCylinder(float radius, float height, int segments = 24);

/// A sphere of `rings` bands from pole to pole and `segments` around (at least 2 and 3).
Mesh MakeSphere(float radius, int rings = 8, int segments = 12);

/// One point of a cross-section: metres to the right of the path and up from it.
struct ProfilePoint {
    float right = 0, up = 0;
};

struct ExtrudeOptions {
    bool closedPath = false;     ///< the path loops: its last point joins its first
    bool closedProfile = false;  ///< the profile's last point joins its first (a barrier's block)
    bool capEnds = false;        ///< fill both ends of an open path (convex closed profiles)
    /// Optional, one per path point: the profile's right and up scaled there (a nose cone).
    std::vector<float> widthScale, heightScale;
};

/// The cross-section `profile` swept along `path` (road, kerb, barrier). The profile runs
/// clockwise seen from behind, looking along the path: walking left to right across its top,
/// the surface faces up. Each profile segment is flat shaded; u runs along the profile and v
/// along the path, both in metres. The path's frame keeps world up (roads do not bank here).
Mesh ExtrudeAlong(const std::vector<Vector3>& path, const std::vector<ProfilePoint>& profile,
                  const ExtrudeOptions& options = {});

/// A mesh of given triangles (three indices each, front clockwise) with smooth normals and
/// uvs from x and z: how a physics mesh becomes a visible one.
Mesh MeshFromTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& triangles);

}  // namespace torvex
