#pragma once
// The screens driven as a player would, headless: the game's context and a UiDriver on it.

#include <nlohmann/json.hpp>

#include "apps/sim/ui_driver.h"
#include "support/game_context.h"

namespace torvex::testing {

class MenuContext : public GameContext {
protected:
    sim::UiDriver ui{rt, prefs};

    /// Presses each handler in turn; stops the test at the first that cannot be pressed.
    void Press(std::initializer_list<const char*> handlers) {
        for (const char* h : handlers) {
            Status pressed = ui.Press(h);
            ASSERT_TRUE(pressed) << pressed.error();
        }
    }
    /// From the splash to the main menu.
    void ToMainMenu() {
        ui.Start();
        ui.Wait(2.1);
        ASSERT_TRUE(ui.Expect("MainMenu")) << rt.scenes().activeName();
    }
    template <class C>
    C& Screen() {
        for (const auto& g : rt.scenes().active().objects())
            if (auto* c = g->GetComponent<C>()) return *c;
        ADD_FAILURE() << "no such screen in " << rt.scenes().activeName();
        throw std::logic_error("no screen");
    }
    bool Offers(const std::string& handler) const {
        auto h = ui.Handlers();
        return std::find(h.begin(), h.end(), handler) != h.end();
    }
};

}  // namespace torvex::testing
