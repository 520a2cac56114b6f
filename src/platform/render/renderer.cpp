/*
 * Draws a RenderList into an offscreen frame picture with OpenGL, lets other code draw over it,
 * then copies it to the window or reads it back. RenderScene first matches the targets, shadow map
 * and static buffers to the quality and the list, then draws shadows, solid items, sky and
 * see-through items. Impl keeps the device objects between frames and caches dynamic meshes by
 * address. RenderScene comes first in a frame, because it resets the counters AddDraws adds to and
 * fills the picture that Present and ReadFrame use. An OpenGL context must be current throughout,
 * the destructor included.
 */
#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/render/camera.h"
#include "platform/render/internal/gl_program.h"
#include "platform/render/internal/shaders.h"
#include "platform/render/render_list.h"
#include "platform/render/render_quality.h"
#include "platform/render/window.h"

namespace torvex {

using render_internal::GlProgram;

namespace {

// The map's texels are spread over a 90 m square, so at 2048 texels each covers about 0.044 m; a
// larger radius shadows more ground but more coarsely.
constexpr float kShadowRadius = 45.0f;  // (m) half the side of the shadowed square
constexpr float kShadowDepth = 200.0f;  // (m) in front of and behind the focus, along the sun

// The interleaved layout of the vertex buffer, 36 bytes a vertex with 4-byte floats. Upload takes
// its attribute offsets from here, and its locations 0 to 3 must agree with the shaders' inputs.
struct GpuVertex {
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
};

// Clamps to [0, 1] and rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives 255.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

/// One mesh on the device: its vertex array, buffers and index count.
struct GpuMesh {
    // Zero means not made. There is no destructor, so a copy shares the same device objects, as
    // when the statics vector grows; whoever holds the mesh must call Release once when done with
    // it.
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;

    // The positions decide the vertex count. Normals, colours and texture coordinates may be
    // shorter or absent: the vertices they do not reach get an up normal, a default colour and
    // default coordinates.
    void Upload(const Mesh& m) {
        std::vector<GpuVertex> v(m.positions.size());
        for (size_t i = 0; i < v.size(); ++i) {
            const Vector3& p = m.positions[i];
            const Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3::up();
            const Color c = i < m.colors.size() ? m.colors[i] : Color{};
            const TexCoord t = i < m.uvs.size() ? m.uvs[i] : TexCoord{};
            v[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}, {t.u, t.v}};
        }
        // A second Upload keeps the names and replaces the buffers' contents, so MeshFor can
        // refill an entry without releasing it first.
        if (!vao) {
            glGenVertexArrays(1, &vao);
            glGenBuffers(1, &vbo);
            glGenBuffers(1, &ibo);
        }
        // The vertex array must be bound before the rest: it records the index buffer binding and,
        // at each glVertexAttribPointer, the vertex buffer bound at that moment.
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(GpuVertex)), v.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                     m.indices.data(), GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
        glEnableVertexAttribArray(2);
        // GL_TRUE normalises the bytes, so the shader reads 255 as 1.0.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
        // Unbound so that a later index buffer binding cannot change this mesh's vertex array.
        glBindVertexArray(0);
        indexCount = static_cast<GLsizei>(m.indices.size());
    }
    void Release() {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
        vao = vbo = ibo = 0;
    }
};

struct CachedMesh {
    // Weak, so the cache does not keep a mesh alive after the rest of the program has let go of
    // it.
    std::weak_ptr<const Mesh> owner;
    GpuMesh gpu;
    // Set while a frame is drawn, then read and cleared by DropUnused at its end.
    bool used = false;
};

// A location of -1 stands for a uniform the linked program does not have, which is normal for the
// scene variants; it is skipped.
void SetMatrix(GLint loc, const Matrix4& m) {
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, m.data());
}
void SetVec3(GLint loc, const Vector3& v) {
    if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
void SetColor3(GLint loc, const Color& c) {
    if (loc >= 0) glUniform3f(loc, c.r, c.g, c.b);
}

/// The scene shader's programs, one per pattern class, shadow and lamps (see shaders.cpp):
/// solid, stripes, checker, speckle, the livery kinds; each without and with the shadow map,
/// and those without and with lit lamps.
constexpr int kPatternClasses = 5;

// Pattern values from 4 up share the last class: a pattern of 6 gives class 4. The exact value
// still reaches the shader through uPattern.
int PatternClass(const Material& m) { return std::min(static_cast<int>(m.pattern), kPatternClasses - 1); }

/// A program and the frame its frame-wide uniforms were last set for.
struct SceneProgram {
    GlProgram program;
    // Compared with Impl's frame counter, which is raised before the first use, so 0 means the
    // uniforms were not set yet.
    uint64_t frame = 0;
    GLint uModel = -1, uNormal = -1, uBase = -1, uSecond = -1, uThird = -1, uPattern = -1, uSurface = -1,
          uEmissive = -1, uOpacity = -1;
};

}  // namespace

