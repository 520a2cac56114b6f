#include "scenes/register_scene.h"

#include "scenes/looks.h"

namespace torvex {

void RegisterScene(SceneManager& scenes, std::string name, SceneBuilder build) {
    scenes.Register(std::move(name), [build = std::move(build)](Scene& scene) {
        build(scene);
        // Last of the scene's visuals: once dressed, a collider without a look is a builder's bug.
        scene.AddVisuals([&scene] { AssertEveryColliderDrawn(scene); });
    });
}

}  // namespace torvex
