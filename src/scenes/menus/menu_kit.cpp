/*
 * Turns short calls into the objects a menu screen is made of. A widget helper creates a named
 * child object under the given parent, attaches one widget component, fills in its fields and
 * returns a reference, so that the caller can store it in the screen's component or adjust it
 * further. The backdrop helpers build the 3D part: logic objects such as the turning stand are
 * made at once, while meshes, materials and the camera are made in callbacks handed to the scene's
 * AddVisuals. The scene creates and holds the objects, so callers keep plain references and
 * pointers to them.
 */
#include "scenes/menus/menu_kit.h"

#include <array>
#include <memory>

#include "core/names.h"
#include "frontend/girar.h"
#include "platform/render/camera.h"
#include "platform/render/livery.h"
#include "platform/render/material.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "vehicles/car_look.h"
#include "vehicles/car_shape.h"

namespace torvex::menus {

// Positions stay relative to the screen even for a widget inside a panel: a child of a panel at x
// = -430 passes -430 again, not 0, to sit in its middle.
UiRect Centred(float x, float y, float width, float height) { return {0.5f, 0.5f, 0.5f, 0.5f, x, y, width, height}; }

GameObject& BuildCanvas(Scene& scene) { return scene.CreateObject(std::string(objects::kCanvas)); }

Text& AddText(GameObject& parent, std::string_view name, const std::string& text, const UiRect& rect, float fontSize,
              Text::Align align, Color color) {
    auto& t = parent.scene().CreateObject(std::string(name), &parent.transform()).AddComponent<Text>();
    t.text = text;
    t.rect = rect;
    t.fontSize = fontSize;
    t.align = align;
    t.color = color;
    return t;
}

Image& AddImage(GameObject& parent, std::string_view name, const Sprite& sprite, const UiRect& rect, Color color) {
    auto& i = parent.scene().CreateObject(std::string(name), &parent.transform()).AddComponent<Image>();
    i.sprite = sprite;
    i.rect = rect;
    i.color = color;
    return i;
}

Button& AddUnboundButton(GameObject& parent, std::string_view handler, const std::string& label, const UiRect& rect,
                         bool cancel) {
    // The handler's name serves twice, as the object's name and as the button's handler field, so
    // the two can't drift apart. No listener is added here; a button from this helper alone does
    // nothing when pressed until its component adds one.
    auto& b = parent.scene().CreateObject(std::string(handler), &parent.transform()).AddComponent<Button>();
    b.label = label;
    b.handler = std::string(handler);
    b.cancel = cancel;
    b.rect = rect;
    return b;
}

Toggle& AddToggle(GameObject& parent, std::string_view name, const std::string& label, const UiRect& rect) {
    auto& t = parent.scene().CreateObject(std::string(name), &parent.transform()).AddComponent<Toggle>();
    t.label = label;
    t.rect = rect;
    return t;
}

Dropdown& AddDropdown(GameObject& parent, std::string_view name, const UiRect& rect) {
    auto& d = parent.scene().CreateObject(std::string(name), &parent.transform()).AddComponent<Dropdown>();
    d.rect = rect;
    return d;
}

InputField& AddInput(GameObject& parent, std::string_view field, const std::string& placeholder, const UiRect& rect) {
    auto& f = parent.scene().CreateObject(std::string(field), &parent.transform()).AddComponent<InputField>();
    f.field = std::string(field);
    f.placeholder = placeholder;
    f.rect = rect;
    return f;
}

GameObject& AddLoadingScreen(GameObject& canvas) {
    // 4000 px a side reaches well past the 1920×1080 reference, so screens of other proportions
    // are covered too.
    auto& loading = AddImage(canvas, "LoadingScreen", {}, Centred(0, 0, 4000, 4000), {0.02f, 0.02f, 0.04f, 0.92f});
    // A child of the cover, so the one SetActive below hides the text along with it and the caller
    // has a single object to switch on.
    AddText(loading.gameObject(), "LoadingText", "Loading…", Centred(0, 0, 800, 100), 64);
    loading.gameObject().SetActive(false);
    return loading.gameObject();
}

Text& AddTitle(GameObject& canvas, const std::string& title) {
    return AddText(canvas, "Title", title, {0.5f, 1.0f, 0.5f, 1.0f, 0, -60, 1400, 120}, 84);
}

Text& AddWallet(GameObject& canvas) {
    auto& wallet = canvas.scene().CreateObject("Wallet", &canvas.transform());
    // Measured from the top right corner: the number takes x from -280 to -40 and the coin ends at
    // -300, which leaves 20 px between them. Widening the number means moving the coin.
    AddImage(wallet, "CoinIcon", {"coin"}, {1, 1, 1, 1, -300, -50, 80, 80});
    return AddText(wallet, "Coins", "0", {1, 1, 1, 1, -40, -50, 240, 80}, 56, Text::Align::Left);
}

GameObject* BuildMenuBackdrop(Scene& scene, bool car, float spinDegreesPerSecond) {
    // Stays null when no car is asked for, so only callers that pass `car` as true may use the
    // result.
    GameObject* body = nullptr;
    if (car) {
        // The stand turns; the car sits on it, its wheels on the stand's top.
        auto& stand = scene.CreateObject("Stand");
        auto& spin = stand.AddComponent<Girar>();
        spin.y = true;
        spin.velocity = spinDegreesPerSecond;
        body = &scene.CreateObject("ShowCar", &stand.transform());
        // The same 0.12 as the height of the stand's disc below; change one and the other must
        // follow, or the car floats or sinks.
        body->transform().localPosition = {0, 0.12f, 0};
        body->AddComponent<LiveryRenderer>();
        std::array<GameObject*, 4> wheels{};
        size_t k = 0;
        // Front axle first, and on an axle the negative x side first: wheels 0 and 1 are the front
        // pair, 2 and 3 the rear. DressCarBody gets the array in this order.
        for (float z : {kFrontAxle, kRearAxle})
            for (float x : {-kHalfTrack, kHalfTrack}) {
                wheels[k] = &scene.CreateObject("Wheel" + std::to_string(k), &body->transform());
                wheels[k++]->transform().localPosition = {x, kWheelRadius, z};
            }
        // The wheel pointers and the body pointer are captured by value, so the callback needs
        // nothing from this function's stack; the stand is captured as the scene's own object.
        scene.AddVisuals([&stand, body, wheels] {
            auto& disc = stand.AddComponent<MeshRenderer>();
            disc.mesh = std::make_shared<const Mesh>(MakeCylinder(3.2f, 0.12f, 48));
            disc.material = Plain({0.18f, 0.19f, 0.22f, 1}, 0.4f, 0.7f);
            DressCarBody(*body, wheels);
        });
    }
    // Runs with or without a car, so a menu that calls this function needs no BuildMenuFloor of
    // its own; a second call would add another floor and camera.
    BuildMenuFloor(scene, MenuView{});
    return body;
}

void BuildMenuFloor(Scene& scene, const MenuView& view) {
    // The view is copied into the callback because callers pass a temporary.
    scene.AddVisuals([&scene, view] {
        auto& floor = scene.CreateObject("Floor").AddComponent<MeshRenderer>();
        // The box is 0.1 m thick and centred at y = -0.05, which puts its top exactly at y = 0,
        // the height the stand is placed on.
        floor.mesh = std::make_shared<const Mesh>(MakeBox({400, 0.1f, 400}, {0, -0.05f, 0}));
        floor.material = Plain({0.09f, 0.1f, 0.13f, 1}, 0.1f);
        floor.isStatic = true;
        // The lobby looks this object up by name to hand it to its view, so the name can't change
        // here alone.
        auto& eye = scene.CreateObject("MenuCamera");
        auto& camera = eye.AddComponent<Camera>();
        camera.fieldOfView = 32;
        camera.nearClipPlane = 0.5f;
        eye.transform().localPosition = view.eye;
        // Comes after the position is set, since the direction to the target depends on where the
        // camera stands.
        eye.transform().LookAt(view.target);
    });
}

}  // namespace torvex::menus
