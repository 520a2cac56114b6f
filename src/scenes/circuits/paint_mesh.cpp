/*
 * Appends coloured geometry to a caller's mesh, with AddQuad as the base for flat pieces:
 * AddNumber lays out digits as bars and PaintStrip tiles a band of ground, while AddBox copies in
 * a ready-made box. Calls only add, so many pieces can share one mesh. Colours must already be
 * linear, as Paint returns them.
 */
#include "scenes/circuits/paint_mesh.h"

#include <algorithm>
#include <cmath>

#include "platform/render/mesh_builder.h"
#include "platform/render/render_list.h"

namespace torvex::circuits {

Color Paint(float r, float g, float b) { return ToLinear({r, g, b, 1}); }

Matrix4 Placement(const Vector3& p, float headingDeg) {
    return TRS(p, Quaternion::Euler(0, headingDeg, 0), {1, 1, 1});
}

// Four vertices of its own keep each quad's normal flat and its colour from blending into a
// neighbour. The normal comes from the edges at a, so a, b and d must not lie in one line; c and d
// may coincide, which gives a triangle.
void AddQuad(Mesh& m, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Color& colour,
             const Vector3& facing) {
    Vector3 n = Cross(b - a, d - a);
    const bool flip = Dot(n, facing) < 0;
    if (flip) n = n * -1.0f;
    n = n.normalized();
    const auto base = static_cast<uint32_t>(m.positions.size());
    for (const Vector3& p : {a, b, c, d}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
        m.colors.push_back(colour);
        m.uvs.push_back({p.x, p.z});
    }
    // The winding follows the normal: when that was turned, both triangles run the other way round
    // too.
    if (flip)
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    else
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void AddBox(Mesh& m, const Vector3& size, const Vector3& center, const Color& colour, const Matrix4& place,
            const Color* top) {
    Mesh box = MakeBox(size, center);
    box.SetColor(colour);
    // MakeBox lays out its faces +x, -x, +y, ... four vertices each.
    if (top)
        for (size_t i = 8; i < 12; ++i) box.colors[i] = *top;
    m.Append(box, place);
}

namespace {

// Seven bars per digit: top, top right, bottom right, bottom, bottom left, top left, middle.
constexpr unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

}  // namespace

void AddNumber(Mesh& m, const std::string& digits, float height, float z, const Color& colour, const Matrix4& place) {
    const float w = height * 0.55f, t = height * 0.14f, gap = height * 0.25f;
    // Leaves out the gap after the last digit. For "12" at height 1, w is 0.55 and gap 0.25, so
    // total is 1.35 and x0 starts at -0.675.
    const float total = static_cast<float>(digits.size()) * (w + gap) - gap;
    float x0 = -total / 2;
    const Vector3 facing = place.MultiplyVector({0, 0, -1});
    auto bar = [&](float ax, float ay, float bx, float by) {
        auto p = [&](float x, float y) { return place.MultiplyPoint({x, y, z}); };
        AddQuad(m, p(ax, ay), p(bx, ay), p(bx, by), p(ax, by), colour, facing);
    };
    for (char ch : digits) {
        // A skipped character takes no room here but was counted in total, so anything but digits
        // shifts the number left of centre.
        if (ch < '0' || ch > '9') continue;
        const unsigned bits = kSegments[ch - '0'];
        const float l = x0, r = x0 + w, b = -height / 2, top = height / 2, mid = 0;
        if (bits & 0x01) bar(l, top - t, r, top);
        if (bits & 0x02) bar(r - t, mid, r, top);
        if (bits & 0x04) bar(r - t, b, r, mid);
        if (bits & 0x08) bar(l, b, r, b + t);
        if (bits & 0x10) bar(l, b, l + t, mid);
        if (bits & 0x20) bar(l, mid, l + t, top);
        if (bits & 0x40) bar(l, mid - t / 2, r, mid + t / 2);
        x0 += w + gap;
    }
}

void PaintStrip(Mesh& m, const CircuitLayout& layout, double from, double to, const StripPaint& paint) {
    std::vector<double> rows;
    // The floor of 0.1 m keeps a zero or negative step from looping forever. Stopping 1 mm short
    // leaves the end itself to be added once, below.
    for (double s = from; s < to - 1e-3; s += std::max(0.1, paint.step ? paint.step(s) : 1.0)) rows.push_back(s);
    for (double c : paint.alongCuts)
        for (double k : {-1.0, 0.0, 1.0}) {
            // Cuts are lap positions while the band may pass the lap's end, so each is also tried
            // a lap back and a lap ahead: on a 5000 m lap, a band from 4900 to 5100 picks up a cut
            // at 20 as 5020.
            const double at = c + k * layout.line().length();
            if (at > from + 1e-3 && at < to - 1e-3) rows.push_back(at);
        }
    rows.push_back(to);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end(), [](double a, double b) { return b - a < 1e-3; }), rows.end());

    const Vector3 up{0, 1, 0};
    std::vector<double> cuts;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const double s0 = rows[i], s1 = rows[i + 1], mid = (s0 + s1) / 2;
        auto span = [&](double s) {
            const double a = paint.inner(s), b = paint.outer(s);
            return std::pair<double, double>{std::min(a, b), std::max(a, b)};
        };
        // Not a structured binding: clang 14 (the fuzz build) cannot capture one in a lambda.
        const auto across = span(mid);
        const double lo = across.first, hi = across.second;
        cuts.assign({lo, hi});
        if (paint.lateralCuts) paint.lateralCuts(mid, cuts);
        std::sort(cuts.begin(), cuts.end());
        // Offsets outside the band are dropped; a band of no width is left with one cut and so
        // paints no cells.
        cuts.erase(std::remove_if(cuts.begin(), cuts.end(), [&](double d) { return d < lo || d > hi; }), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end(), [](double a, double b) { return b - a < 1e-3; }), cuts.end());
        const auto e0 = span(s0), e1 = span(s1);
        // Neighbouring cells of one colour become one quad.
        size_t a = 0;
        while (a + 1 < cuts.size()) {
            const Color c = paint.colour(mid, (cuts[a] + cuts[a + 1]) / 2);
            size_t b = a + 1;
            while (b + 1 < cuts.size() && paint.colour(mid, (cuts[b] + cuts[b + 1]) / 2) == c) ++b;
            // The cuts were chosen at the row's middle, so each end clamps them to the band's own
            // edges there: a cut at 2.5 becomes 2.0 where the band stops at 2.0.
            auto at = [&](double s, const std::pair<double, double>& edge, double d) {
                return layout.RoadPoint(s, std::clamp(d, edge.first, edge.second), paint.lift);
            };
            AddQuad(m, at(s0, e0, cuts[a]), at(s1, e1, cuts[a]), at(s1, e1, cuts[b]), at(s0, e0, cuts[b]), c, up);
            a = b;
        }
    }
}

}  // namespace torvex::circuits
