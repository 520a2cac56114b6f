#pragma once
// What the game asks of the operating system: quitting, opening a link, the platform.

#include <functional>
#include <string>

namespace torvex {

class App {
public:
    /// Asks the app to end after this frame.
    static void Quit();
    static bool quitRequested();
    static void ResetQuit();

    /// Opens `url` in the system browser. The text goes to the opener as one argument, never
    /// through a shell; an empty text or one that begins with '-' (an option to the opener)
    /// is refused and logged. True when the opener was started.
    static bool OpenURL(const std::string& url);
    /// Replaces the system opener (tests); null restores it.
    static void SetUrlOpener(std::function<bool(const std::string&)> opener);

    static constexpr bool IsIOS() { return false; }
};

}  // namespace torvex
