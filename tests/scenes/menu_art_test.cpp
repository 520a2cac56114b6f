// The menus' pictures: every name drawn, each circuit's picture its own outline with the start
// line at the finish and the arrow pointing the way round, a card for a file that cannot be
// read, and the turning preview's model lying flat along the circuit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/circuit_catalogue.h"
#include "platform/engine/log.h"
#include "platform/render/sprite_registry.h"
#include "scenes/circuits/centreline.h"
#include "scenes/circuits/circuit_file.h"
#include "scenes/circuits/circuit_scenes.h"
#include "scenes/menu_art.h"

namespace torvex::menu_art {
namespace {

struct Px {
    int r, g, b, a;
};

Px At(const RgbaImage& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

bool Opaque(const Px& p) { return p.a >= 250; }
bool CheckWhite(const Px& p) { return Opaque(p) && p.r >= 245 && p.g >= 245 && p.b >= 245; }
bool CheckBlack(const Px& p) { return Opaque(p) && p.r <= 12 && p.g <= 12 && p.b <= 12; }
bool Amber(const Px& p) { return Opaque(p) && p.r >= 230 && p.g >= 150 && p.g <= 215 && p.b <= 90; }

double OpaqueShare(const RgbaImage& img) {
    long n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += Opaque(At(img, x, y));
    return static_cast<double>(n) / (static_cast<double>(img.width) * img.height);
}

const RgbaImage& Sprite(std::string_view name) {
    const SpriteRegistry::Entry* e = Sprites().Find(name);
    EXPECT_NE(e, nullptr) << name;
    static const RgbaImage none;
    return e ? e->image : none;
}

/// Pixels where two pictures of one size differ by more than `by` in a channel, as a share of all.
double Difference(const RgbaImage& a, const RgbaImage& b, int by = 64) {
    if (a.width != b.width || a.height != b.height) return 1;
    long n = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        bool differs = false;
        for (size_t k = 0; k < 4; ++k) differs |= std::abs(a.pixels[i + k] - b.pixels[i + k]) > by;
        n += differs;
    }
    return static_cast<double>(n) / (static_cast<double>(a.width) * a.height);
}

void ForgetCircuitArt() {
    for (const Circuit& c : CircuitCatalogue::All()) {
        Sprites().Remove(c.selectionSprite);
        Sprites().Remove(c.selectionBackground);
    }
}

circuits::CircuitData Load(const Circuit& c) {
    auto data = circuits::LoadCircuitFile(circuits::CircuitFilePath(c.number, c.scene));
    EXPECT_TRUE(data) << (data ? "" : data.error());
    return data ? *data : circuits::CircuitData{};
}

// --- The menus' own pictures -----------------------------------------------------------------

TEST(MenuArtTest, EveryNameIsDrawnAndAPictureThereIsKept) {
    const std::vector<std::string_view> names = {kPadlock,  kPrice500, kPrice750, kPrice1000, kYear2018,   kYear2019, kYear2020,
                                                 kYear2021, kYear2022, kCoin,     kGift,      kLap1,       kLap3,     kLap5,
                                                 kLap10,    kDiffEasy, kDiffMedium, kDiffHard, kLogo};
    for (auto name : names) Sprites().Remove(name);
    RegisterMenuArt();
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const RgbaImage& img = Sprite(names[i]);
        ASSERT_FALSE(img.empty());
        EXPECT_GE(std::min(img.width, img.height), 128);
        EXPECT_LE(std::max(img.width, img.height), 1024);
        // A drawing on a clear background: clear corners, and a fair share of it opaque.
        for (auto [x, y] : {std::pair{0, 0}, {img.width - 1, 0}, {0, img.height - 1}, {img.width - 1, img.height - 1}})
            EXPECT_EQ(At(img, x, y).a, 0) << x << "," << y;
        EXPECT_GT(OpaqueShare(img), 0.2);
        // No two alike: each badge of a set carries its own number, word or colour.
        for (size_t j = 0; j < i; ++j) EXPECT_GT(Difference(img, Sprite(names[j])), 0.02) << "same as " << names[j];
    }

    // A name already registered keeps its picture; the rest stay as drawn.
    Sprites().Register(std::string(kCoin), RgbaImage(8, 8, {1, 0, 0, 1}));
    const uint64_t before = Sprites().Find(kLogo)->revision;
    RegisterMenuArt();
    EXPECT_EQ(Sprite(kCoin).width, 8);
    EXPECT_EQ(Sprites().Find(kLogo)->revision, before);
}

// --- Circuit pictures ------------------------------------------------------------------------

class CircuitArtTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { RegisterCircuitArt(); }
};

