#pragma once
// Meshes painted by vertex colour: the circuit's scenery is drawn with two materials only, so
// its colours ride on the vertices (linear values, as the renderer multiplies them).

#include <functional>
#include <string>
#include <vector>

#include "platform/render/mesh.h"
#include "scenes/circuits/circuit_layout.h"

namespace torvex::circuits {

/// The vertex colour that shows as the sRGB colour (r, g, b) under a white material.
Color Paint(float r, float g, float b);
inline Color Paint(const Color& srgb) { return Paint(srgb.r, srgb.g, srgb.b); }

/// A local frame standing at `p`, its z along `headingDeg` (0 faces +z, positive turns right).
Matrix4 Placement(const Vector3& p, float headingDeg);

/// Quad a, b, c, d in order round its edge, turned to face where `facing` points. Uvs are the
/// world x and z (patterns stay put across pieces).
void AddQuad(Mesh& m, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Color& colour,
             const Vector3& facing);

/// A box of `size` around `center`, moved by `place`; its top face `top` when given.
void AddBox(Mesh& m, const Vector3& size, const Vector3& center, const Color& colour,
            const Matrix4& place = Matrix4::Identity(), const Color* top = nullptr);

/// `digits` in bars on the plane z = `z` of `place`, facing -z, `height` tall, centred on x = 0
/// and y = 0.
void AddNumber(Mesh& m, const std::string& digits, float height, float z, const Color& colour, const Matrix4& place);

/// A band of ground between two lateral offsets, cut into cells that each take one colour:
/// markings and stripes without textures.
struct StripPaint {
    std::function<double(double s)> inner, outer;  ///< (m) signed offsets of the band's edges
    float lift = 0;                                 ///< (m) above the road surface
    /// (m) the row length at s: short where the band bends or its paint changes quickly.
    std::function<double(double s)> step;
    /// Extra lap positions where the paint changes (rows end there).
    std::vector<double> alongCuts;
    /// Extra offsets where the paint changes across the row that starts at s.
    std::function<void(double s, std::vector<double>& cuts)> lateralCuts;
    /// The colour of the cell around (s, d).
    std::function<Color(double s, double d)> colour;
};

/// Paints the band over [from, to] of the lap (to may pass the lap's end).
void PaintStrip(Mesh& m, const CircuitLayout& layout, double from, double to, const StripPaint& paint);

}  // namespace torvex::circuits
