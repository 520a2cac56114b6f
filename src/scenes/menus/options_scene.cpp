#include "scenes/menus/options_scene.h"

#include "scenes/menu_art.h"
#include "scenes/menus/menu_kit.h"
#include "scenes/options_panel.h"

namespace torvex::menus {

void BuildOptionsScreen(Scene& scene) {
    scene.AddVisuals(menu_art::RegisterMenuArt);
    BuildMenuBackdrop(scene, true, 14);
    // No race here: the options are only stored.
    BuildOptionsPanel(BuildCanvas(scene), {}, false);
}

}  // namespace torvex::menus