/// Lap positions (m) of the centreline, every metre, and where each falls in the picture.
struct Samples {
    std::vector<double> s;
    std::vector<std::pair<float, float>> px;
};

Samples Sample(const circuits::Centreline& line, const PictureFrame& f) {
    Samples out;
    for (double s = 0; s < line.length(); s += 1) {
        const Vector3 p = line.Position(s);
        out.s.push_back(s);
        out.px.push_back({f.X(p), f.Y(p)});
    }
    return out;
}

TEST_P(CircuitArtTest, PictureShowsTheOutlineTheLineAndTheWayRound) {
    const Circuit& c = *CircuitCatalogue::BySelection(GetParam());
    const circuits::CircuitData data = Load(c);
    const circuits::Centreline line(data.controlPoints);
    const RgbaImage& img = Sprite(c.selectionSprite);
    ASSERT_EQ(img.width, kCircuitPicturePx);
    ASSERT_EQ(img.height, kCircuitPicturePx);
    EXPECT_EQ(Sprite(c.selectionBackground).width, kBackgroundWidthPx);

    // Scaled to fit, with a margin: the longer side spans most of the picture.
    const PictureFrame f = CircuitPictureFrame(data);
    ASSERT_GT(f.scale, 0);
    const Samples samples = Sample(line, f);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (auto [x, y] : samples.px) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    EXPECT_GE(std::min(x0, y0), 20.0f);
    EXPECT_LE(std::max(x1, y1), kCircuitPicturePx - 20.0f);
    EXPECT_GT(std::max(x1 - x0, y1 - y0), 0.7f * kCircuitPicturePx);

    // The outline in its true shape: the whole centreline lies on the drawn track, which is a
    // line and not a filled shape.
    int off = 0;
    for (auto [x, y] : samples.px) off += !Opaque(At(img, static_cast<int>(x), static_cast<int>(y)));
    EXPECT_EQ(off, 0) << "centreline points off the drawn track";
    const double share = OpaqueShare(img);
    EXPECT_GT(share, 0.04);
    EXPECT_LT(share, 0.45);

    // The chequered line where the finish falls, and nowhere else on the lap.
    auto checksNear = [&](float cx, float cy, float r) {
        int white = 0, black = 0;
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
                if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= r) white += CheckWhite(At(img, x, y)), black += CheckBlack(At(img, x, y));
        return std::min(white, black);
    };
    const Vector3 finish = line.Position(data.finish);
    EXPECT_GE(checksNear(f.X(finish), f.Y(finish), 8), 6);
    size_t farthest = 0;
    for (size_t i = 0; i < samples.px.size(); ++i)
        if (std::hypot(samples.px[i].first - f.X(finish), samples.px[i].second - f.Y(finish)) >
            std::hypot(samples.px[farthest].first - f.X(finish), samples.px[farthest].second - f.Y(finish)))
            farthest = i;
    EXPECT_EQ(checksNear(samples.px[farthest].first, samples.px[farthest].second, 14), 0);

    // The arrow: by the line, pointing the way round. Its head, the only part thick enough to
    // hold a disc 8 px across, lies further round the lap than the middle of its shaft.
    auto lapAt = [&](float x, float y) {  // (px along the lap from the finish) of the nearest centreline point
        size_t best = 0;
        for (size_t i = 0; i < samples.px.size(); ++i)
            if (std::hypot(samples.px[i].first - x, samples.px[i].second - y) <
                std::hypot(samples.px[best].first - x, samples.px[best].second - y))
                best = i;
        double ahead = line.Wrap(samples.s[best] - data.finish);
        if (ahead > line.length() / 2) ahead -= line.length();
        return static_cast<float>(ahead) * f.scale;
    };
    auto thick = [&](int x, int y) {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                if (dx * dx + dy * dy <= 16 && !Amber(At(img, x + dx, y + dy))) return false;
        return true;
    };
    struct Centroid {
        double x = 0, y = 0;
        int n = 0;
    } headPart, shaftPart;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (!Amber(At(img, x, y))) continue;
            EXPECT_LT(std::hypot(x + 0.5f - f.X(finish), y + 0.5f - f.Y(finish)), 110) << "arrow pixel far from the line";
            Centroid& part = thick(x, y) ? headPart : shaftPart;
            part.x += x + 0.5, part.y += y + 0.5, part.n += 1;
        }
    ASSERT_GT(shaftPart.n, 150);
    ASSERT_GT(headPart.n, 0);
    const float headLap = lapAt(static_cast<float>(headPart.x / headPart.n), static_cast<float>(headPart.y / headPart.n));
    const float shaftLap = lapAt(static_cast<float>(shaftPart.x / shaftPart.n), static_cast<float>(shaftPart.y / shaftPart.n));
    EXPECT_GT(headLap, shaftLap + 10) << "the arrow's head points back";
}