struct Renderer::Impl {
    // The index is the pattern class, plus 5 with shadows, plus 10 with lamps. Create decodes it
    // and RenderScene composes it, so the two must change together.
    std::array<SceneProgram, 4 * kPatternClasses> scenes;
    GlProgram shadow, sky;
    uint64_t frame = 0;
    // Holds no attributes. The sky is drawn without vertex buffers, but a core profile still
    // demands a bound vertex array.
    GLuint emptyVao = 0;
    // The 3D picture's target (multisampled unless anti-aliasing is off), at the render
    // scale; with several samples and a scale below one, the samples are resolved first at
    // that size; the frame picture is the window's size. With neither, the frame picture
    // takes the 3D picture itself.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    GLuint resolveFbo = 0, resolveColor = 0;
    GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
    int width = 0, height = 0;            // (px) the frame picture
    int sceneWidth = 0, sceneHeight = 0;  // (px) the 3D picture
    int samples = 1, maxSamples = 1;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;  // (texels) of the shadow map made; 0 none
    RenderQuality quality;
    std::map<const Mesh*, CachedMesh> meshes;
    std::vector<GpuMesh> statics;
    uint64_t staticGeneration = 0;
    bool warnedNoCamera = false;

    // These are OpenGL calls, so the renderer has to be destroyed while its context still exists
    // and is current.
    ~Impl() {
        for (auto& [k, m] : meshes) m.gpu.Release();
        for (auto& s : statics) s.Release();
        ReleaseTargets();
        ReleaseShadowMap();
        if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    }

    // True when the scene is drawn straight into the frame picture. It is also true before any
    // target exists, as both names are 0 then.
    bool direct() const { return sceneFbo == frameFbo; }
    bool scaled() const { return sceneWidth != width || sceneHeight != height; }

