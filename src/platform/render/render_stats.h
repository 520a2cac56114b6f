#pragma once
// What the last frame cost the graphics device, counted by the renderer as it draws.

namespace torvex {

struct RenderStats {
    int drawCalls = 0;        ///< every draw of the frame: shadows, sky, scene, UI
    int shadowDrawCalls = 0;  ///< of which in the shadow map
    int uiDrawCalls = 0;      ///< of which the widgets
    long triangles = 0;       ///< every pass
    int staticBatches = 0;    ///< drawn in the scene pass
    int dynamicItems = 0;     ///< drawn in the scene pass
    int culled = 0;           ///< left out of the scene pass as outside the view

    void Reset() { *this = {}; }
};

}  // namespace torvex