std::string CircuitName(const ::testing::TestParamInfo<int>& info) {
    std::string name = "c" + std::to_string(info.param) + "_";
    for (char ch : CircuitCatalogue::BySelection(info.param)->scene)
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CircuitArtTest, ::testing::Range(1, CircuitCatalogue::kCount + 1), CircuitName);

TEST(CircuitArtTest, EveryCircuitHasItsOwnPictureAndBackground) {
    ForgetCircuitArt();
    RegisterCircuitArt();
    const auto all = CircuitCatalogue::All();
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            EXPECT_GT(Difference(Sprite(all[i].selectionSprite), Sprite(all[j].selectionSprite)), 0.02)
                << all[i].scene << " and " << all[j].scene;
            EXPECT_GT(Difference(Sprite(all[i].selectionBackground), Sprite(all[j].selectionBackground), 6), 0.01)
                << all[i].scene << " and " << all[j].scene;
        }

    // A name already registered keeps its picture; one missing is drawn again.
    Sprites().Register(std::string(all[0].selectionSprite), RgbaImage(8, 8, {1, 0, 0, 1}));
    Sprites().Remove(all[0].selectionBackground);
    RegisterCircuitArt();
    EXPECT_EQ(Sprite(all[0].selectionSprite).width, 8);
    EXPECT_EQ(Sprite(all[0].selectionBackground).width, kBackgroundWidthPx);
}

TEST(CircuitArtTest, AFileThatCannotBeReadGetsACardWithOneLogLine) {
    // A copy of the circuit files with Monaco's spoiled.
    const auto root = std::filesystem::temp_directory_path() / ("menu-art-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "circuits");
    for (const Circuit& c : CircuitCatalogue::All()) {
        const std::filesystem::path from = circuits::CircuitFilePath(c.number, c.scene);
        std::filesystem::copy_file(from, root / "circuits" / from.filename());
    }
    const Circuit& monaco = *CircuitCatalogue::BySceneName("Monaco");
    const std::filesystem::path spoiled = root / "circuits" / std::filesystem::path(circuits::CircuitFilePath(6, "Monaco")).filename();
    std::ofstream(spoiled, std::ios::trunc) << "{ \"format\": 1, ";

    const char* previous = std::getenv("TORVEX_DATA_ROOT");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("TORVEX_DATA_ROOT", root.c_str(), 1);
    ForgetCircuitArt();
    std::vector<std::string> lines;
    {
        LogCapture log;
        RegisterCircuitArt();
        EXPECT_TRUE(log.lines().empty()) << "nothing is read before a picture is shown";
        for (const Circuit& c : CircuitCatalogue::All()) {
            (void)Sprite(c.selectionSprite);
            (void)Sprite(c.selectionBackground);
        }
        ::setenv("TORVEX_DATA_ROOT", "/nonexistent", 1);  // each was bound to its file at registration
        Sprites().Trim(0);
        for (const Circuit& c : CircuitCatalogue::All()) {
            (void)Sprite(c.selectionSprite);
            (void)Sprite(c.selectionBackground);
        }
        lines = log.lines();
    }
    if (saved) ::setenv("TORVEX_DATA_ROOT", saved->c_str(), 1);
    else ::unsetenv("TORVEX_DATA_ROOT");
    std::filesystem::remove_all(root);

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(spoiled.filename().string()), std::string::npos) << lines[0];
    // The card: a plain panel, nothing like a track; its background still the venue's.
    const RgbaImage& card = Sprite(monaco.selectionSprite);
    EXPECT_EQ(card.width, kCircuitPicturePx);
    EXPECT_GT(OpaqueShare(card), 0.7);
    EXPECT_EQ(Sprite(monaco.selectionBackground).width, kBackgroundWidthPx);
    // Every other circuit drawn from its file.
    for (const Circuit& c : CircuitCatalogue::All())
        if (c.number != monaco.number) {
            EXPECT_LT(OpaqueShare(Sprite(c.selectionSprite)), 0.45) << c.scene;
        }
    ForgetCircuitArt();  // the next test draws from the real files again
}

// --- The turning preview ---------------------------------------------------------------------