    void ReleaseTargets() {
        // In the direct case sceneFbo is the same name as frameFbo, which the loop below deletes;
        // the test keeps it from being deleted twice.
        if (!direct() && sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
        for (GLuint* fbo : {&resolveFbo, &frameFbo})
            if (*fbo) glDeleteFramebuffers(1, fbo);
        for (GLuint* rb : {&sceneColor, &sceneDepth, &resolveColor, &frameDepth})
            if (*rb) glDeleteRenderbuffers(1, rb);
        if (frameColor) glDeleteTextures(1, &frameColor);
        sceneFbo = sceneColor = sceneDepth = resolveFbo = resolveColor = frameFbo = frameColor = frameDepth = 0;
    }

    // Leaves the new renderbuffer bound and passes ownership to the caller; ReleaseTargets deletes
    // those stored in the members.
    static GLuint Renderbuffer(int samples, GLenum format, int w, int h) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (samples > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
        else glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
        return rb;
    }

    static bool Complete() { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

    // Replaces all the targets and records their sizes, even when it returns false, so RenderScene
    // does not build them again until a size or the sample count changes. Leaves the default
    // framebuffer bound.
    bool MakeTargets(int w, int h, int sw, int sh, int wantSamples) {
        ReleaseTargets();
        width = w;
        height = h;
        sceneWidth = sw;
        sceneHeight = sh;
        samples = wantSamples;

        glGenTextures(1, &frameColor);
        glBindTexture(GL_TEXTURE_2D, frameColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has one level only, and the default minifying filter expects mipmaps,
        // without which it could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenFramebuffers(1, &frameFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor, 0);
        // scaled() compares the sizes stored above, so those must be set first. In the other cases
        // the frame picture gets no depth buffer, because the scene's depth stays in its own
        // target.
        if (samples == 1 && !scaled()) {
            // No samples to resolve and no scale: one copy fewer.
            frameDepth = Renderbuffer(1, GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
            sceneFbo = frameFbo;
        }
        // Checks whichever framebuffer is bound, so each call must come before the next one is
        // bound.
        bool ok = Complete();
        if (!direct()) {
            sceneColor = Renderbuffer(samples, GL_RGBA8, sw, sh);
            sceneDepth = Renderbuffer(samples, GL_DEPTH_COMPONENT24, sw, sh);
            glGenFramebuffers(1, &sceneFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
            ok = ok && Complete();
        }
        // A multisampled blit cannot change the size, so samples and scale together need this
        // middle picture: a window of 1280 x 720 at 0.75 with 4 samples is resolved at 960 x 540,
        // then stretched.
        if (samples > 1 && scaled()) {
            resolveColor = Renderbuffer(1, GL_RGBA8, sw, sh);
            glGenFramebuffers(1, &resolveFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
            ok = ok && Complete();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }

    /// The 3D picture into the frame picture: samples resolved, the scale undone.
    void ResolveScene() {
        if (direct()) return;
        auto blit = [](GLuint from, GLuint to, int fw, int fh, int tw, int th, GLenum filter) {
            // The blits carry colour only; depth is not needed once the scene is finished.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
            glBlitFramebuffer(0, 0, fw, fh, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, filter);
        };
        // Equal sizes take a plain resolve, and nearest filtering suffices as pixels match one to
        // one. The remaining cases stretch the picture to the window's size with linear filtering.
        if (!scaled()) {
            blit(sceneFbo, frameFbo, width, height, width, height, GL_NEAREST);
        } else if (resolveFbo) {
            blit(sceneFbo, resolveFbo, sceneWidth, sceneHeight, sceneWidth, sceneHeight, GL_NEAREST);
            blit(resolveFbo, frameFbo, sceneWidth, sceneHeight, width, height, GL_LINEAR);
        } else {
            blit(sceneFbo, frameFbo, sceneWidth, sceneHeight, width, height, GL_LINEAR);
        }
    }

    void ReleaseShadowMap() {
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        shadowFbo = shadowTex = 0;
        shadowSize = 0;
    }

    // Size 0 or less means no shadows and counts as success, with shadowSize left at 0. Otherwise
    // the size is recorded before the framebuffer is checked, so after a failure the caller must
    // release the map to turn shadows off.
    bool MakeShadowMap(int size) {
        ReleaseShadowMap();
        if (size <= 0) return true;
        shadowSize = size;
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // A lookup past the border takes the edge texel instead of wrapping round to the opposite
        // side of the map.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Turns a lookup into a comparison: it passes where the reference depth is no greater than
        // the stored one, which means nothing nearer to the sun covers the point.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        // Depth only (GLES 3.0 has glDrawBuffers but not glDrawBuffer).
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        bool ok = Complete();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }

    // Returns the device copy of a mesh, uploading it on first sight, and marks it as used this
    // frame. The pointer stays good while other meshes are added, since map entries do not move,
    // but only until DropUnused erases the entry.
    GpuMesh* MeshFor(const std::shared_ptr<const Mesh>& mesh) {
        auto& e = meshes[mesh.get()];
        // A new mesh at a freed mesh's address: the weak pointer tells them apart.
        if (e.owner.expired() || e.owner.lock() != mesh) {
            e.owner = mesh;
            e.gpu.Upload(*mesh);
        }
        e.used = true;
        return &e.gpu;
    }

    /// Keeps the meshes of this frame's items, drawn or culled, so a car that leaves the
    /// view for a moment is not uploaded again when it comes back.
    void KeepListed(const RenderList& list) {
        // Marks only what is already uploaded, and never uploads: a mesh that has been culled
        // since it was first listed costs no device memory. The owner check passes over an entry
        // left by an earlier mesh at the same address.
        for (const DrawItem& d : list.dynamicItems()) {
            auto it = meshes.find(d.mesh.get());
            if (it != meshes.end() && it->second.owner.lock() == d.mesh) it->second.used = true;
        }
    }

    // Must run after all the frame's drawing and after KeepListed, since an entry without a mark
    // is released here. Clearing the marks makes each mesh earn its place again in the next frame.
    void DropUnused() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (!it->second.used) {
                it->second.gpu.Release();
                it = meshes.erase(it);
            } else {
                it->second.used = false;
                ++it;
            }
        }
    }

    void SyncStatics(const RenderList& list) {
        // Static meshes are uploaded only when the list's generation differs from the one last
        // seen, so a change to the batches has to come with a new generation to show.
        if (list.staticGeneration() == staticGeneration) return;
        staticGeneration = list.staticGeneration();
        for (auto& s : statics) s.Release();
        statics.clear();
        for (const StaticBatch& b : list.staticBatches()) {
            // Kept in the batches' order, because RenderScene uses one index for both the batch
            // and its device mesh.
            statics.emplace_back();
            statics.back().Upload(*b.mesh);
        }
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

Result<std::unique_ptr<Renderer>> Renderer::Create() {
    auto impl = std::make_unique<Impl>();
    // Both programs are built before either result is looked at; if both fail, the shadow
    // program's error is the one returned.
    for (Status built : {impl->shadow.Build(render_internal::kShadowVertex, render_internal::kShadowFragment),
                         impl->sky.Build(render_internal::kSkyVertex, render_internal::kSkyFragment)})
        if (!built) return Fail(built.error());
    for (size_t i = 0; i < impl->scenes.size(); ++i) {
        SceneProgram& sp = impl->scenes[i];
        // Reverses the index made in RenderScene: 17 gives pattern 17 % 5 = 2, shadows 17 / 5 % 2
        // = 1 and points 17 / 10 = 1.
        const std::string defines = "#define PATTERN " + std::to_string(i % kPatternClasses) + "\n#define SHADOWS " +
                                    std::to_string(i / kPatternClasses % 2) + "\n#define POINTS " +
                                    std::to_string(i / (2 * kPatternClasses)) + "\n";
        if (Status built = sp.program.Build(render_internal::kSceneVertex, render_internal::kSceneFragment, defines);
            !built)
            return Fail(built.error());
        GlProgram& p = sp.program;
        // These uniforms change with each draw, so their locations are looked up once here; the
        // frame-wide ones are looked up when a program is first used in a frame.
        sp.uModel = p.Uniform("uModel");
        sp.uNormal = p.Uniform("uNormalMatrix");
        sp.uBase = p.Uniform("uBaseColor");
        sp.uSecond = p.Uniform("uSecondColor");
        sp.uThird = p.Uniform("uThirdColor");
        sp.uPattern = p.Uniform("uPattern");
        sp.uSurface = p.Uniform("uSurface");
        sp.uEmissive = p.Uniform("uEmissive");
        sp.uOpacity = p.Uniform("uOpacity");
    }
    glGenVertexArrays(1, &impl->emptyVao);
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // At most 4 samples are used even where the device offers more, and at least 1 if it reports
    // none.
    impl->maxSamples = std::clamp(maxSamples, 1, 4);
    impl->samples = impl->maxSamples;
    // A failure here ends creation, while a later one in RenderScene only turns the shadows off.
    // The picture targets wait for RenderScene, which knows the window's size.
    if (!impl->MakeShadowMap(impl->quality.shadowMapSize)) return Fail("the shadow map's framebuffer is incomplete");
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

// Before the first frame this is the device's limit of up to 4; afterwards it is the count the
// last targets were made with.
int Renderer::samples() const { return impl_->samples; }

std::string Renderer::DeviceName() const {
    // glGetString may return null, for instance without a current context, and a std::string must
    // not be built from that.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

// Only stores the values. RenderScene clamps them and remakes the targets and shadow map if they
// no longer fit, so several changes between two frames cost one rebuild.
void Renderer::SetQuality(const RenderQuality& quality) { impl_->quality = quality; }

const RenderQuality& Renderer::quality() const { return impl_->quality; }

// Gives 0 by 0 until the first RenderScene has made the targets.
void Renderer::SceneSize(int& width, int& height) const {
    width = impl_->sceneWidth;
    height = impl_->sceneHeight;
}

// Counts draws made outside RenderScene. Call it after RenderScene, whose reset would otherwise
// wipe the numbers.
void Renderer::AddDraws(int drawCalls, long triangles, bool ui) {
    stats_.drawCalls += drawCalls;
    stats_.triangles += triangles;
    if (ui) stats_.uiDrawCalls += drawCalls;
}

void Renderer::RenderScene(const RenderList& list, int width, int height) {
    Impl& g = *impl_;
    const RenderQuality& q = g.quality;
    stats_.Reset();
    // A minimised window can report a size of 0; at least one pixel keeps the targets valid and
    // the aspect ratio free of a division by zero.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const float scale = std::clamp(q.renderScale, 0.1f, 1.0f);
    // Rounded to the nearest pixel: a width of 1281 at 0.5 is 640.5 and becomes 641.
    const int sceneWidth = std::max(static_cast<int>(std::lround(static_cast<float>(width) * scale)), 1);
    const int sceneHeight = std::max(static_cast<int>(std::lround(static_cast<float>(height) * scale)), 1);
    const int samples = std::clamp(q.antiAliasing, 1, g.maxSamples);
    // Compares with what the targets were last made for, so an unchanged frame allocates nothing.
    // The check of frameFbo forces the first build.
    if (width != g.width || height != g.height || sceneWidth != g.sceneWidth || sceneHeight != g.sceneHeight ||
        samples != g.samples || !g.frameFbo) {
        if (!g.MakeTargets(width, height, sceneWidth, sceneHeight, samples))
            Log::Write("Renderer: the frame targets are incomplete");
    }
    const int shadowSize = std::max(q.shadowMapSize, 0);
    if (shadowSize != g.shadowSize && !g.MakeShadowMap(shadowSize)) {
        Log::Write("Renderer: the shadow map's framebuffer is incomplete; drawing without shadows");
        // Brings shadowSize back to 0, which sends the rest of this frame down the path without
        // shadows.
        g.ReleaseShadowMap();
    }
    g.SyncStatics(list);

    const RenderSettings& rs = list.settings();
    const Color zenith = ToLinear(rs.skyZenith), horizon = ToLinear(rs.skyHorizon), ground = ToLinear(rs.groundAmbient);
    const Vector3 sunDir = list.sunDirection();
    const Color sunColor = list.sunColor();
    // Props beyond the chosen share are left out of every pass.
    auto shown = [&](float sceneryShare) { return sceneryShare <= q.sceneryDensity; };

    Camera* cam = list.camera();
    glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
    glViewport(0, 0, sceneWidth, sceneHeight);
    // The scissor test and the depth mask also limit glClear, so a state left by an earlier pass
    // would leave parts of the old picture or its depth behind.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // A clear bypasses the shaders, so the linear horizon colour is gamma encoded here by hand.
    glClearColor(std::pow(horizon.r, 1 / 2.2f), std::pow(horizon.g, 1 / 2.2f), std::pow(horizon.b, 1 / 2.2f), 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam) {
        // Logged once for each stretch of frames without a camera; finding one arms the message
        // again.
        if (!g.warnedNoCamera) Log::Write("Renderer: no enabled Camera in the scene; drawing the sky colour only");
        g.warnedNoCamera = true;
    } else {
        g.warnedNoCamera = false;
        const Vector3 eye = cam->transform().position();
        const Matrix4 view = cam->viewMatrix();
        // Nothing beyond the draw distance: the far plane comes in, and the haze with it.
        const float farPlane = std::min(cam->farClipPlane, std::max(q.drawDistance, cam->nearClipPlane * 2));
        // Taken from the window's size rather than the scaled one, so rounding the scaled size
        // does not distort the picture.
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        // The camera's own projection serves unless the draw distance cuts its far plane. With a
        // far plane of 2000 m and a draw distance of 400 m, the projection is built anew to end at
        // 400.
        const Matrix4 proj = farPlane < cam->farClipPlane
                                 ? Perspective(cam->fieldOfView, aspect, cam->nearClipPlane, farPlane)
                                 : cam->projectionMatrix(aspect);
        float fogDistance = std::max(rs.fogDistance, 1.0f);
        // A nearer far plane pulls the haze in too: 400 m gives at most 400 / 1.7, about 235 m, so
        // things fade before they are cut off.
        if (farPlane < cam->farClipPlane) fogDistance = std::min(fogDistance, std::max(farPlane / 1.7f, 1.0f));
        const Matrix4 viewProj = proj * view;
        const Frustum frustum(viewProj);

        // Shadow map: a square of ground ahead of the camera, snapped to whole texels so
        // edges do not crawl as the camera moves.
        const bool shadows = g.shadowSize > 0;
        Matrix4 lightViewProj = Matrix4::Identity();
        if (shadows) {
            // Centres the square 31.5 m ahead of the eye, so most of its 45 m half side lies where
            // the camera looks.
            Vector3 focus = eye + cam->transform().forward() * (kShadowRadius * 0.7f);
            // This first view is taken from the world's origin, so the texel grid stays fixed as
            // the camera moves; a grid measured from the focus would move along with it.
            Matrix4 lightView = LightViewMatrix(sunDir, Vector3::zero());
            {
                const float texel = 2 * kShadowRadius / static_cast<float>(g.shadowSize);
                Vector3 f = lightView.MultiplyPoint(focus);
                // With texels of 0.0439 m, an x of 10.00 is 227.6 texels and snaps to 228, or
                // 10.02 m. Depth is left alone, as sliding along the sun's direction does not move
                // the texels.
                Vector3 snapped{std::round(f.x / texel) * texel, std::round(f.y / texel) * texel, f.z};
                focus = lightView.Inverse().MultiplyPoint(snapped);
                lightView = LightViewMatrix(sunDir, focus);
            }
            const Matrix4 lightProj =
                Orthographic(-kShadowRadius, kShadowRadius, -kShadowRadius, kShadowRadius, -kShadowDepth, kShadowDepth);
            lightViewProj = lightProj * lightView;
        }
        const Frustum lightFrustum(lightViewProj);
        if (shadows) {
            glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
            glViewport(0, 0, g.shadowSize, g.shadowSize);
            // Relies on the depth mask having been turned on above; with writes off, the last
            // frame's shadows would remain.
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDisable(GL_CULL_FACE);  // thin roads and panels cast from both sides
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pushes the stored depth slightly away from the sun, so a lit surface does not shadow
            // itself through rounding.
            glPolygonOffset(1.5f, 3.0f);
            g.shadow.Use();
            SetMatrix(g.shadow.Uniform("uLightViewProj"), lightViewProj);
            const GLint shadowModel = g.shadow.Uniform("uModel");
            auto shadowDraw = [&](const GpuMesh& m, const Matrix4& model) {
                SetMatrix(shadowModel, model);
                glBindVertexArray(m.vao);
                glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
                ++stats_.drawCalls;
                ++stats_.shadowDrawCalls;
                stats_.triangles += m.indexCount / 3;
            };
            // Static meshes are drawn with an identity matrix here and in the scene pass, so their
            // vertices must already be in world space.
            for (size_t i = 0; i < list.staticBatches().size(); ++i) {
                const StaticBatch& b = list.staticBatches()[i];
                if (b.castShadows && shown(b.sceneryShare) && lightFrustum.Intersects(b.bounds))
                    shadowDraw(g.statics[i], Matrix4::Identity());
            }
            // Tested against the light's box, not the camera's view, so something out of sight can
            // still throw its shadow into the picture.
            for (const DrawItem& d : list.dynamicItems())
                if (d.castShadows && shown(d.sceneryShare) && lightFrustum.Intersects(d.bounds))
                    shadowDraw(*g.MeshFor(d.mesh), d.model);
            glDisable(GL_POLYGON_OFFSET_FILL);
            // The shadow pass changed the framebuffer and viewport; both go back to the scene's
            // before anything visible is drawn.
            glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
            glViewport(0, 0, sceneWidth, sceneHeight);
        }

        // The scene, then the sky only where nothing was drawn: each pixel is shaded once.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glFrontFace(GL_CW);  // the world's fronts are clockwise (see mesh.h)
        // Bias from clip space [-1, 1] to the shadow map's [0, 1].
        const Matrix4 bias = TRS({0.5f, 0.5f, 0.5f}, Quaternion::identity(), {0.5f, 0.5f, 0.5f});
        const auto& points = list.pointLights();
        // Lights past the shader's limit are dropped from the list's end. The arrays always have
        // the full length, with zeros after the last light, because all of it is uploaded.
        const int count = std::min(static_cast<int>(points.size()), render_internal::kMaxPointLights);
        std::vector<float> pos(static_cast<size_t>(4 * render_internal::kMaxPointLights), 0.0f),
            col(static_cast<size_t>(4 * render_internal::kMaxPointLights), 0.0f);
        for (int i = 0; i < count; ++i) {
            const auto& l = points[static_cast<size_t>(i)];
            const size_t k = static_cast<size_t>(4 * i);
            pos[k] = l.position.x;
            pos[k + 1] = l.position.y;
            pos[k + 2] = l.position.z;
            pos[k + 3] = l.range;
            col[k] = l.color.r;
            col[k + 1] = l.color.g;
            col[k + 2] = l.color.b;
        }
        // Makes every program's stamp out of date, so each receives the new camera, sun and lights
        // when it is first used.
        ++g.frame;
        SceneProgram* bound = nullptr;
        // The program for a material and whether its mesh can meet the shadow map; the
        // frame's uniforms go to each program the first time the frame uses it.
        auto use = [&](const Material& mat, bool shadowed) -> SceneProgram& {
            // Pattern class 2 with shadows and lamps gives 2 + 5 + 10 = 17. Lamps are decided for
            // the whole frame, shadows for each mesh.
            SceneProgram& sp = g.scenes[static_cast<size_t>(PatternClass(mat) + (shadowed ? kPatternClasses : 0) +
                                                            (count > 0 ? 2 * kPatternClasses : 0))];
            if (&sp == bound) return sp;
            bound = &sp;
            GlProgram& p = sp.program;
            p.Use();
            // Uniform values stay with their program across switches, so coming back to one in the
            // same frame needs only Use.
            if (sp.frame == g.frame) return sp;
            sp.frame = g.frame;
            SetMatrix(p.Uniform("uViewProj"), viewProj);
            SetMatrix(p.Uniform("uShadowMatrix"), bias * lightViewProj);
            SetVec3(p.Uniform("uSunDir"), sunDir);
            SetColor3(p.Uniform("uSunColor"), sunColor);
            SetColor3(p.Uniform("uSkyZenith"), zenith);
            SetColor3(p.Uniform("uSkyHorizon"), horizon);
            SetColor3(p.Uniform("uGround"), ground);
            SetVec3(p.Uniform("uEye"), eye);
            glUniform1f(p.Uniform("uFogDistance"), fogDistance);
            if (shadowed) {
                // No division by zero: shadowed is true only when meetsShadows has found a map of
                // at least one texel.
                glUniform1f(p.Uniform("uShadowTexel"), 1.0f / static_cast<float>(g.shadowSize));
                glUniform1i(p.Uniform("uShadowMap"), 0);
            }
            if (count > 0) {
                glUniform1i(p.Uniform("uPointCount"), count);
                glUniform4fv(p.Uniform("uPointPos[0]"), render_internal::kMaxPointLights, pos.data());
                glUniform4fv(p.Uniform("uPointColor[0]"), render_internal::kMaxPointLights, col.data());
            }
            return sp;
        };
        glActiveTexture(GL_TEXTURE0);
        // Stays bound through the scene passes on unit 0, the unit uShadowMap is set to.
        glBindTexture(GL_TEXTURE_2D, g.shadowTex);
        // A mesh wholly outside the shadowed box is lit everywhere: it needs no shadow lookups.
        // The margin covers the lookup's step along the normal.
        auto meetsShadows = [&](const Bounds& b) {
            if (!shadows) return false;
            Bounds padded = b;
            padded.min = padded.min - Vector3{0.1f, 0.1f, 0.1f};
            padded.max = padded.max + Vector3{0.1f, 0.1f, 0.1f};
            return lightFrustum.Intersects(padded);
        };
        auto draw = [&](const GpuMesh& m, const Material& mat, const Matrix4& model, const Color& glow, bool shadowed) {
            const SceneProgram& sp = use(mat, shadowed);
            SetMatrix(sp.uModel, model);
            // The inverse transpose keeps normals perpendicular to their surface under uneven
            // scaling, where the model matrix itself would tilt them.
            SetMatrix(sp.uNormal, model.Inverse().Transposed());
            Color b = ToLinear(mat.baseColor), s = ToLinear(mat.secondColor), t = ToLinear(mat.thirdColor),
                  e = ToLinear(mat.emissive);
            glUniform4f(sp.uBase, b.r, b.g, b.b, b.a);
            glUniform4f(sp.uSecond, s.r, s.g, s.b, s.a);
            glUniform4f(sp.uThird, t.r, t.g, t.b, t.a);
            glUniform4f(sp.uPattern, static_cast<float>(mat.pattern), mat.patternScale, mat.patternAngle * kDegToRad,
                        mat.patternOffset);
            glUniform4f(sp.uSurface, mat.specular, mat.smoothness, 0, 0);
            // The item's glow is added after the emissive colour is made linear, so it is taken as
            // a linear value already.
            glUniform3f(sp.uEmissive, e.r + glow.r, e.g + glow.g, e.b + glow.b);
            glUniform1f(sp.uOpacity, mat.opacity);
            // Set either way on every draw, so no item inherits the culling of the one before.
            if (mat.doubleSided)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
            glBindVertexArray(m.vao);
            glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats_.drawCalls;
            stats_.triangles += m.indexCount / 3;
        };
        glCullFace(GL_BACK);
        for (size_t i = 0; i < list.staticBatches().size(); ++i) {
            const StaticBatch& b = list.staticBatches()[i];
            // Batches beyond the scenery share count as culled along with those outside the view.
            if (!shown(b.sceneryShare) || !frustum.Intersects(b.bounds)) {
                ++stats_.culled;
                continue;
            }
            draw(g.statics[i], b.material, Matrix4::Identity(), Color{0, 0, 0, 1}, meetsShadows(b.bounds));
            ++stats_.staticBatches;
        }
        // The solid now; the see-through once the sky is in, over everything, hiding nothing.
        auto drawDynamic = [&](bool seeThrough) {
            for (const DrawItem& d : list.dynamicItems()) {
                // Items of the other pass are skipped before the counter, so each item is counted
                // once over the two calls, as drawn or as culled.
                if ((d.material->opacity < 1) != seeThrough) continue;
                if (!shown(d.sceneryShare) || !frustum.Intersects(d.bounds)) {
                    ++stats_.culled;
                    continue;
                }
                draw(*g.MeshFor(d.mesh), *d.material, d.model, d.glow, meetsShadows(d.bounds));
                ++stats_.dynamicItems;
            }
        };
        drawDynamic(false);
        glDisable(GL_CULL_FACE);

        // The sky on the far plane, behind everything drawn, written nowhere else.
        glDepthFunc(GL_LEQUAL);
        // Stays off through the see-through pass as well, so those items are tested against solid
        // depth but do not hide one another. The sky needs the less-or-equal test because the
        // cleared depth is 1, the far plane's own value.
        glDepthMask(GL_FALSE);
        g.sky.Use();
        SetMatrix(g.sky.Uniform("uInvViewProj"), viewProj.Inverse());
        SetVec3(g.sky.Uniform("uEye"), eye);
        SetVec3(g.sky.Uniform("uSunDir"), sunDir);
        SetColor3(g.sky.Uniform("uSunColor"), sunColor);
        SetColor3(g.sky.Uniform("uSkyZenith"), zenith);
        SetColor3(g.sky.Uniform("uSkyHorizon"), horizon);
        SetColor3(g.sky.Uniform("uGround"), ground);
        glBindVertexArray(g.emptyVao);
        // One triangle covers the whole picture; culling was turned off above, so its winding does
        // not matter.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        ++stats_.triangles;
        glDepthFunc(GL_LESS);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Without this, use() could take the last solid item's program as still bound and set
        // uniforms on the sky's program instead.
        bound = nullptr;  // the sky's program is in use
        drawDynamic(true);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
    }
    // KeepListed must come before DropUnused, or the meshes culled this frame would be released.
    // Both run without a camera too, so the cache follows the list even then.
    g.KeepListed(list);
    g.DropUnused();

    g.ResolveScene();
    // Leaves the full-size frame picture bound with depth testing off, ready for whatever is drawn
    // over the scene.
    glBindFramebuffer(GL_FRAMEBUFFER, g.frameFbo);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
}

// Restores only the framebuffer and viewport, for a caller that has drawn elsewhere since
// RenderScene; blending, depth and scissor states stay as they are.
void Renderer::BindFrameTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->frameFbo);
    glViewport(0, 0, impl_->width, impl_->height);
}

void Renderer::Present(Window& window) {
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->frameFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The window may have changed size since the frame was drawn; the picture is then stretched to
    // fit until the next RenderScene remakes it.
    glBlitFramebuffer(0, 0, impl_->width, impl_->height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RgbaImage Renderer::ReadFrame() {
    RgbaImage img(impl_->width, impl_->height);
    // The sizes are 0 until the first RenderScene, so there is nothing to read before that.
    if (img.empty()) return img;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->frameFbo);
    // Packs the rows without padding, which the row arithmetic below counts on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> raw(img.pixels.size());
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // OpenGL's rows start at the bottom.
    const size_t row = static_cast<size_t>(img.width) * 4;
    // Turns the picture top row first: with a height of 3, output row 0 comes from raw row 2 and
    // output row 2 from raw row 0.
    for (int y = 0; y < img.height; ++y)
        std::copy_n(&raw[static_cast<size_t>(img.height - 1 - y) * row], row, &img.pixels[static_cast<size_t>(y) * row]);
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->frameFbo);
    return img;
}

}  // namespace torvex
