/*
 * Computes a camera's matrices afresh on each call and finds the camera to draw with by scanning
 * scene objects, caching nothing.
 */
#include "platform/render/camera.h"

#include "platform/engine/scene_manager.h"

namespace torvex {

Matrix4 Camera::viewMatrix() const { return ViewMatrix(transform().position(), transform().rotation()); }

Matrix4 Camera::projectionMatrix(float aspect) const {
    return Perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

namespace {

Camera* FirstIn(const Scene& scene) {
    for (const auto& g : scene.objects()) {
        if (g->destroyed() || !g->activeInHierarchy()) continue;
        // A disabled camera does not end the search: a later one on the same object can still be
        // chosen.
        for (const auto& c : g->components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled) return cam;
    }
    return nullptr;
}

}  // namespace

Camera* FindActiveCamera(SceneManager& scenes) {
    if (Camera* c = FirstIn(scenes.active())) return c;
    return FirstIn(scenes.kept());
}

}  // namespace torvex
