/*
 * Builds a camera and a canvas holding a title and a progress bar, then returns pointers to both
 * widgets. The title's text and the bar's value are not set here.
 */
#include "scenes/loading_scene.h"

#include <string>

#include "core/names.h"
#include "platform/engine/scene.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"

namespace torvex {

LoadingSceneParts BuildLoadingScene(Scene& scene) {
    auto& eye = scene.CreateObject("Camera");  // looking up into the dark sky behind the text
    eye.transform().localRotation = Quaternion::Euler(-80, 0, 0);
    eye.AddComponent<Camera>();
    auto& canvas = scene.CreateObject(std::string(objects::kCanvas));
    LoadingSceneParts parts;
    parts.title = &scene.CreateObject("Title", &canvas.transform()).AddComponent<Text>();
    parts.title->rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, 60, 900, 90};
    parts.title->fontSize = 56;
    parts.bar = &scene.CreateObject("Progress", &canvas.transform()).AddComponent<Slider>();
    // Both rects are centred on the screen: the title spans y 15 to 105, the bar −60 to −20.
    parts.bar->rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, -40, 700, 40};
    parts.bar->interactable = false;
    return parts;
}

}  // namespace torvex
