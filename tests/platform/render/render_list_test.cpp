// What a frame draws, gathered headless: static batches per material and patch of ground,
// moving meshes on their own, lamps that glow while lit, the sun, and which camera looks.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/engine/runtime.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_list.h"

namespace torvex {
namespace {

// Builds small scenes of boxes, lights and cameras in memory, lets a `RenderList` gather them and
// checks what came out: merged batches, single items, point lights, the sun and the camera.
// `AddBox` makes the scene content and `Fixture` registers, loads and gathers it once. A test that
// then changes the scene calls `Gather` again before it reads the list, since the list is a
// picture of the last gathering. The closing test checks the colour conversion by itself.
Material Colored(float r, float g, float b) {
    Material m;
    m.baseColor = {r, g, b, 1};
    return m;
}

// Returns the renderer so that a test can set its share, switch it off or reach its object in the
// same expression. Each call makes its own unit box mesh of 12 triangles, so boxes that merge do
// so without sharing a `Mesh` object.
MeshRenderer& AddBox(Scene& s, const std::string& name, Vector3 at, const Material& m, bool isStatic) {
    auto& g = s.CreateObject(name);
    g.transform().localPosition = at;
    auto& r = g.AddComponent<MeshRenderer>();
    r.mesh = std::make_shared<const Mesh>(MakeBox({1, 1, 1}));
    r.material = m;
    r.isStatic = isStatic;
    return r;
}

/// A runtime whose scene "s" is built by `build`, loaded and gathered once.
struct Fixture {
    Runtime rt;
    // Declared after `rt`, so it is destroyed first, while the scene objects it was gathered from
    // still exist.
    RenderList list;
    // `build` runs inside this constructor, during the load, so locals it captures by reference
    // need only outlive the fixture. The order matters: a scene must be registered to be loaded,
    // and loaded to be gathered.
    explicit Fixture(std::function<void(Scene&)> build) {
        rt.scenes().Register("s", std::move(build));
        rt.scenes().LoadSceneNow("s");
        list.Gather(rt.scenes());
    }
    Scene& scene() { return rt.scenes().active(); }
};

TEST(StaticBatches, MergePerMaterialAndPatch) {
    const Material red = Colored(1, 0, 0), white = Colored(1, 1, 1);
    struct Row {
        const char* what;
        std::function<void(Scene&)> build;
        size_t batches;
        size_t trianglesInFirst;
    };
    // The rows vary the first one: a change of colour, distance, share or the static flag must
    // each keep the two boxes apart. Two merged boxes give 2 × 12 = 24 triangles; apart, the first
    // batch holds 12.
    const Row rows[] = {
        {"two blocks of one colour side by side: one batch",
         [&](Scene& s) {
             AddBox(s, "a", {0, 0, 0}, red, true);
             AddBox(s, "b", {3, 0, 0}, red, true);
         },
         1, 24},
        {"two colours: a batch each",
         [&](Scene& s) {
             AddBox(s, "a", {0, 0, 0}, red, true);
             AddBox(s, "b", {3, 0, 0}, white, true);
         },
         2, 12},
        {"one colour far apart: a batch per patch of ground",
         [&](Scene& s) {
             AddBox(s, "a", {10, 0, 10}, red, true);
             // 490 units from its twin along x, where the row of one batch has them 3 apart.
             AddBox(s, "b", {500, 0, 10}, red, true);
         },
         2, 12},
        {"props of another scenery share: a batch of their own, which a lower density leaves out",
         [&](Scene& s) {
             AddBox(s, "a", {0, 0, 0}, red, true);
             AddBox(s, "b", {3, 0, 0}, red, true).sceneryShare = 0.5f;
         },
         2, 12},
        {"moving meshes are never merged",
         [&](Scene& s) {
             AddBox(s, "a", {0, 0, 0}, red, false);
             AddBox(s, "b", {3, 0, 0}, red, false);
         },
         0, 0},
    };
    for (const Row& r : rows) {
        Fixture f(r.build);
        // Fatal on a mismatch, because the next check indexes the first batch.
        ASSERT_EQ(f.list.staticBatches().size(), r.batches) << r.what;
        if (r.batches) {
            EXPECT_EQ(f.list.staticBatches()[0].mesh->triangleCount(), r.trianglesInFirst) << r.what;
        }
        // A box goes to one list or the other: rows with batches leave no single items, and the
        // last row leaves both boxes as items.
        EXPECT_EQ(f.list.dynamicItems().size(), r.batches ? 0u : 2u) << r.what;
    }
}

TEST(StaticBatches, CarryTheirScenerySharesAsDoMovingMeshes) {
    Fixture f([](Scene& s) {
        AddBox(s, "always", {0, 0, 0}, Colored(1, 0, 0), true);
        AddBox(s, "half", {3, 0, 0}, Colored(1, 0, 0), true).sceneryShare = 0.5f;
        // A share of 1 does not keep the mesh out of the list; gathering only passes the number
        // on.
        AddBox(s, "moving", {6, 0, 0}, Colored(1, 0, 0), false).sceneryShare = 1.0f;
    });
    ASSERT_EQ(f.list.staticBatches().size(), 2u);
    EXPECT_EQ(f.list.staticBatches()[0].sceneryShare, 0.0f);
    EXPECT_EQ(f.list.staticBatches()[1].sceneryShare, 0.5f);
    ASSERT_EQ(f.list.dynamicItems().size(), 1u);
    EXPECT_EQ(f.list.dynamicItems()[0].sceneryShare, 1.0f);
}

// A unit box is centred on its position, so at (10, 2, 30) it spans x 9.5 to 10.5 and z 29.5 to
// 30.5, with its middle at y 2.
TEST(StaticBatches, AreInWorldCoordinatesWithTheirBounds) {
    Fixture f([](Scene& s) { AddBox(s, "a", {10, 2, 30}, Colored(1, 0, 0), true); });
    ASSERT_EQ(f.list.staticBatches().size(), 1u);
    const Bounds& b = f.list.staticBatches()[0].bounds;
    EXPECT_FLOAT_EQ(b.min.x, 9.5f);
    EXPECT_FLOAT_EQ(b.max.z, 30.5f);
    EXPECT_FLOAT_EQ(b.center().y, 2.0f);
}

TEST(StaticBatches, RebuildOnlyWhenTheStaticSetChanges) {
    Fixture f([](Scene& s) {
        AddBox(s, "a", {0, 0, 0}, Colored(1, 0, 0), true);
        AddBox(s, "b", {2, 0, 0}, Colored(1, 0, 0), true);
        AddBox(s, "car", {0, 0, 5}, Colored(0, 0, 1), false);
    });
    // The generation rises by one per rebuild, so an unchanged number means the merged meshes were
    // kept.
    const uint64_t first = f.list.staticGeneration();
    EXPECT_GT(first, 0u);

    f.scene().Find("car")->transform().localPosition = {4, 0, 5};  // moving things move freely
    f.list.Gather(f.rt.scenes());
    EXPECT_EQ(f.list.staticGeneration(), first);
    // Row 0, column 3 of the model matrix is the x translation: the move is picked up though no
    // batch was rebuilt.
    EXPECT_FLOAT_EQ(f.list.dynamicItems()[0].model.at(0, 3), 4.0f);

    f.scene().Find("b")->SetActive(false);  // a swapped set of markers, say
    f.list.Gather(f.rt.scenes());
    EXPECT_EQ(f.list.staticGeneration(), first + 1);
    ASSERT_EQ(f.list.staticBatches().size(), 1u);
    EXPECT_EQ(f.list.staticBatches()[0].mesh->triangleCount(), 12u);
}

TEST(StaticBatches, ANewSceneIsANewSet) {
    Runtime rt;
    rt.scenes().Register("s", [](Scene& s) { AddBox(s, "a", {0, 0, 0}, Colored(1, 0, 0), true); });
    RenderList list;
    rt.scenes().LoadSceneNow("s");
    list.Gather(rt.scenes());
    const uint64_t first = list.staticGeneration();
    rt.scenes().LoadSceneNow("s");  // the same scene again: new objects, maybe at the same addresses
    list.Gather(rt.scenes());
    // The reloaded box is identical in place and colour, yet the set must count as new.
    EXPECT_EQ(list.staticGeneration(), first + 1);
}

TEST(Lamps, GlowWhileTheirLightIsLit) {
    Fixture f([](Scene& s) {
        // The `Light` added to the same object overrides the static flag, which alone would put
        // this box in a batch.
        auto& r = AddBox(s, "lamp", {0, 6, 20}, Colored(0.1f, 0, 0), true);  // static, yet a lamp
        auto& l = r.gameObject().AddComponent<Light>();
        l.color = {1, 0.1f, 0.05f, 1};
        l.intensity = 1;
    });
    EXPECT_TRUE(f.list.staticBatches().empty()) << "a lamp changes, so it is never merged";
    ASSERT_EQ(f.list.dynamicItems().size(), 1u);
    // The base red is only 0.1, so a glow above 1 has to come from the light.
    EXPECT_GT(f.list.dynamicItems()[0].glow.r, 1.0f);
    ASSERT_EQ(f.list.pointLights().size(), 1u);
    EXPECT_FLOAT_EQ(f.list.pointLights()[0].position.z, 20.0f);

    f.scene().Find("lamp")->GetComponent<Light>()->enabled = false;  // lights out
    f.list.Gather(f.rt.scenes());
    // The lamp's mesh is still drawn with its light off; only the glow and the point light go.
    EXPECT_FLOAT_EQ(f.list.dynamicItems()[0].glow.r, 0.0f);
    EXPECT_TRUE(f.list.pointLights().empty());
}

TEST(Lights, TheNearestLampsAreKept) {
    Fixture f([](Scene& s) {
        auto& cam = s.CreateObject("cam");
        cam.AddComponent<Camera>();
        for (int i = 0; i < 12; ++i) {
            auto& g = s.CreateObject("lamp" + std::to_string(i));
            // Lamps stand at z 100, 95, down to 45, the farthest made first, so keeping simply the
            // first eight would fail. The eight nearest to the camera are numbers 4 to 11, and
            // number 4 is at 100 - 20 = 80, the limit checked below.
            g.transform().localPosition = {0, 0, 100.0f - 5.0f * static_cast<float>(i)};  // later ones nearer
            g.AddComponent<Light>();
        }
    });
    ASSERT_EQ(f.list.pointLights().size(), 8u);
    for (const auto& p : f.list.pointLights()) EXPECT_LE(p.position.z, 100.0f - 5.0f * 4) << "only the eight nearest";
}

TEST(Lights, ADirectionalLightIsTheSun) {
    Fixture none([](Scene&) {});
    // With no directional light in the scene, the direction comes from the list's settings.
    EXPECT_NEAR(none.list.sunDirection().y, none.list.settings().sunDirection.y, 1e-6f);

    Fixture f([](Scene& s) {
        auto& g = s.CreateObject("sun");
        // Looks forward and down at 45 degrees; normalised, y and z become -0.7071 and 0.7071.
        g.transform().localRotation = Quaternion::LookRotation({0, -1, 1});
        auto& l = g.AddComponent<Light>();
        l.kind = Light::Kind::Directional;
        l.color = {1, 1, 1, 1};
        l.intensity = 2;
    });
    EXPECT_NEAR(f.list.sunDirection().y, -0.7071f, 1e-3f);
    EXPECT_NEAR(f.list.sunDirection().z, 0.7071f, 1e-3f);
    // Colour times intensity: 1 × 2.
    EXPECT_FLOAT_EQ(f.list.sunColor().r, 2.0f);
    EXPECT_TRUE(f.list.pointLights().empty());
}

TEST(ActiveCamera, IsTheFirstEnabledCameraOnAnActiveObject) {
    Fixture f([](Scene& s) {
        for (const char* n : {"Camera1", "Camera2", "Camera3"}) s.CreateObject(n).AddComponent<Camera>();
    });
    // Looks the camera up afresh at each call, whether or not its object is active.
    auto camOf = [&](const char* n) { return f.scene().FindIncludingInactive(n)->GetComponent<Camera>(); };
    EXPECT_EQ(f.list.camera(), camOf("Camera1"));

    f.scene().Find("Camera1")->SetActive(false);  // the rig the options turned off
    f.list.Gather(f.rt.scenes());
    EXPECT_EQ(f.list.camera(), camOf("Camera2"));

    // Switches off the component, where the step before switched off the whole object: either one
    // passes the turn to the next camera.
    camOf("Camera2")->enabled = false;
    f.list.Gather(f.rt.scenes());
    EXPECT_EQ(f.list.camera(), camOf("Camera3"));

    camOf("Camera3")->enabled = false;
    // Asks the scenes directly, so no new gathering is needed; with no camera left the answer is
    // null.
    EXPECT_EQ(FindActiveCamera(f.rt.scenes()), nullptr);
}

TEST(DrawItems, LeaveOutRenderersWithoutAMeshOrDisabled) {
    Fixture f([](Scene& s) {
        // Its mesh pointer is left unset, which gathering has to skip.
        s.CreateObject("empty").AddComponent<MeshRenderer>();
        AddBox(s, "off", {0, 0, 0}, Colored(1, 1, 1), false).enabled = false;
        AddBox(s, "hidden", {0, 0, 0}, Colored(1, 1, 1), false).gameObject().SetActive(false);
        AddBox(s, "shown", {0, 0, 0}, Colored(1, 1, 1), false);
    });
    ASSERT_EQ(f.list.dynamicItems().size(), 1u);
    EXPECT_EQ(f.list.dynamicItems()[0].bounds.size().x, 1.0f);
}

TEST(Colour, SrgbToLinear) {
    // Alpha is coverage, not colour, so it passes through unchanged.
    EXPECT_FLOAT_EQ(ToLinear({0, 0, 0, 0.5f}).a, 0.5f);
    EXPECT_FLOAT_EQ(ToLinear({1, 1, 1, 1}).g, 1.0f);
    // 0.5 to the power 2.2 is 0.2176. The piecewise sRGB curve gives about 0.2140, outside the
    // tolerance, so this pins the plain power.
    EXPECT_NEAR(ToLinear({0.5f, 0.5f, 0.5f, 1}).r, 0.2176f, 1e-3f);
}

}  // namespace
}  // namespace torvex
