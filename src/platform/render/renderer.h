#pragma once
// Draws a RenderList with OpenGL 3.3: a sun shadow map, a sky gradient, the static batches and
// the moving meshes into a multisampled target, resolved into the frame picture that the UI
// then draws over, that the window shows, and that screenshots read back.
//
// Needs a current context (a Window) for its whole life; make it after the window and drop
// it before.

#include <memory>
#include <string>

#include "platform/engine/result.h"
#include "platform/render/image.h"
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
    int samples() const;

private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
};

}  // namespace torvex
