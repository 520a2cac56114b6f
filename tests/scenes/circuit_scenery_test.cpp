// The circuits' visible world: built only when asked (never in headless races), every surface
// and barrier dressed, nothing standing on the track or the pit lane, kerbs striped in bends,
// boards at the braking points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/circuit_catalogue.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_list.h"
#include "scenes/circuits/circuit_builder.h"
#include "scenes/circuits/circuit_file.h"
#include "scenes/circuits/circuit_layout.h"
#include "scenes/circuits/circuit_scenery.h"
#include "scenes/circuits/circuit_scenes.h"
#include "scenes/circuits/venue.h"
#include "scenes/looks.h"
#include "scenes/tiny_circuit.h"

namespace torvex::circuits {
namespace {

template <class T>
std::vector<T*> ComponentsOf(const GameObject& g) {
    std::vector<T*> out;
    for (const auto& c : g.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

int CountRenderers(const Scene& s) {
    int n = 0;
    for (const auto& g : s.objects()) n += static_cast<int>(ComponentsOf<MeshRenderer>(*g).size());
    return n;
}

const Mesh* MeshOf(const Scene& s, std::string_view name) {
    GameObject* g = s.FindIncludingInactive(name);
    auto* r = g ? g->GetComponent<MeshRenderer>() : nullptr;
    return r ? r->mesh.get() : nullptr;
}

/// How far points stand beyond the fenced track, by the centreline's own projection: past
/// the barrier line, and clear of the pit lane and its walls.
class Fence {
public:
    explicit Fence(const CircuitLayout& layout) : layout_(layout) {
        const CircuitData& c = layout.data();
        for (double x = 0; x <= layout.pitLength(); x += 0.25) {
            lane_.push_back(layout.PitLanePoint(c.pit.entry + x));
            near_.Encapsulate(lane_.back());
        }
        reach_ = c.pit.width / 2 + CircuitLayout::kBarrierThickness;
    }
    /// (m) negative inside.
    double Beyond(const Vector3& p) const {
        double beyond = layout_.line().Project(p).distance - (layout_.barrierOffset() + CircuitLayout::kBarrierThickness);
        if (p.x < near_.min.x - 30 || p.x > near_.max.x + 30 || p.z < near_.min.z - 30 || p.z > near_.max.z + 30)
            return beyond;
        for (const Vector3& q : lane_) beyond = std::min(beyond, std::hypot(p.x - q.x, p.z - q.z) - reach_);
        return beyond;
    }

private:
    const CircuitLayout& layout_;
    std::vector<Vector3> lane_;
    Bounds near_;
    double reach_ = 0;
};

/// The ground points a mesh covers: its vertices and points along its edges, a few
/// centimetres apart at most once rounded.
std::vector<Vector3> Footprint(const Mesh& m) {
    std::set<std::pair<long, long>> seen;
    std::vector<Vector3> out;
    auto add = [&](const Vector3& p) {
        if (seen.insert({std::lround(p.x * 4), std::lround(p.z * 4)}).second) out.push_back(p);
    };
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
            const Vector3 a = m.positions[m.indices[i + e]], b = m.positions[m.indices[i + (e + 1) % 3]];
            const int steps = std::max(1, static_cast<int>(Distance(a, b) / 2));
            for (int k = 0; k <= steps; ++k) add(Lerp(a, b, static_cast<float>(k) / static_cast<float>(steps)));
        }
    return out;
}

/// Every prop group of a dressed scene stands clear of the fenced track.
void ExpectPropsClear(const Scene& s, const CircuitLayout& layout) {
    for (const char* group : {"Stands", "Garages", "Buildings", "BuildingsHalf", "BuildingsQuarter", "Trees",
                              "TreesHalf", "TreesQuarter"}) {
        const Mesh* m = MeshOf(s, group);
        if (!m) continue;
        const Fence fence(layout);
        double worst = 1e9;
        Vector3 where;
        for (const Vector3& p : Footprint(*m)) {
            const double b = fence.Beyond(p);
            if (b < worst) worst = b, where = p;
        }
        // Garages open onto the lane's outer wall; everything else keeps a pace back.
        EXPECT_GE(worst, std::string(group) == "Garages" ? 0.0 : 0.5)
            << s.name() << ": " << group << " reaches the track at " << where.x << ", " << where.z;
    }
}

class SceneryTest : public TinyCircuitTest {
protected:
    Scene& Build() { return Load("TinyCircuit"); }
};

TEST_F(SceneryTest, AHeadlessBuildMakesNoMeshesAndDressingDrawsEveryColliderOnce) {
    Scene& s = Build();
    rt.RunFrames(30);
    EXPECT_EQ(CountRenderers(s), 0) << "headless races draw nothing and must not pay for it";
    EXPECT_FALSE(s.dressed());
    ASSERT_NE(s.FindSystem<CircuitParts>(), nullptr);

    // The circuit's own world, painted by its vertices.
    DressCircuit(s);
    for (const auto& g : s.objects())
        for (auto* r : ComponentsOf<MeshRenderer>(*g)) {
            ASSERT_TRUE(r->mesh && r->mesh->Valid()) << g->name;
            EXPECT_FALSE(r->mesh->colors.empty()) << g->name << " is painted by its vertices";
        }
    // Then the rest of the scene's looks: cars, lamps, cameras.
    s.Dress();
    const int dressed = CountRenderers(s);
    EXPECT_TRUE(UndrawnColliders(s).empty()) << UndrawnColliders(s).front()->name << " has nothing drawn";
    s.Dress();
    DressCircuit(s);
    EXPECT_EQ(CountRenderers(s), dressed) << "dressing again adds nothing";
}

TEST_F(SceneryTest, EachLookPlacesItsPropsClearOfTheTrackAndPitLane) {
    struct Case {
        const char* look;
        Venue venue;
        const char* expected;  // the group that look must have
    };
    Venue town = VenueFor("Monaco"), park = VenueFor("Belgica"), desert = VenueFor("Barhein");
    const Case cases[] = {
        {"street circuit", town, "Buildings"},
        {"parkland", park, "Trees"},
        {"desert", desert, "Stands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        Runtime fresh;
        fresh.scenes().Register("TinyCircuit", [this](Scene& s) { BuildCircuitScene(s, data); });
        fresh.scenes().LoadSceneNow("TinyCircuit");
        Scene& s = fresh.scenes().active();
        DressCircuit(s, c.venue);
        const Mesh* m = MeshOf(s, c.expected);
        ASSERT_NE(m, nullptr);
        EXPECT_GT(m->triangleCount(), 100u);
        ASSERT_NE(MeshOf(s, "Garages"), nullptr);
        ExpectPropsClear(s, CircuitLayout(data));
    }
}

TEST_F(SceneryTest, KerbsAreStripedInTheBendsAndPlainOnTheStraights) {
    Scene& s = Build();
    DressCircuit(s);
    const CircuitLayout layout(data);
    // Each kerb quad: its middle's lap position on the right-hand kerb, and its colour.
    std::map<double, std::pair<double, Color>> quads;  // start s -> (length, colour)
    for (GameObject* g : s.FindWithTag("Terrain")) {
        if (g->name != "Kerbs") continue;
        const Mesh& m = *g->GetComponent<MeshRenderer>()->mesh;
        for (size_t v = 0; v + 3 < m.positions.size(); v += 4) {
            const auto a = layout.line().Project(m.positions[v]), b = layout.line().Project(m.positions[v + 1]);
            if (a.d < 0) continue;
            const double length = layout.line().Ahead(a.s, b.s);
            quads[a.s] = {length, m.colors[v]};
        }
    }
    ASSERT_GT(quads.size(), 20u);
    // The fixture's far bend (radius about 50 m) round lap position 320, and its straight.
    std::vector<Color> bend;
    for (const auto& [s0, q] : quads)
        if (s0 > 300 && s0 < 340) {
            EXPECT_NEAR(q.first, 1.0, 0.05) << "a stripe at " << s0;
            bend.push_back(q.second);
        }
    ASSERT_GT(bend.size(), 30u);
    for (size_t i = 1; i < bend.size(); ++i) EXPECT_FALSE(bend[i] == bend[i - 1]) << "stripe " << i;
    EXPECT_TRUE(bend[0] == bend[2]) << "two colours, in turn";
    const auto straight = quads.lower_bound(layout.line().Wrap(data.finish + 40));
    ASSERT_NE(straight, quads.end());
    EXPECT_FALSE(straight->second.second == bend[0]);
    EXPECT_FALSE(straight->second.second == bend[1]);
}

TEST_F(SceneryTest, BoardsStandAtTheBrakeMarkersAndShowWithTheirSetWithoutRebatching) {
    Scene& s = Build();
    DressCircuit(s);
    const CircuitLayout layout(data);
    for (const char* set : {"BrakeMarkers1Lap", "BrakeMarkers"}) {
        SCOPED_TRACE(set);
        GameObject* root = s.FindIncludingInactive(set);
        ASSERT_NE(root, nullptr);
        auto* r = root->GetComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->isStatic) << "the race shows and hides the set as a whole";
        const auto& markers = std::string(set) == "BrakeMarkers" ? data.brakeMarkers : data.brakeMarkersFirstLap;
        for (double marker : markers)
            for (int k = 0; k < 3; ++k) {
                const Vector3 at = layout.RoadPoint(marker - 20.0 * k, -data.pit.side * (layout.kerbEdge() + 1.0));
                const bool found = std::any_of(r->mesh->positions.begin(), r->mesh->positions.end(), [&](const Vector3& p) {
                    return std::hypot(p.x - at.x, p.z - at.z) < 0.8;
                });
                EXPECT_TRUE(found) << "no board " << 20 * k << " m before the marker at " << marker;
            }
    }
    // The later laps' boards appear without the static batches being made again.
    SceneManager& scenes = rt.scenes();
    RenderList list;
    list.Gather(scenes);
    const uint64_t generation = list.staticGeneration();
    const size_t drawn = list.dynamicItems().size();
    s.FindIncludingInactive("BrakeMarkers")->SetActive(true);
    list.Gather(scenes);
    EXPECT_EQ(list.staticGeneration(), generation);
    EXPECT_EQ(list.dynamicItems().size(), drawn + 1);
}

}  // namespace
}  // namespace torvex::circuits

namespace torvex {
void PrintTo(const Circuit& c, std::ostream* os) { *os << c.scene; }
}  // namespace torvex

namespace torvex::circuits {
namespace {

/// Every catalogue circuit as a view loads it, its own look: dressed, every collider drawn,
/// its props clear of the track.
class EveryCircuit : public torvex::testing::GameContextWithParam<Circuit> {};

TEST_P(EveryCircuit, DressesWithItsPropsClearOfTheTrack) {
    const Circuit& c = GetParam();
    auto data = LoadCircuitFile(CircuitFilePath(c.number, c.scene));
    ASSERT_TRUE(data) << data.error();
    rt.scenes().DressScenes(true);
    Scene& s = Load(std::string(c.scene), 0);
    EXPECT_TRUE(s.dressed());
    EXPECT_TRUE(UndrawnColliders(s).empty()) << UndrawnColliders(s).front()->name;
    ASSERT_NE(s.Find(kSceneryRoot), nullptr);
    for (const char* group : {"Stands", "Garages", "Gantry"}) EXPECT_NE(MeshOf(s, group), nullptr) << group;
    // Towns are lined with buildings, parks with trees.
    const Venue venue = VenueFor(c.scene);
    if (venue.buildingShare >= 0.5f) {
        EXPECT_NE(MeshOf(s, "Buildings"), nullptr);
    }
    if (venue.treesPer100m >= 5) {
        // In three shares for the scenery density, together as many as before.
        size_t triangles = 0;
        for (const char* share : {"Trees", "TreesHalf", "TreesQuarter"}) {
            ASSERT_NE(MeshOf(s, share), nullptr) << share;
            triangles += MeshOf(s, share)->triangleCount();
        }
        EXPECT_GT(triangles, 5000u);
    }
    ExpectPropsClear(s, CircuitLayout(*data));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryCircuit, ::testing::ValuesIn(CircuitCatalogue::All().begin(), CircuitCatalogue::All().end()),
                         [](const ::testing::TestParamInfo<Circuit>& row) { return "C" + std::to_string(row.param.number); });

}  // namespace
}  // namespace torvex::circuits
