/*
 * Turns Dear ImGui's draw data into OpenGL calls and owns the textures those calls sample. Init
 * builds the shader and buffers that Render reuses each frame. UploadFonts and SpriteTexture
 * produce texture ids, which travel through ImGui's draw commands and come back to Render to be
 * bound. SpriteTexture stamps what it hands out with the current frame number; ForgetUnusedSprites
 * compares against that stamp, evicts and starts the next frame. It therefore has to run after
 * Render, once per frame. All of it needs the OpenGL context current.
 */
#include "platform/ui/internal/imgui_gl.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/image.h"

namespace torvex::ui_internal {

namespace {

const char* const kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// One shader serves text and pictures alike, because the font texture is set up to read as white
// with varying alpha.
const char* const kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

/// A bound texture, smoothed and clamped, to be filled.
GLuint NewTexture() {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // No mipmaps are uploaded, and OpenGL's default minifying filter expects them: without this
    // line the texture would be incomplete and would not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are tightly packed. The default alignment of 4 would skew a one-byte-per-pixel font
    // atlas whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return t;
}

GLuint MakeTexture(int w, int h, const void* rgba) {
    const GLuint t = NewTexture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return t;
}

}  // namespace

ImGuiGl::~ImGuiGl() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (fontTexture_) glDeleteTextures(1, &fontTexture_);
    for (auto& [name, t] : sprites_) glDeleteTextures(1, &t.id);
}

Status ImGuiGl::Init() {
    if (Status built = program_.Build(kVertex, kFragment); !built) return built;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array records this binding and the attribute layout below, so it must be bound
    // first and unbound before anything else binds an index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // Normalised: a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);
    return Ok();
}

// Works on the current ImGui context, and has to run again whenever the fonts are rebuilt, before
// text is drawn with them.
void ImGuiGl::UploadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Coverage only, read back as white with that alpha: a quarter of an RGBA atlas.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    if (fontTexture_) glDeleteTextures(1, &fontTexture_);
    fontTexture_ = NewTexture();
    // A coverage byte of 128 is sampled as (1, 1, 1, 0.5), so the vertex colour alone tints the
    // glyph.
    const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(fontTexture_)));
    io.Fonts->ClearTexData();  // the texture has it; the glyphs stay for laying out text
}

// Uploads only when the name is new or its revision differs from the one held; otherwise the
// cached id is returned. Either way the entry counts as used in this frame.
GLuint ImGuiGl::SpriteTexture(const std::string& name, const RgbaImage& image, uint64_t revision) {
    auto& t = sprites_[name];
    t.lastFrame = frame_;
    if (t.id && t.revision == revision) return t.id;
    if (t.id) glDeleteTextures(1, &t.id);
    t.id = MakeTexture(image.width, image.height, image.pixels.data());
    t.bytes = image.pixels.size();
    t.revision = revision;
    return t.id;
}

// Sprites used this frame stay even when they alone exceed the budget. With 16 MB allowed, 10 in
// use and idle ones of 5 (older) and 4, the total of 19 drops to 14 once the older goes, and the
// other stays.
void ImGuiGl::ForgetUnusedSprites(size_t keptBytes) {
    size_t held = 0;
    std::vector<decltype(sprites_)::iterator> idle;
    for (auto it = sprites_.begin(); it != sprites_.end(); ++it) {
        held += it->second.bytes;
        if (it->second.lastFrame != frame_) idle.push_back(it);
    }
    std::sort(idle.begin(), idle.end(), [](auto a, auto b) { return a->second.lastFrame < b->second.lastFrame; });
    for (auto it : idle) {
        if (held <= keptBytes) break;
        held -= it->second.bytes;
        glDeleteTextures(1, &it->second.id);
        // The iterators still waiting in the list must survive this erase, as they do in the
        // standard maps.
        sprites_.erase(it);
    }
    ++frame_;
}

// Returns the number of draw calls and adds to `triangles` without clearing it, so the caller
// zeroes it first. An empty framebuffer or no draw lists leaves the OpenGL state untouched.
int ImGuiGl::Render(const ImDrawData& data, int fbWidth, int fbHeight, long* triangles) {
    if (fbWidth <= 0 || fbHeight <= 0 || data.CmdListsCount == 0) return 0;
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour blends over the scene; alpha stays opaque so the read-back picture is too.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    // Commands overlap purely in list order, later ones on top.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, fbWidth, fbHeight);

    // Display space (y down) to clip space.
    const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
    // Column by column. For an 800 × 600 display at the origin, y = 0 maps to 1 (top) and y = 600
    // to -1 (bottom).
    const float proj[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0,
                            (r + l) / (l - r), (t + b) / (b - t), 0, 1};
    program_.Use();
    glUniformMatrix4fv(program_.Uniform("uProjection"), 1, GL_FALSE, proj);
    glUniform1i(program_.Uniform("uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);

    const ImVec2 scale = data.FramebufferScale;
    int draws = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        // Indices count from the start of their own list, so each list replaces the contents of
        // both buffers before its commands run.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list->IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx)),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            if (cmd.UserCallback) continue;  // we add none
            const float x0 = (cmd.ClipRect.x - data.DisplayPos.x) * scale.x;
            const float y0 = (cmd.ClipRect.y - data.DisplayPos.y) * scale.y;
            const float x1 = (cmd.ClipRect.z - data.DisplayPos.x) * scale.x;
            const float y1 = (cmd.ClipRect.w - data.DisplayPos.y) * scale.y;
            // Nothing would show, and a negative size is an error to glScissor.
            if (x1 <= x0 || y1 <= y0) continue;
            // Scissor boxes are measured from the bottom: in a framebuffer 600 high, a clip from y
            // = 100 to 250 starts at 350 and is 150 tall.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(fbHeight) - y1),
                      static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            // The offset is counted in indices but passed in bytes: 300 two-byte indices in is
            // byte 600.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
            ++draws;
            if (triangles) *triangles += cmd.ElemCount / 3;
        }
    }
    // Culling and depth testing stay off, so later drawing that wants them must enable them
    // itself.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    return draws;
}

}  // namespace torvex::ui_internal
