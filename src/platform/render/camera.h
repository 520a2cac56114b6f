#pragma once
// A camera on an object: the view is from the object's position, looking along its forward.
// The picture comes from the first enabled Camera on an active object, in the running scene
// first (creation order), then among the objects kept across loads.

#include "platform/engine/component.h"
#include "platform/render/render_math.h"

namespace torvex {

class SceneManager;

class Camera : public Component {
public:
    float fieldOfView = 60.0f;    ///< (degrees) vertical
    float nearClipPlane = 0.1f;   ///< (m)
    float farClipPlane = 1500.0f;  ///< (m)

    Matrix4 viewMatrix() const;
    Matrix4 projectionMatrix(float aspect) const;
};

/// The camera the picture comes from, or null.
Camera* FindActiveCamera(SceneManager& scenes);

}  // namespace torvex
