#pragma once
// Draws Dear ImGui's draw lists with OpenGL 3 through libepoxy (internal to torvex_ui_draw).
// Our own rather than the one Debian's imgui ships: that one loads GL through libGL and GLX,
// which is the wrong library under an EGL context (the offscreen screenshots).

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/render/internal/gl_program.h"

struct ImDrawData;

namespace torvex {
struct RgbaImage;
}

namespace torvex::ui_internal {

class ImGuiGl {
public:
    ImGuiGl() = default;
    ~ImGuiGl();
    ImGuiGl(const ImGuiGl&) = delete;
    ImGuiGl& operator=(const ImGuiGl&) = delete;

    Status Init();
    /// Uploads the current font atlas and hands its texture to ImGui.
    void UploadFonts();
    /// Draws `data` into the bound framebuffer of `fbWidth` × `fbHeight`; returns the draws made.
    int Render(const ImDrawData& data, int fbWidth, int fbHeight, long* triangles);
    /// The texture of a sprite, made or remade when its revision changes.
    GLuint SpriteTexture(const std::string& name, const RgbaImage& image, uint64_t revision);
    /// Ends a frame: deletes the textures of sprites not drawn in it, the longest unseen first,
    /// until all of them hold at most `keptBytes`.
    void ForgetUnusedSprites(size_t keptBytes);

private:
    struct Texture {
        GLuint id = 0;
        uint64_t revision = 0;
        uint64_t lastFrame = 0;
        size_t bytes = 0;
    };
    render_internal::GlProgram program_;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, fontTexture_ = 0;
    std::map<std::string, Texture, std::less<>> sprites_;
    uint64_t frame_ = 0;
};

}  // namespace torvex::ui_internal
