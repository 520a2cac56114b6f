#pragma once
// The runtime's clock for one frame. Scaled values stop when timeScale is 0 (pause and the
// finish screen); unscaled values keep running.

namespace torvex {

struct Time {
    float timeScale = 1.0f;
    float fixedDeltaTime = 1.0f / 60.0f;  ///< (s) physics step; see RuntimeConfig
    /// (s) scaled frame time; inside FixedUpdate it is the fixed step instead.
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;  ///< (s)
    double time = 0.0;               ///< (s) scaled time since the runtime started
    double unscaledTime = 0.0;       ///< (s)
    double fixedTime = 0.0;          ///< (s) simulated physics time
    long frameCount = 0;
    long fixedStepCount = 0;
    bool inFixedStep = false;
};

}  // namespace torvex
