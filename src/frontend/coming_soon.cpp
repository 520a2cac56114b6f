/*
 * Leaves for the scene named in backScene, first destroying the music when destroyMusic is set.
 */
#include "frontend/coming_soon.h"

#include "frontend/music.h"
#include "platform/engine/runtime.h"

namespace torvex {

void ComingSoon::Back() {
    if (destroyMusic) Music::Destroy(*this);
    runtime().scenes().LoadScene(backScene);
}

}  // namespace torvex
