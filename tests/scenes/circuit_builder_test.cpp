/*
 * Builds scenes from the small fixture circuit and checks them against the same data seen through
 * CircuitLayout, so expected places are computed from lap position and sideways offset rather than
 * typed in. Some tests inspect the built objects, others throw the car at walls and edges and let
 * physics run. The last ones feed broken or crossed circuit files to the loader and the checker,
 * and look at the scene registry. Race preferences, where a test needs them, are stored before its
 * scene is loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "track/racing_line.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "core/prefs_keys.h"
#include "platform/prefs/player_prefs.h"
#include "race/dot_truck_controller.h"
#include "scenes/circuits/circuit_builder.h"
#include "scenes/circuits/circuit_checks.h"
#include "scenes/circuits/circuit_file.h"
#include "scenes/circuits/circuit_layout.h"
#include "scenes/circuits/circuit_scenes.h"
#include "ai/control_ia.h"
#include "scenes/tiny_circuit.h"

namespace torvex::circuits {
namespace {

using CircuitBuilderTest = TinyCircuitTest;

TEST_F(CircuitBuilderTest, SurfacesAreTerrainAndBarriersAreNot) {
    Scene& s = Load("TinyCircuit");
    for (const char* name : {"Road", "Kerbs", "RunOff", "PitLane", "Ground"}) {
        GameObject* g = s.Find(name);
        ASSERT_NE(g, nullptr) << name;
        EXPECT_EQ(g->tag, "Terrain") << name;
    }
    GameObject* barriers = s.Find("Barriers");
    ASSERT_NE(barriers, nullptr);
    ASSERT_GT(barriers->transform().childCount(), 5);
    for (Transform* t : barriers->transform().children()) {
        EXPECT_NE(t->gameObject().tag, "Terrain");
        auto* mesh = t->gameObject().GetComponent<MeshCollider>();
        ASSERT_NE(mesh, nullptr);
        EXPECT_FALSE(mesh->isTrigger) << "the first collider stops cars; the touch volume comes second";
        // Twelve triangles take three indices each, hence 36.
        EXPECT_GE(mesh->triangles().size(), 36u) << "at least one block of twelve triangles";
    }
}

TEST_F(CircuitBuilderTest, ACarThrownAtABarrierStopsThereAndTakesAHit) {
    prefs.SetInt(prefkeys::kTipoCarrera, 1);
    prefs.SetInt(prefkeys::kLaps, 3);
    Scene& s = Load("TinyCircuit");
    auto* car = s.Find("Torvex2018")->GetComponent<Dot_Truck_Controller>();
    ASSERT_NE(car, nullptr);
    car->SetDamageOptions(true);
    const CircuitLayout layout(data);
    const Centreline& line = layout.line();
    // Across the road at 15 m/s, square to the wall, on either side; and once flying at it
    // well above its top, as a car launched off another would.
    const struct {
        // The side is +1 for right and -1 for left; it picks both the stretch of road and the
        // direction of the throw.
        float side, height;
    } throws[] = {{1, 0.6f}, {-1, 0.6f}, {1, 2.4f}};
    for (const auto [side, height] : throws) {
        const double at = line.length() * (side > 0 ? 0.3 : 0.8);
        // Adding 90 degrees to the road's heading faces the right-hand wall, and taking 90 away
        // faces the left-hand one.
        const float heading = static_cast<float>(line.HeadingDeg(at)) + side * 90;
        car->transform().SetPositionAndRotation(layout.RoadPoint(at, 0, height), Quaternion::Euler(0, heading, 0));
        auto* body = car->GetComponent<Rigidbody>();
        // The velocity is set after the turn because forward() follows the new rotation; the other
        // way round, the car would leave along its old heading.
        body->SetVelocity(car->transform().forward() * 15.0f);
        // The same car is used for all three throws, so damage is read afresh before each one;
        // comparing with zero would let an earlier hit pass for a later one.
        const float before = car->getDamage();
        rt.RunFrames(120);
        const auto where = line.Project(car->transform().position());
        EXPECT_LT(where.distance, layout.barrierOffset()) << "side " << side << " at " << height << " m: the wall held";
        // The high throw only has to stay inside the barrier line; whether it adds damage is left
        // open.
        if (height < 1) {
            EXPECT_GT(car->getDamage(), before) << "side " << side << ": touching the wall is a hit";
        }
    }
}

TEST_F(CircuitBuilderTest, ACarLooseBeyondTheBarriersStopsAtTheEdgeOfTheGround) {
    prefs.SetInt(prefkeys::kTipoCarrera, 1);
    prefs.SetInt(prefkeys::kLaps, 3);
    Scene& s = Load("TinyCircuit");
    GameObject* ground = s.Find("Ground");
    ASSERT_NE(ground, nullptr);
    const Vector3 middle = ground->transform().position();
    const Vector3 size = ground->GetComponent<BoxCollider>()->size;
    // The box is taken as centred on its object, so its top lies half its height above the middle.
    const float groundTop = middle.y + size.y / 2;
    auto* car = s.Find("Torvex2018")->GetComponent<Dot_Truck_Controller>();
    auto* body = car->GetComponent<Rigidbody>();
    // 15 m from each edge in turn, 25 m/s straight at it.
    const struct {
        Vector3 offset;
        float heading;
    } edges[] = {{{size.x / 2 - 15, 0, 0}, 90}, {{-size.x / 2 + 15, 0, 0}, -90}, {{0, 0, size.z / 2 - 15}, 0},
                 {{0, 0, -size.z / 2 + 15}, 180}};
    for (const auto& e : edges) {
        // Each start is 15 m inside one edge and 0.6 m above the ground's top, so the car drops
        // onto the surface while already moving outwards.
        car->transform().SetPositionAndRotation(middle + e.offset + Vector3{0, size.y / 2 + 0.6f, 0},
                                                Quaternion::Euler(0, e.heading, 0));
        body->SetVelocity(car->transform().forward() * 25.0f);
        // At an unslowed 25 m/s the edge is 0.6 s away, and these 180 frames last 3 s, so a car
        // that nothing stopped would have time to go over and fall.
        rt.RunFrames(180);
        const Vector3 p = car->transform().position();
        // Height is checked as well as position, because a car that slipped through the ground
        // could still be within its outline. Half a metre of slack allows for how the body
        // settles.
        EXPECT_GT(p.y, groundTop - 0.5f) << "heading " << e.heading << ": it stayed on the ground";
        EXPECT_LT(std::abs(p.x - middle.x), size.x / 2) << "heading " << e.heading;
        EXPECT_LT(std::abs(p.z - middle.z), size.z / 2) << "heading " << e.heading;
    }
}

TEST_F(CircuitBuilderTest, EveryNamedObjectOfARaceIsThere) {
    Scene& s = Load("TinyCircuit");
    for (const char* name : {"Finish", "S1", "S2", "DRS-IN", "DRS-OUT", "PIT-IN", "PIT-BOX", "PIT-OUT", "Frenaje1Lap"}) {
        GameObject* g = s.Find(name);
        ASSERT_NE(g, nullptr) << name;
        auto* box = g->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr) << name;
        EXPECT_TRUE(box->isTrigger) << name;
        EXPECT_EQ(g->tag, "Terrain") << name << ": passing a gate costs no damage";
    }
    for (const char* name : {"GameController", "Torvex2018", "CarIA1", "CarIA2", "CarIA3", "CarIA4", "Semaforo",
                             "Canvas", "BrakeMarkers1Lap", "Camera1", "Camera4"})
        EXPECT_NE(s.FindIncludingInactive(name), nullptr) << name;
    EXPECT_NE(s.Find("GameController")->GetComponent<ControlIA>(), nullptr);
    // The later laps' markers wait for the first car to leave the first braking zone.
    EXPECT_FALSE(s.FindIncludingInactive("BrakeMarkers")->activeSelf());
    // Each marker in the file gives three boards under the set's root, so two markers would make
    // six children.
    EXPECT_EQ(s.FindIncludingInactive("BrakeMarkers")->transform().childCount(), 3 * static_cast<int>(data.brakeMarkers.size()));
}

TEST_F(CircuitBuilderTest, GridSlotsLineUpBehindTheLineWithTheCarsOnThem) {
    Scene& s = Load("TinyCircuit", 0);  // as built: the positions controller re-places them at start
    CircuitLayout layout(data);
    const char* cars[] = {"Torvex2018", "CarIA1", "CarIA2", "CarIA3", "CarIA4"};
    // Starting from zero with a strict comparison also demands that the first slot lies behind the
    // finish line, not on it.
    double previous = 0;
    for (int i = 0; i < 5; ++i) {
        GameObject* slot = s.Find("Grid" + std::to_string(i));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->transform().parent()->gameObject().name, "Grid");
        auto p = layout.line().Project(slot->transform().position());
        // Measured forwards from the slot to the line and wrapped round the lap, so it stays
        // positive even when the slot lies before the point where lap positions start again from
        // zero.
        double behind = layout.line().Ahead(p.s, data.finish);
        EXPECT_GT(behind, previous) << "slot " << i << " behind slot " << i - 1;
        // Slots stand 2.5 m off the centreline on either side; the sign is dropped because only
        // the distance matters here.
        EXPECT_NEAR(std::abs(p.d), 2.5, 0.05);
        previous = behind;
        // Facing the racing direction.
        EXPECT_GT(Dot(slot->transform().forward(), layout.line().Tangent(p.s)), 0.99f);
        Vector3 car = s.Find(cars[i])->transform().position();
        // Only the horizontal gap is compared, since car and slot may sit at different heights.
        EXPECT_LT(std::hypot(car.x - slot->transform().position().x, car.z - slot->transform().position().z), 0.2f)
            << cars[i];
    }
}

TEST_F(CircuitBuilderTest, NodesFollowTheFileInHierarchyOrder) {
    Scene& s = Load("TinyCircuit");
    GameObject* path = s.Find("Path");
    ASSERT_NE(path, nullptr);
    ASSERT_NE(path->GetComponent<PathIA>(), nullptr);
    auto nodes = RacingLineNodes(path->transform());
    ASSERT_EQ(nodes.size(), data.nodes.size());
    CircuitLayout layout(data);
    for (size_t i = 0; i < nodes.size(); ++i) {
        // A node in the file is a pair: metres round the lap, then metres to the right of the
        // centreline.
        Vector3 expected = layout.RoadPoint(data.nodes[i][0], data.nodes[i][1], kNodeHeight);
        EXPECT_LT(Distance(nodes[i]->position(), expected), 0.01f) << "node " << i;
        EXPECT_EQ(nodes[i]->gameObject().name, "Node" + std::to_string(i));
    }
    // The whole list is compared, not just one speed per node, because a file may hold more speeds
    // than nodes.
    EXPECT_EQ(path->GetComponent<SpeedForNode>()->velocity, data.nodeSpeeds);
}

TEST_F(CircuitBuilderTest, ThreeCircuitsReplaceTheStoredSpeedsAtSceneStart) {
    struct Case {
        const char* scene;
        bool builtIn;
    } cases[] = {{"Saudi", true}, {"Imola", true}, {"Miami", true}, {"TinyCircuit", false}, {"Monaco", false}};
    for (const auto& c : cases) {
        // The same fixture track is built under every name, so the scene's name alone decides
        // which speeds end up on the path.
        Scene& s = Load(c.scene);
        const auto& velocity = s.Find("Path")->GetComponent<SpeedForNode>()->velocity;
        auto builtIn = SpeedForNode::BuiltInSpeeds(c.scene);
        if (c.builtIn)
            EXPECT_TRUE(std::equal(velocity.begin(), velocity.end(), builtIn.begin(), builtIn.end())) << c.scene;
        else
            EXPECT_EQ(velocity, data.nodeSpeeds) << c.scene;
    }
}

TEST_F(CircuitBuilderTest, ARefusedFileLogsOneLineAndLeavesTheSceneEmpty) {
    // The process id keeps test runs going on at the same time from writing or deleting each
    // other's file.
    const auto bad = std::filesystem::temp_directory_path() / ("bad-circuit-" + std::to_string(::getpid()) + ".json");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // scene reads it.
    std::ofstream(bad) << "{\"format\": 1, \"number\": 3}";
    LogCapture log;
    rt.scenes().Register("Broken", [&](Scene& s) { EXPECT_FALSE(LoadCircuitScene(s, bad.string())); });
    rt.scenes().LoadSceneNow("Broken");
    // Frames are run after the refusal to show that nothing turns up or logs a second line later
    // on.
    rt.RunFrames(2);
    EXPECT_TRUE(rt.scenes().active().objects().empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "circuit file " + bad.string() + ": missing 'scene'");
    std::filesystem::remove(bad);
}

TEST_F(CircuitBuilderTest, TheChecksPassTheFixtureAndCatchAChainThatCrossesTheInfield) {
    CircuitLimits loose;  // the fixture is a small oval: only the scene's own rules apply
    loose.minLength = 0;
    loose.minLap = 0;
    CircuitReport good = CheckCircuit(data.number, data.scene, kTinyCircuit, loose);
    EXPECT_TRUE(good.ok()) << (good.problems.empty() ? good.fault : good.problems.front());
    EXPECT_TRUE(good.nodesOnRoad);
    EXPECT_TRUE(good.nodesReachable);
    EXPECT_TRUE(good.pitLaneOk);
    EXPECT_EQ(good.gates, (std::vector<std::string>{"Finish", "S1", "S2"}));
    EXPECT_NEAR(good.maxMissM, 5.7, 1e-9);
    EXPECT_NEAR(good.drsLengthM, 120, 0.5);

    // Every other node swapped with the one across the oval: the straight path between them
    // runs through both barriers.
    CircuitData crossed = data;
    const size_t n = crossed.nodes.size();
    // The step of two matters. Swapping every pair would only start the same loop half a lap on,
    // still a drivable path. With eight nodes this gives the order 4 1 6 3 0 5 2 7, which crosses
    // the infield at each step.
    for (size_t i = 0; i < n / 2; i += 2) std::swap(crossed.nodes[i], crossed.nodes[i + n / 2]);
    const auto file = std::filesystem::temp_directory_path() / ("crossed-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << CircuitToJson(crossed);
    CircuitReport bad = CheckCircuit(data.number, data.scene, file.string(), loose);
    EXPECT_FALSE(bad.ok());
    // Each node is still a valid point on the road; only the legs between them are wrong, so this
    // must stay true while reachability fails.
    EXPECT_TRUE(bad.nodesOnRoad);
    EXPECT_FALSE(bad.nodesReachable);
    std::filesystem::remove(file);

    CircuitReport missing = CheckCircuit(data.number, data.scene, "/nonexistent.json", loose);
    EXPECT_FALSE(missing.ok());
    // An unreadable file is reported through the fault text, not the list of problems, which is
    // why the check above prints whichever of the two is filled.
    EXPECT_NE(missing.fault.find("cannot be read"), std::string::npos);
}

TEST(CircuitScenesTest, EveryCatalogueCircuitIsRegisteredUnderItsSceneName) {
    Runtime rt;
    RegisterCircuitScenes(rt.scenes());
    for (const char* name : {"Australia", "GranBretaña", "Vietnam", "Saudi", "Imola", "Miami"})
        EXPECT_TRUE(rt.scenes().IsRegistered(name)) << name;
    EXPECT_EQ(rt.scenes().RegisteredNames().size(), 29u);
    // The number is padded to two digits in the file name, so 6 becomes 06.
    EXPECT_NE(CircuitFilePath(6, "Monaco").find("/circuits/06-Monaco.json"), std::string::npos);
}

}  // namespace
}  // namespace torvex::circuits
