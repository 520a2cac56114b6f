#pragma once
// The scene "Options" of the main menu: the options panel over the menus' backdrop.

namespace torvex {
class Scene;
}

namespace torvex::menus {

void BuildOptionsScreen(Scene& scene);

}  // namespace torvex::menus
