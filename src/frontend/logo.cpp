/*
 * Sums frame times and, once past the limit, asks again each frame until LoadScene returns true.
 */
#include "frontend/logo.h"

#include "core/names.h"
#include "platform/engine/runtime.h"

namespace torvex {

void Logo::Update() {
    time_ += time().deltaTime;
    if (time_ > static_cast<float>(duration) && !loading_) loading_ = runtime().scenes().LoadScene(scene_names::kMainMenu);
}

}  // namespace torvex
