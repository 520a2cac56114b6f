// The static colliders' grid of cells: what a ray gets back, wherever the colliders are filed (in
// the table of cells over their bounds, or in the map for those too far off for it), as the
// table grows, and as colliders are moved and removed; and the meshes it leaves out because the
// ray passes wide of their triangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/physics/internal/mesh_ray_grid.h"
#include "platform/physics/internal/static_grid.h"
#include "platform/physics/internal/world_impl.h"

namespace torvex::physics_internal {
namespace {

constexpr float kCell = StaticGrid::kCellSize;

/// The segment from..to as the grid takes it.
StaticGrid::Ray Segment(const btVector3& from, const btVector3& to) {
    StaticGrid::Ray ray;
    ray.from = from;
    ray.to = to;
    ray.length = (to - from).length();
    const btVector3 dir = (to - from) / ray.length;
    for (int i = 0; i < 3; ++i) {
        ray.inverseDir[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
        ray.signs[i] = ray.inverseDir[i] < 0.0f;
    }
    return ray;
}

/// Colliders by name, filed in a grid.
struct Field {
    explicit Field(int64_t maxWindowCells) : grid(maxWindowCells) {}

    struct Item {
        std::string name;
        btVector3 lo, hi;
        ColliderRec rec;
        bool filed = false;
    };

    /// Files (or moves) `name` over bounds lo..hi, a mesh with its triangles' grid `mesh`.
    void File(const std::string& name, const btVector3& lo, const btVector3& hi,
              std::unique_ptr<MeshRayGrid> mesh = nullptr) {
        Item* item = Find(name);
        if (!item) item = &items.emplace_back(Item{name, lo, hi, {}, false});
        item->lo = lo;
        item->hi = hi;
        item->rec.rayGrid = std::move(mesh);
        ASSERT_TRUE(grid.Insert(item->rec, lo, hi, false)) << name;
        item->filed = true;
    }
    /// Bounds within the cells x0..x1 by z0..z1, between heights y0 and y1 (m).
    void FileCells(const std::string& name, int x0, int z0, int x1, int z1, float y0, float y1) {
        File(name, {x0 * kCell + 1, y0, z0 * kCell + 1}, {x1 * kCell + kCell - 1, y1, z1 * kCell + kCell - 1});
    }
    void Remove(const std::string& name) {
        Item* item = Find(name);
        grid.Remove(item->rec);
        item->filed = false;
    }
    Item* Find(const std::string& name) {
        for (Item& item : items)
            if (item.name == name) return &item;
        return nullptr;
    }

    std::vector<std::string> Near(const btVector3& from, const btVector3& to) {
        std::vector<ColliderRec*> found;
        grid.Near(Segment(from, to), false, found);
        std::vector<std::string> names;
        for (ColliderRec* c : found)
            for (const Item& item : items)
                if (&item.rec == c) names.push_back(item.name);
        return names;
    }
    /// Every filed collider whose bounds the segment crosses, by the same bounds test.
    std::vector<std::string> Crossed(const btVector3& from, const btVector3& to) const {
        const StaticGrid::Ray ray = Segment(from, to);
        std::vector<std::string> names;
        for (const Item& item : items) {
            const btVector3 bounds[2] = {item.lo, item.hi};
            btScalar enter = 0;
            if (item.filed && btRayAabb2(ray.from, ray.inverseDir, ray.signs, bounds, enter, 0, ray.length))
                names.push_back(item.name);
        }
        return names;
    }

    StaticGrid grid;
    std::deque<Item> items;  // stable addresses
};

using Names = std::vector<std::string>;

// A table of 16 cells at most: colliders that share cells, one that reaches past what the table
// may cover (its far cells go to the map), and one that makes the table grow over some of them.
TEST(StaticGridTest, CollidersSharingACellComeInTheOrderFiledWhereverTheCellIsKept) {
    Field field(16);
    field.FileCells("A", 0, 0, 0, 0, 0, 1);
    field.FileCells("B", 0, 0, 1, 1, 0, 1);       // the table grows to 2 by 2 under A
    field.FileCells("Long", 0, 1, 9, 1, 2, 3);    // 10 by 2 cells is too many: x 2..9 in the map
    field.FileCells("Long2", 0, 1, 9, 1, 2, 3);   // the same cells, filed after
    field.FileCells("Post", 3, 0, 3, 0, 0, 1);    // the table grows to 4 by 2, over Long's x 2..3
    field.FileCells("Far", 100000, -100000, 100000, -100000, 0, 1);  // 1600 km off: in the map

    auto down = [](float cellX, float cellZ) {
        const btVector3 at((cellX + 0.5f) * kCell, 10, (cellZ + 0.5f) * kCell);
        return std::pair{at, at - btVector3(0, 20, 0)};
    };
    struct Case {
        const char* what;
        std::pair<btVector3, btVector3> ray;
        Names expected;
    } cases[] = {
        {"a cell moved when the table grew", down(0, 0), {"A", "B"}},
        {"a cell taken into the table from the map", down(3, 1), {"Long", "Long2"}},
        {"a cell still in the map", down(6, 1), {"Long", "Long2"}},
        {"a cell the table grew for", down(3, 0), {"Post"}},
        {"a cell far off", down(100000, -100000), {"Far"}},
        {"an empty cell", down(5, 5), {}},
        {"along the row, in the table and the map: each once",
         {{-kCell, 2.5f, 1.5f * kCell}, {11 * kCell, 2.5f, 1.5f * kCell}}, {"Long", "Long2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(field.Near(c.ray.first, c.ray.second), c.expected) << c.what;

    field.Remove("Long");
    field.Remove("Far");
    EXPECT_EQ(field.Near(down(3, 1).first, down(3, 1).second), Names{"Long2"});
    EXPECT_EQ(field.Near(down(6, 1).first, down(6, 1).second), Names{"Long2"});
    EXPECT_EQ(field.Near(down(100000, -100000).first, down(100000, -100000).second), Names{});
    // Filed again, it comes after the one that stayed.
    field.FileCells("Long", 0, 1, 9, 1, 2, 3);
    EXPECT_EQ(field.Near(down(6, 1).first, down(6, 1).second), (Names{"Long2", "Long"}));
}

// Random boxes, some of them moved or removed, against a test of every box's bounds: with the
// full table, and with a table of a few cells that leaves most of them to the map.
TEST(StaticGridTest, ARayGetsEveryColliderWhoseBoundsItCrossesOnce) {
    for (const int64_t window : {StaticGrid::kMaxWindowCells, int64_t{12}}) {
        SCOPED_TRACE("table of at most " + std::to_string(window) + " cells");
        Field field(window);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> place(-300, 300), size(0.5f, 40), height(0, 3);
        auto fileRandom = [&](const std::string& name) {
            const btVector3 lo(place(rng), height(rng), place(rng));
            const float wide = size(rng) * (rng() % 8 == 0 ? 10 : 1);  // some over more than 64 cells
            field.File(name, lo, lo + btVector3(wide, 1 + height(rng), size(rng)));
        };
        for (int i = 0; i < 120; ++i) fileRandom("Box" + std::to_string(i));
        std::uniform_real_distribution<float> unit(-1, 1);
        auto check = [&](int round) {
            for (int r = 0; r < 300; ++r) {
                const btVector3 from(place(rng) * 1.2f, height(rng) + 0.5f, place(rng) * 1.2f);
                const float reach = r % 3 == 0 ? 1.5f : (r % 3 == 1 ? 40.0f : 700.0f);
                btVector3 dir(unit(rng), r % 3 == 0 ? -4.0f : 0.1f * unit(rng), unit(rng));
                const btVector3 to = from + dir.normalized() * reach;
                Names got = field.Near(from, to), want = field.Crossed(from, to);
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
                ASSERT_EQ(got, want) << "round " << round << " ray " << r;
            }
        };
        check(0);
        for (int i = 0; i < 120; i += 3) field.Remove("Box" + std::to_string(i));
        for (int i = 1; i < 120; i += 3) fileRandom("Box" + std::to_string(i));  // moved
        check(1);
    }
}

/// Triangles in world metres, with their bounds.
struct Mesh {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    btVector3 lo{BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT}, hi = -lo;
    void Quad(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& d) {
        const int base = static_cast<int>(vertices.size() / 3);
        for (const btVector3& v : {a, b, c, d}) {
            vertices.insert(vertices.end(), {v.x(), v.y(), v.z()});
            lo.setMin(v);
            hi.setMax(v);
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
    }
};

/// A bend of a circuit: a sloping road ribbon on an arc about (cx, cz), and a barrier standing
/// along either edge in blocks, as the circuits build them. The barriers' bounds take in most of
/// the road.
std::vector<std::pair<std::string, Mesh>> Bend(float cx, float cz, float radius, float from, float to) {
    std::vector<std::pair<std::string, Mesh>> meshes;
    auto at = [&](float a, float r, float y) { return btVector3(cx + r * std::cos(a), y, cz + r * std::sin(a)); };
    constexpr int kRows = 24;
    auto height = [&](int i) { return 0.05f * static_cast<float>(i); };
    Mesh road;
    for (int i = 0; i < kRows; ++i) {
        const float a0 = from + (to - from) * static_cast<float>(i) / kRows, a1 = from + (to - from) * static_cast<float>(i + 1) / kRows;
        road.Quad(at(a0, radius - 6, height(i)), at(a0, radius + 6, height(i)), at(a1, radius - 6, height(i + 1)),
                  at(a1, radius + 6, height(i + 1)));
    }
    meshes.emplace_back("Road", std::move(road));
    for (const float side : {-7.0f, 7.0f})
        for (int block = 0; block < 3; ++block) {
            Mesh wall;
            for (int i = block * kRows / 3; i < (block + 1) * kRows / 3; ++i) {
                const float a0 = from + (to - from) * static_cast<float>(i) / kRows;
                const float a1 = from + (to - from) * static_cast<float>(i + 1) / kRows;
                wall.Quad(at(a0, radius + side, height(i) - 0.6f), at(a1, radius + side, height(i + 1) - 0.6f),
                          at(a0, radius + side, height(i) + 1.2f), at(a1, radius + side, height(i + 1) + 1.2f));
            }
            meshes.emplace_back("Barrier" + std::string(side < 0 ? "In" : "Out") + std::to_string(block), std::move(wall));
        }
    return meshes;
}

// Bends of barriers and road, and boxes among them, filed twice: as meshes with their triangles,
// and as plain bounds. A ray must get back, in the same order, every collider of the plain list
// but the meshes it cannot hit, so the nearest hit is the same; and it must be spared most of
// the meshes whose bounds alone it crosses.
TEST(StaticGridTest, AMeshIsLeftOutOnlyWhereTheRayCannotHitItAndTheRestKeepTheirOrder) {
    Field meshes(StaticGrid::kMaxWindowCells), bounds(StaticGrid::kMaxWindowCells);
    std::vector<std::string> names;
    const std::vector<std::array<float, 5>> bends{
        {0, 0, 60, 0, 2.4f}, {0, 0, 60, 2.4f, 4.0f}, {150, -40, 25, -1.0f, 2.0f}, {-120, 80, 140, 4.0f, 4.6f}};
    int bend = 0;
    for (const auto& [cx, cz, r, a0, a1] : bends) {
        for (auto& [name, mesh] : Bend(cx, cz, r, a0, a1)) {
            const std::string id = name + std::to_string(bend);
            auto grid = MeshRayGrid::Make(mesh.vertices, mesh.indices);
            ASSERT_TRUE(grid) << grid.error();
            meshes.File(id, mesh.lo, mesh.hi, std::move(*grid));
            bounds.File(id, mesh.lo, mesh.hi);
        }
        ++bend;
    }
    for (int i = 0; i < 12; ++i) {  // posts, kept wherever their bounds are crossed
        const btVector3 lo(-100.0f + 17.0f * i, 0, -50.0f + 9.0f * i);
        meshes.File("Post" + std::to_string(i), lo, lo + btVector3(1, 2, 1));
        bounds.File("Post" + std::to_string(i), lo, lo + btVector3(1, 2, 1));
    }

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> across(-9, 9), along(-0.2f, 1.2f), height(-0.5f, 1.5f), unit(-1, 1);
    int plainMeshes = 0, keptMeshes = 0, hits = 0;
    for (int r = 0; r < 4000; ++r) {
        SCOPED_TRACE("ray " + std::to_string(r));
        const auto& [cx, cz, radius, a0, a1] = bends[rng() % bends.size()];  // about a bend, and past its ends
        const float a = a0 + (a1 - a0) * along(rng), off = radius + across(rng);
        const btVector3 from(cx + off * std::cos(a), height(rng), cz + off * std::sin(a));
        const float reach = r % 3 == 0 ? 1.2f : (r % 3 == 1 ? 15.0f : 400.0f);
        btVector3 dir(unit(rng), r % 3 == 0 ? -5.0f : 0.05f * unit(rng), unit(rng));
        const btVector3 to = from + dir.normalized() * reach;
        const Names plain = bounds.Near(from, to), kept = meshes.Near(from, to);

        // The nearest hit of a list tried in its order, the first of equals winning.
        auto nearest = [&](const Names& list, int& meshCount) {
            std::pair<std::string, btScalar> best{"", 1};
            for (const std::string& name : list) {
                const MeshRayGrid* grid = meshes.Find(name)->rec.rayGrid.get();
                if (!grid) continue;
                ++meshCount;
                btVector3 normal;
                if (grid->Raycast(from, to, best.second, normal)) best.first = name;
            }
            return best;
        };
        const auto want = nearest(plain, plainMeshes), got = nearest(kept, keptMeshes);
        EXPECT_EQ(got, want);
        if (!want.first.empty()) ++hits;

        size_t next = 0;  // kept, in plain's order
        for (const std::string& name : plain) {
            const bool isKept = next < kept.size() && kept[next] == name;
            if (isKept) ++next;
            if (meshes.Find(name)->rec.rayGrid) {
                btScalar fraction = 1;
                btVector3 normal;
                EXPECT_TRUE(isKept || !meshes.Find(name)->rec.rayGrid->Raycast(from, to, fraction, normal))
                    << name << " can be hit but was left out";
            } else {
                EXPECT_TRUE(isKept) << name << " is no mesh but was left out";
            }
        }
        ASSERT_EQ(next, kept.size()) << "a collider came back out of order or twice";
    }
    EXPECT_GT(hits, 600) << "a good share of the rays meet a road or a barrier";
    EXPECT_LT(keptMeshes * 4, plainMeshes * 3) << "a good share of the meshes whose bounds a ray crosses are out of its reach";
}

}  // namespace
}  // namespace torvex::physics_internal
