#pragma once
// A piece of music that outlives scene loads, as the screens that play and pause it see it.
// The game's own music component is one; a screen that stands below it in the floors asks
// for this instead, found on the object that carries it.

#include "platform/engine/component.h"

namespace torvex {

class MusicPlayer : public Component {
public:
    /// Started from the top the first time, taken up where it was after a pause.
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual bool GetIsPlaying() const = 0;
};

}  // namespace torvex
