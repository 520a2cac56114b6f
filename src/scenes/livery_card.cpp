/*
 * Fills a scene with two copies of one car on a grey floor, a fixed camera and an optional
 * caption. Each car is a body with four wheel children, so placing and turning the body carries
 * them along. Only the shell takes the caller's paint.
 */
#include "scenes/livery_card.h"

#include <memory>

#include "core/names.h"
#include "platform/engine/scene.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/widgets.h"
#include "vehicles/car_shape.h"

namespace torvex {

namespace {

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
    // One mesh per car, shared by its four wheels.
    auto wheel = std::make_shared<const Mesh>(MakeWheelMesh(kWheelRadius, kWheelWidth));
    for (float x : {-kHalfTrack, kHalfTrack})
        for (float z : {kFrontAxle, kRearAxle}) {
            auto& w = scene.CreateObject("Wheel", &body.transform());
            // Relative to the body: one radius up, so the tyre's lowest point is at y = 0.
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
    // Centred at −0.05 and 0.1 thick, so the top face lies at y = 0 under the tyres.
    AddRenderer(floor, std::make_shared<const Mesh>(MakeBox({40, 0.1f, 40}, {0, -0.05f, 0})), grey);

    // The headings 145 and −35 are 180 degrees apart, so one camera sees both ends.
    AddCar(scene, paint, {-1.7f, 0, 0.3f}, 145);  // nose toward the camera
    AddCar(scene, paint, {1.7f, 0, -0.3f}, -35);  // tail toward the camera

    auto& eye = scene.CreateObject("CardCamera");
    auto& cam = eye.AddComponent<Camera>();
    cam.fieldOfView = 30;
    cam.nearClipPlane = 0.5f;
    eye.transform().localPosition = {0, 5.0f, -8.4f};
    eye.transform().LookAt({0, 0.1f, 0.1f});

    if (label.empty()) return;
    auto& canvas = scene.CreateObject(std::string(objects::kCanvas));
    auto& text = scene.CreateObject("Label", &canvas.transform()).AddComponent<Text>();
    text.text = label;
    text.fontSize = 110;
    text.align = Text::Align::Left;
    // Anchor and pivot are the top left corner; the text starts 40 right of it and 20 below.
    text.rect = {0, 1, 0, 1, 40, -20, 1800, 160};
}

}  // namespace torvex