/// Distances in the ground plane from points to a set of points, on a grid of `cell` metres.
class Nearby {
public:
    Nearby(std::vector<std::pair<float, float>> points, float cell) : points_(std::move(points)), cell_(cell) {
        for (size_t i = 0; i < points_.size(); ++i) grid_[Key(points_[i].first, points_[i].second)].push_back(i);
    }
    /// The nearest point's distance, when within `cell`; else `cell`.
    float Distance(float x, float z) const {
        float best = cell_;
        const long cx = Cell(x), cz = Cell(z);
        for (long i = cx - 1; i <= cx + 1; ++i)
            for (long j = cz - 1; j <= cz + 1; ++j)
                if (auto it = grid_.find(i * 1000003L + j); it != grid_.end())
                    for (size_t k : it->second)
                        best = std::min(best, std::hypot(points_[k].first - x, points_[k].second - z));
        return best;
    }

private:
    long Cell(float v) const { return static_cast<long>(std::floor(v / cell_)); }
    long Key(float x, float z) const { return Cell(x) * 1000003L + Cell(z); }
    std::vector<std::pair<float, float>> points_;
    float cell_;
    std::map<long, std::vector<size_t>> grid_;
};

TEST_P(CircuitArtTest, PreviewIsAFlatRibbonAlongTheCircuit) {
    const Circuit& c = *CircuitCatalogue::BySelection(GetParam());
    const circuits::CircuitData data = Load(c);
    const circuits::Centreline line(data.controlPoints);
    constexpr float size = 2.5f;  // (m)
    const Mesh m = CircuitPreviewMesh(data, size);

    ASSERT_TRUE(m.Valid());
    ASSERT_GT(m.triangleCount(), 100u);
    ASSERT_EQ(m.colors.size(), m.vertexCount());
    // Centred, its longest side `size`, low.
    const Bounds b = m.bounds();
    EXPECT_NEAR(b.center().x, 0, 1e-3f);
    EXPECT_NEAR(b.center().y, 0, 1e-3f);
    EXPECT_NEAR(b.center().z, 0, 1e-3f);
    EXPECT_NEAR(std::max(b.size().x, b.size().z), size, 0.01f * size);
    EXPECT_LT(b.size().y, 0.05f * size);
    // Flat: every normal up, every triangle facing up.
    for (const Vector3& n : m.normals) ASSERT_EQ(n, Vector3::up());
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vector3 &p = m.positions[m.indices[t]], &q = m.positions[m.indices[t + 1]], &r = m.positions[m.indices[t + 2]];
        ASSERT_GE(Cross(q - p, r - p).y, -1e-9f) << "triangle " << t / 3 << " faces down";
    }

    // Along the circuit, scaled as the header says: every vertex within the road's half width
    // of the centreline, and the centreline covered all round.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (double s = 0; s < line.length(); s += 0.5) {
        const Vector3 p = line.Position(s);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    const float longest = std::max(maxX - minX, maxZ - minZ), half = kPreviewRoadShare * longest / 2;
    const float k = size / (longest + 2 * half);
    std::vector<std::pair<float, float>> centreline;
    for (double s = 0; s < line.length(); s += 1) {
        const Vector3 p = line.Position(s);
        centreline.push_back({(p.x - (minX + maxX) / 2) * k, (p.z - (minZ + maxZ) / 2) * k});
    }
    const Nearby nearCentreline(centreline, 3 * half * k);
    int astray = 0;
    for (const Vector3& p : m.positions) astray += nearCentreline.Distance(p.x, p.z) > (half + 0.6f) * k;
    EXPECT_EQ(astray, 0) << "vertices off the road";
    std::vector<std::pair<float, float>> vertices;
    for (const Vector3& p : m.positions) vertices.push_back({p.x, p.z});
    const Nearby nearVertex(vertices, 3 * half * k);
    int bare = 0;
    for (auto [x, z] : centreline) bare += nearVertex.Distance(x, z) > (half + 3) * k;
    EXPECT_EQ(bare, 0) << "centreline points with no road";

    // The start line's dark checks at the finish, and only there.
    const Vector3 f = line.Position(data.finish);
    const float fx = (f.x - (minX + maxX) / 2) * k, fz = (f.z - (minZ + maxZ) / 2) * k;
    int checks = 0;
    for (size_t i = 0; i < m.vertexCount(); ++i)
        if (m.colors[i].r < 0.1f) {
            ++checks;
            EXPECT_LT(std::hypot(m.positions[i].x - fx, m.positions[i].z - fz), 2 * half * k);
        }
    EXPECT_GE(checks, 8);
}

}  // namespace
}  // namespace torvex::menu_art
