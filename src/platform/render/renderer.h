#pragma once
// Draws a RenderList with OpenGL 3.3: a sun shadow map, the static batches, the moving meshes
// and a sky gradient behind them into a multisampled target at the render scale, resolved
// into the frame picture that the UI then draws over at full size, that the window shows, and
// that screenshots read back. How much it draws is the RenderQuality set last.
//
// Needs a current context (a Window) for its whole life; make it after the window and drop
// it before.

#include <memory>
#include <string>

#include "platform/engine/result.h"
#include "platform/render/image.h"
#include "platform/render/render_quality.h"
#include "platform/render/render_stats.h"

namespace torvex {

class RenderList;
class Window;

class Renderer {
public:
    /// Fails when the shaders or targets cannot be made.
    static Result<std::unique_ptr<Renderer>> Create();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// From the next frame on; High's values until set.
    void SetQuality(const RenderQuality& quality);
    const RenderQuality& quality() const;

    /// Draws the scene part of a frame of `width` × `height` pixels; resets the stats.
    void RenderScene(const RenderList& list, int width, int height);
    /// Makes the frame picture the target of further drawing (the UI), with its viewport.
    void BindFrameTarget();
    /// Copies the frame picture to the window's surface (then swap the window).
    void Present(Window& window);
    /// The frame picture, rows from the top.
    RgbaImage ReadFrame();

    const RenderStats& stats() const { return stats_; }
    /// Draws made by others into this frame (the UI) join the frame's counts.
    void AddDraws(int drawCalls, long triangles, bool ui);
    /// The graphics device's name as OpenGL gives it ("llvmpipe (LLVM 15.0.6, 256 bits)").
    std::string DeviceName() const;
    /// Samples per pixel of the last frame's 3D picture.
    int samples() const;
    /// (px) of the last frame's 3D picture: the frame's size at the render scale.
    void SceneSize(int& width, int& height) const;

private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
};

}  // namespace torvex
