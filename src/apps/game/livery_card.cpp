/*
 * Builds a still scene of two cars in one paint, placed so that a single picture shows both ends
 * of the livery, then renders it and reads the pixels back. The scene lives in a runtime made for
 * the call, apart from the scenes of a running game.
 */
#include "apps/game/livery_card.h"

#include <memory>

#include "apps/game/car_shape.h"
#include "apps/game/game_view.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/ui/widgets.h"

namespace torvex::game {

namespace {

constexpr float kWheelRadius = 0.33f;  // (m) as the race cars' wheels
constexpr float kWheelWidth = 0.3f;    // (m)
constexpr float kHalfTrack = 0.78f;    // (m) centre line to wheel centre
constexpr float kFrontAxle = 1.35f;    // (m) ahead of the body origin
constexpr float kRearAxle = -1.45f;    // (m)

void AddRenderer(GameObject& g, std::shared_ptr<const Mesh> mesh, const Material& material) {
    auto& r = g.AddComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.material = material;
}

void AddCar(Scene& scene, const Material& paint, const Vector3& at, float headingDeg) {
    auto& body = scene.CreateObject("Car");
    body.transform().localPosition = at;
    body.transform().localRotation = Quaternion::Euler(0, headingDeg, 0);
    AddRenderer(body, std::make_shared<const Mesh>(MakeCarShell()), paint);
    AddRenderer(body, std::make_shared<const Mesh>(MakeCarCarbon()), CarbonMaterial());
    // One wheel mesh serves all four wheels of the car.
    auto wheel = std::make_shared<const Mesh>(MakeWheelMesh(kWheelRadius, kWheelWidth));
    for (float x : {-kHalfTrack, kHalfTrack})
        for (float z : {kFrontAxle, kRearAxle}) {
            // Wheels are children of the body, so their places are in the body's axes and turn
            // with its heading. A centre one radius (0.33 m) up rests the tyre on y = 0.
            auto& w = scene.CreateObject("Wheel", &body.transform());
            w.transform().localPosition = {x, kWheelRadius, z};
            AddRenderer(w, wheel, WheelMaterial());
        }
}

}  // namespace

void BuildLiveryCard(Scene& scene, const Material& paint, const std::string& label) {
    auto& floor = scene.CreateObject("Floor");
    Material grey;
    grey.baseColor = {0.42f, 0.43f, 0.45f, 1};
    grey.specular = 0.05f;
    // The box is 0.1 m thick and centred at -0.05, so its top face lies at y = 0, where the tyres
    // stand.
    AddRenderer(floor, std::make_shared<const Mesh>(MakeBox({40, 0.1f, 40}, {0, -0.05f, 0})), grey);

    // The headings are half a turn apart, 145 - (-35) = 180, so the cars stand parallel and face
    // opposite ways.
    AddCar(scene, paint, {-1.7f, 0, 0.3f}, 145);  // nose toward the camera
    AddCar(scene, paint, {1.7f, 0, -0.3f}, -35);  // tail toward the camera

    auto& eye = scene.CreateObject("CardCamera");
    auto& cam = eye.AddComponent<Camera>();
    cam.fieldOfView = 30;
    cam.nearClipPlane = 0.5f;
    eye.transform().localPosition = {0, 5.0f, -8.4f};
    // The view drops 4.9 m over 8.5 m of ground, so the camera looks down at about 30 degrees.
    eye.transform().LookAt({0, 0.1f, 0.1f});

    // Without a label the scene gets no canvas at all.
    if (label.empty()) return;
    auto& canvas = scene.CreateObject("Canvas");
    auto& text = scene.CreateObject("Label", &canvas.transform()).AddComponent<Text>();
    text.text = label;
    text.fontSize = 110;
    text.align = Text::Align::Left;
    text.rect = {0, 1, 0, 1, 40, -20, 1800, 160};
}

RgbaImage DrawLiveryCard(GameView& view, const Material& paint, int width, int height, const std::string& label) {
    Runtime rt;
    rt.scenes().Register("LiveryCard", [&](Scene& s) { BuildLiveryCard(s, paint, label); });
    rt.scenes().LoadSceneNow("LiveryCard");
    view.Draw(rt.scenes(), width, height, 0);
    return view.renderer().ReadFrame();
}

}  // namespace torvex::game
