#pragma once
// The main menu: play, options, quit, the maker's pages, and erasing every saved key.

#include "platform/engine/component.h"

namespace torvex {

class Main : public Component {
public:
    void Play();
    void Options();
    void Quit();
    void Instagram();
    void Facebook();
    void Twitter();
    void Discord();
    /// Erases the whole store at once, without asking; the menu stays on screen.
    void DeleteAllDate();
};

}  // namespace torvex
