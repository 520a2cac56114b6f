/*
 * Generates an oval race scene from a few dimensions. CentrePoint turns a distance along the lap
 * into a position and heading, and the road strip, the wall blocks and the opponents' line are all
 * sampled from it, while gates, pit lane and grid stand at fixed coordinates that must agree with
 * the same dimensions. BuildTestCircuit lays the track first, then the line, gantry, HUD and cars,
 * gathering pointers to them for the race control built last.
 */
#include "scenes/test_circuit.h"

#include <cmath>
#include <vector>

#include "core/names.h"
#include "platform/physics/collider.h"
#include "race/dot_truck_controller.h"
#include "race/semaforo.h"
#include "scenes/looks.h"
#include "scenes/race_kit.h"
#include "scenes/race_setup_reader.h"
#include "track/racing_line.h"

namespace torvex {
namespace test_circuit {

// Two straights and two half circles: 400 + 2π·40, about 651.3 m.
float LapLength() { return 2 * kStraight + 2 * kPi * kBendRadius; }

Vector3 CentrePoint(float s, float* headingDeg) {
    const float bend = kPi * kBendRadius;
    // fmod keeps the sign, so a negative distance needs one lap added: -10 becomes about 641.3.
    s = std::fmod(s, LapLength());
    if (s < 0) s += LapLength();
    float heading = 0;
    Vector3 p;
    if (s < kStraight) {  // main straight, north
        p = {0, 0, s};
        heading = 0;
    } else if (s < kStraight + bend) {  // north bend, turning right
        // The angle runs from 0 to π round the bend. Halfway, at π/2, the point is (40, 0, 240)
        // and the heading 90°, due east.
        float a = (s - kStraight) / kBendRadius;
        p = {kBendRadius - kBendRadius * std::cos(a), 0, kStraight + kBendRadius * std::sin(a)};
        heading = a * kRadToDeg;
    } else if (s < 2 * kStraight + bend) {  // back straight, south
        p = {2 * kBendRadius, 0, kStraight - (s - kStraight - bend)};
        heading = 180;
    } else {  // south bend
        // Measured from the end of the back straight: halfway round, the point is (40, 0, -40) and
        // the heading 270°, due west.
        float a = (s - 2 * kStraight - bend) / kBendRadius;
        p = {kBendRadius + kBendRadius * std::cos(a), 0, -kBendRadius * std::sin(a)};
        heading = 180 + a * kRadToDeg;
    }
    if (headingDeg) *headingDeg = heading;
    return p;
}

}  // namespace test_circuit

namespace {

using namespace test_circuit;

Vector3 RightOf(float headingDeg) { return Quaternion::Euler(0, headingDeg, 0) * Vector3::right(); }

void BuildRoad(Scene& scene) {
    // A strip of quads along the centreline, 1 cm above the ground so rays find the road first.
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    // About 651.3 / 2.5, cut to 260 segments, each stretched slightly so that they fill the lap
    // exactly.
    const int segments = static_cast<int>(LapLength() / 2.5f);
    // One row more than there are segments: the last falls on the first again and closes the loop.
    for (int i = 0; i <= segments; ++i) {
        float h = 0;
        Vector3 c = CentrePoint(LapLength() * static_cast<float>(i) / static_cast<float>(segments), &h);
        Vector3 r = RightOf(h) * kRoadHalfWidth;
        vertices.push_back(c - r + Vector3{0, 0.01f, 0});
        vertices.push_back(c + r + Vector3{0, 0.01f, 0});
        // The closing row has no row after it, so triangles from here would index past the
        // vertices.
        if (i == segments) break;
        int a = 2 * i;
        // Even vertices are on the left, odd on the right. This winding makes the cross product of
        // each triangle's edges point up, towards the cars.
        triangles.insert(triangles.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    auto& road = scene.CreateObject("Road");
    road.tag = tags::kTerrain;
    road.AddComponent<MeshCollider>().SetMesh(std::move(vertices), std::move(triangles));

    auto& ground = scene.CreateObject("Ground");
    ground.tag = tags::kTerrain;
    // Centred at y -1 and 2 m high, the box has its top at y 0, just under the road.
    ground.transform().localPosition = {40, -1, 100};
    ground.AddComponent<BoxCollider>().size = {400, 2, 500};
    scene.AddVisuals([&road, &ground] {
        DressRoad(road);
        DressGrass(ground);
    });
}

void BuildWalls(Scene& scene) {
    // Wall blocks 1 m thick, 1.2 m high, along both sides of the road every 5 m; the pit lane's
    // side of the main straight is left open where the lane joins the track.
    auto& walls = scene.CreateObject("Walls");
    const float step = 5;
    const int n = static_cast<int>(LapLength() / step);
    for (int i = 0; i < n; ++i) {
        float h = 0;
        // Sampled at the middle of each 5 m step, so the blocks stand at 2.5, 7.5 and so on.
        float s = (static_cast<float>(i) + 0.5f) * step;
        Vector3 c = CentrePoint(s, &h);
        for (float side : {-1.0f, 1.0f}) {
            bool pitSide = side < 0 && s < kStraight;
            // Leaves out the left-hand blocks at 2.5, 7.5 and 12.5 m and again from 187.5 m to the
            // straight's end.
            if (pitSide && (s < 15 || s > 185)) continue;  // lane entry and exit
            // The extra 0.5 m is half a block's thickness, which puts its inner face at
            // kWallOffset; 0.6 m is half its height.
            Vector3 at = c + RightOf(h) * (side * (kWallOffset + 0.5f)) + Vector3{0, 0.6f, 0};
            BuildStaticBox(scene, "Wall", at, {1, 1.2f, step + 0.6f}, h, tags::kUntagged, &walls.transform());
        }
    }
    // The pit lane's outer wall and its two ends.
    BuildStaticBox(scene, "PitWall", {-21.5f, 0.6f, 100}, {1, 1.2f, 220}, 0, tags::kUntagged, &walls.transform());
    // 13 m wide about x = -15, it reaches from the outer wall's middle at -21.5 to -8.5, just past
    // the track wall's face at -9.
    BuildStaticBox(scene, "PitWallNorth", {-15, 0.6f, 210}, {13, 1.2f, 1}, 0, tags::kUntagged, &walls.transform());
    BuildStaticBox(scene, "PitWallSouth", {-15, 0.6f, -10}, {13, 1.2f, 1}, 0, tags::kUntagged, &walls.transform());
    scene.AddVisuals([&walls] {
        for (Transform* block : walls.transform().children()) DressWallBlock(block->gameObject());
    });
}

void BuildGates(Scene& scene) {
    const Vector3 across{2 * kWallOffset, 5, 2};  // road and run-off, wall to wall
    auto gate = [&scene](std::string_view name, const Vector3& at, const Vector3& size, float headingDeg) -> GameObject& {
        return BuildTrigger(scene, std::string(name), at, size, headingDeg);
    };
    gate(gates::kFinish, {0, 2.5f, 40}, across, 0);
    // The back straight is driven from z 200 down to 0, so sector 1 at z 150 comes before sector 2
    // at z 50.
    gate(gates::kSector1, {80, 2.5f, 150}, across, 180);
    gate(gates::kSector2, {80, 2.5f, 50}, across, 180);
    gate(gates::kDrsIn, {0, 2.5f, 60}, across, 0);
    gate(gates::kDrsOut, {0, 2.5f, 170}, across, 0);
    // Spans x -20.5 to -9.5, between the outer wall and the track wall, so the gate does not reach
    // onto the road.
    const Vector3 lane{11, 5, 2};
    AddPitSounds(gate(gates::kPitIn, {-15, 2.5f, 25}, lane, 0), gate(gates::kPitBox, {-15, 2.5f, 100}, {6, 5, 4}, 0));
    gate(gates::kPitOut, {-15, 2.5f, 175}, lane, 0);
}

}  // namespace

void BuildTestCircuit(Scene& scene) { BuildTestCircuit(scene, BeginRace(scene)); }

void BuildTestCircuit(Scene& scene, const RaceSetup& race) {
    BuildRoad(scene);
    BuildWalls(scene);
    BuildGates(scene);

    std::vector<Vector3> line;
    // Nodes from 50 m to 690 m, 65 in all; the last is 38.7 m into the next lap, some 11 m short
    // of the first, so no node is doubled.
    for (float s = 50; s < LapLength() + 45; s += 10) line.push_back(CentrePoint(s));  // from past the line
    Transform& path = BuildRacingLine(scene, line);
    path.gameObject().AddComponent<PathIA>();
    // Whole m/s that the opponents can hold: a little under the tyres' limit.
    auto& speeds = path.gameObject().AddComponent<SpeedForNode>();
    // The cast drops the fraction, so the stored speed is not rounded up past the computed one.
    for (float v : CurvatureSpeeds(line, 8.5f, 7.0f, 38.0f)) speeds.velocity.push_back(static_cast<int>(v));

    Semaforo& gantry = BuildGantry(scene, {0, 6, 40}, 0);
    RaceHud hud = BuildRaceHud(scene);

    // Five slots behind the line, 8 m apart, staggered.
    RaceSceneRefs refs;
    auto& grid = scene.CreateObject("Grid");
    for (int i = 0; i < 5; ++i) {
        auto& slot = scene.CreateObject("Grid" + std::to_string(i), &grid.transform());
        // The slots stand at z 34, 26, 18, 10 and 2, alternately left and right: all short of the
        // finish at z 40 and still on the straight.
        slot.transform().localPosition = {i % 2 == 0 ? -2.5f : 2.5f, 0, 34.0f - 8.0f * static_cast<float>(i)};
        refs.grid.push_back(&slot.transform());
    }
    PlayerCarSetup car;
    car.position = refs.grid[0]->position();  // a time trial starts from the front
    car.path = &path;
    car.startLamp = gantry.luz1;
    car.hud = hud;
    car.race = race;
    refs.setup = race;
    refs.player = &BuildPlayerCar(scene, car);
    // Starts at slot 1, as slot 0 is the player's.
    for (int i = 1; i <= 4; ++i)
        refs.opponents.push_back(
            BuildCarChassis(scene, "CarIA" + std::to_string(i), refs.grid[static_cast<size_t>(i)]->position(), 0).body);
    refs.path = &path;
    refs.gantry = &gantry;
    refs.hud = hud;
    // Called last because it is handed the references collected above.
    BuildRaceControl(scene, refs);
}

}  // namespace torvex
