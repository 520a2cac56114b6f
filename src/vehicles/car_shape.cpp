#include "vehicles/car_shape.h"

#include <cmath>

#include "platform/render/mesh_builder.h"

namespace torvex {

namespace {

void AddBox(Mesh& m, const Vector3& size, const Vector3& center, const Color& c) {
    Mesh b = MakeBox(size, center);
    b.SetColor(c);
    m.Append(b);
}

}  // namespace

Mesh MakeCarShell() {
    // The tub: an octagonal section swept from the nose tip back to the gearbox, narrow and
    // low at the nose, widest at the cockpit.
    const std::vector<Vector3> path = {{0, 0.24f, 2.45f}, {0, 0.27f, 1.9f},  {0, 0.33f, 1.2f}, {0, 0.42f, 0.4f},
                                       {0, 0.44f, -0.4f}, {0, 0.42f, -1.2f}, {0, 0.38f, -1.85f}};
    std::vector<ProfilePoint> octagon;
    for (int i = 0; i < 8; ++i) {
        // Clockwise seen from behind: start at the top and turn toward the right.
        float a = kPi / 2 - (static_cast<float>(i) + 0.5f) * kPi / 4;
        octagon.push_back({std::cos(a) * 0.42f, std::sin(a) * 0.26f});
    }
    ExtrudeOptions o;
    o.closedProfile = true;
    o.capEnds = true;
    o.widthScale = {0.22f, 0.4f, 0.62f, 1.0f, 1.0f, 0.8f, 0.5f};
    o.heightScale = {0.35f, 0.5f, 0.7f, 1.0f, 1.0f, 0.95f, 0.75f};
    Mesh m = ExtrudeAlong(path, octagon, o);
    m.SetColor({1, 1, 1, 1});
    const Color paint{1, 1, 1, 1};
    AddBox(m, {0.42f, 0.34f, 1.3f}, {-0.55f, 0.32f, -0.25f}, paint);  // sidepods
    AddBox(m, {0.42f, 0.34f, 1.3f}, {0.55f, 0.32f, -0.25f}, paint);
    AddBox(m, {0.34f, 0.36f, 1.1f}, {0, 0.74f, -0.75f}, paint);  // engine cover and airbox
    return m;
}

Mesh MakeCarCarbon() {
    Mesh m;
    const Color carbon{0.09f, 0.09f, 0.10f, 1};
    AddBox(m, {1.8f, 0.05f, 0.42f}, {0, 0.1f, 2.28f}, carbon);   // front wing
    AddBox(m, {0.04f, 0.22f, 0.5f}, {-0.9f, 0.18f, 2.25f}, carbon);
    AddBox(m, {0.04f, 0.22f, 0.5f}, {0.9f, 0.18f, 2.25f}, carbon);
    AddBox(m, {1.05f, 0.05f, 3.0f}, {0, 0.08f, -0.35f}, carbon);  // floor
    AddBox(m, {1.0f, 0.07f, 0.34f}, {0, 0.98f, -2.05f}, carbon);  // rear wing
    AddBox(m, {1.0f, 0.05f, 0.22f}, {0, 0.84f, -2.12f}, carbon);
    AddBox(m, {0.04f, 0.5f, 0.55f}, {-0.52f, 0.78f, -2.05f}, carbon);
    AddBox(m, {0.04f, 0.5f, 0.55f}, {0.52f, 0.78f, -2.05f}, carbon);
    AddBox(m, {0.08f, 0.5f, 0.12f}, {0, 0.6f, -1.95f}, carbon);
    AddBox(m, {0.05f, 0.08f, 0.9f}, {0, 0.92f, 0.05f}, carbon);  // halo: centre bar and hoop
    AddBox(m, {0.62f, 0.06f, 0.08f}, {0, 0.82f, -0.38f}, carbon);
    Mesh helmet = MakeSphere(0.16f, 8, 12);
    helmet.SetColor({0.98f, 0.82f, 0.1f, 1});
    m.Append(helmet, TRS({0, 0.74f, -0.1f}, Quaternion::identity(), Vector3::one()));
    return m;
}

Mesh MakeWheelMesh(float radius, float width) {
    // Cylinders run along y; the axle is x.
    const Matrix4 toAxle = TRS(Vector3::zero(), Quaternion::AngleAxis(90, Vector3::forward()), Vector3::one());
    Mesh m;
    Mesh tyre = MakeCylinder(radius, width, 24);
    tyre.SetColor({0.07f, 0.07f, 0.075f, 1});
    m.Append(tyre, toAxle);
    Mesh rim = MakeCylinder(radius * 0.62f, width + 0.01f, 16);
    rim.SetColor({0.55f, 0.56f, 0.6f, 1});
    m.Append(rim, toAxle);
    // A spoke bar, so a turning wheel shows it turns.
    Mesh spoke = MakeBox({width + 0.02f, radius * 1.15f, radius * 0.16f});
    spoke.SetColor({0.2f, 0.2f, 0.22f, 1});
    m.Append(spoke);
    return m;
}

Material CarbonMaterial() {
    return Plain({1, 1, 1, 1}, 0.35f, 0.6f);
}

Material WheelMaterial() {
    return Plain({1, 1, 1, 1}, 0.1f, 0.3f);
}

}  // namespace torvex
