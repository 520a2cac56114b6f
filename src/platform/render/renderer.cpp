#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/render/camera.h"
#include "platform/render/internal/gl_program.h"
#include "platform/render/internal/shaders.h"
#include "platform/render/render_list.h"
#include "platform/render/window.h"

namespace torvex {

using render_internal::GlProgram;

namespace {

constexpr int kShadowMapSize = 2048;   // (texels)
constexpr float kShadowRadius = 45.0f;  // (m) half the side of the shadowed square
constexpr float kShadowDepth = 200.0f;  // (m) in front of and behind the focus, along the sun

struct GpuVertex {
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
};

uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

/// One mesh on the device: its vertex array, buffers and index count.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;

    void Upload(const Mesh& m) {
        std::vector<GpuVertex> v(m.positions.size());
        for (size_t i = 0; i < v.size(); ++i) {
            const Vector3& p = m.positions[i];
            const Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3::up();
            const Color c = i < m.colors.size() ? m.colors[i] : Color{};
            const TexCoord t = i < m.uvs.size() ? m.uvs[i] : TexCoord{};
            v[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}, {t.u, t.v}};
        }
        if (!vao) {
            glGenVertexArrays(1, &vao);
            glGenBuffers(1, &vbo);
            glGenBuffers(1, &ibo);
        }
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
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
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
    std::weak_ptr<const Mesh> owner;
    GpuMesh gpu;
    bool used = false;
};

void SetMatrix(GLint loc, const Matrix4& m) {
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, m.data());
}
void SetVec3(GLint loc, const Vector3& v) {
    if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
void SetColor3(GLint loc, const Color& c) {
    if (loc >= 0) glUniform3f(loc, c.r, c.g, c.b);
}

}  // namespace

struct Renderer::Impl {
    GlProgram scene, shadow, sky;
    GLuint emptyVao = 0;
    // Multisampled scene target and the resolved frame picture.
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    GLuint frameFbo = 0, frameColor = 0;
    int width = 0, height = 0, samples = 1;
    GLuint shadowFbo = 0, shadowTex = 0;
    std::map<const Mesh*, CachedMesh> meshes;
    std::vector<GpuMesh> statics;
    uint64_t staticGeneration = 0;
    bool warnedNoCamera = false;

    ~Impl() {
        for (auto& [k, m] : meshes) m.gpu.Release();
        for (auto& s : statics) s.Release();
        ReleaseTargets();
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    }

    void ReleaseTargets() {
        if (msaaFbo) glDeleteFramebuffers(1, &msaaFbo);
        if (frameFbo) glDeleteFramebuffers(1, &frameFbo);
        if (msaaColor) glDeleteRenderbuffers(1, &msaaColor);
        if (msaaDepth) glDeleteRenderbuffers(1, &msaaDepth);
        if (frameColor) glDeleteTextures(1, &frameColor);
        msaaFbo = frameFbo = msaaColor = msaaDepth = frameColor = 0;
    }

    bool MakeTargets(int w, int h) {
        ReleaseTargets();
        width = w;
        height = h;
        glGenRenderbuffers(1, &msaaColor);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &msaaDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &msaaFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        glGenTextures(1, &frameColor);
        glBindTexture(GL_TEXTURE_2D, frameColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenFramebuffers(1, &frameFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor, 0);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }

    bool MakeShadowMap() {
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        // Depth only (GLES 3.0 has glDrawBuffers but not glDrawBuffer).
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }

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
        for (const DrawItem& d : list.dynamicItems()) {
            auto it = meshes.find(d.mesh.get());
            if (it != meshes.end() && it->second.owner.lock() == d.mesh) it->second.used = true;
        }
    }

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
        if (list.staticGeneration() == staticGeneration) return;
        staticGeneration = list.staticGeneration();
        for (auto& s : statics) s.Release();
        statics.clear();
        for (const StaticBatch& b : list.staticBatches()) {
            statics.emplace_back();
            statics.back().Upload(*b.mesh);
        }
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

Result<std::unique_ptr<Renderer>> Renderer::Create() {
    auto impl = std::make_unique<Impl>();
    for (Status built : {impl->scene.Build(render_internal::kSceneVertex, render_internal::kSceneFragment),
                         impl->shadow.Build(render_internal::kShadowVertex, render_internal::kShadowFragment),
                         impl->sky.Build(render_internal::kSkyVertex, render_internal::kSkyFragment)})
        if (!built) return Fail(built.error());
    glGenVertexArrays(1, &impl->emptyVao);
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    impl->samples = std::clamp(maxSamples, 1, 4);
    if (!impl->MakeShadowMap()) return Fail("the shadow map's framebuffer is incomplete");
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

int Renderer::samples() const { return impl_->samples; }

void Renderer::AddDraws(int drawCalls, long triangles, bool ui) {
    stats_.drawCalls += drawCalls;
    stats_.triangles += triangles;
    if (ui) stats_.uiDrawCalls += drawCalls;
}

void Renderer::RenderScene(const RenderList& list, int width, int height) {
    Impl& g = *impl_;
    stats_.Reset();
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width != g.width || height != g.height) {
        if (!g.MakeTargets(width, height)) Log::Write("Renderer: the frame targets are incomplete");
    }
    g.SyncStatics(list);

    const RenderSettings& rs = list.settings();
    const Color zenith = ToLinear(rs.skyZenith), horizon = ToLinear(rs.skyHorizon), ground = ToLinear(rs.groundAmbient);
    const Vector3 sunDir = list.sunDirection();
    const Color sunColor = list.sunColor();

    Camera* cam = list.camera();
    glBindFramebuffer(GL_FRAMEBUFFER, g.msaaFbo);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glClearColor(std::pow(horizon.r, 1 / 2.2f), std::pow(horizon.g, 1 / 2.2f), std::pow(horizon.b, 1 / 2.2f), 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam) {
        if (!g.warnedNoCamera) Log::Write("Renderer: no enabled Camera in the scene; drawing the sky colour only");
        g.warnedNoCamera = true;
    } else {
        g.warnedNoCamera = false;
        const Vector3 eye = cam->transform().position();
        const Matrix4 view = cam->viewMatrix();
        const Matrix4 proj = cam->projectionMatrix(static_cast<float>(width) / static_cast<float>(height));
        const Matrix4 viewProj = proj * view;
        const Frustum frustum(viewProj);

        // Shadow map: a square of ground ahead of the camera, snapped to whole texels so
        // edges do not crawl as the camera moves.
        Vector3 focus = eye + cam->transform().forward() * (kShadowRadius * 0.7f);
        Matrix4 lightView = LightViewMatrix(sunDir, Vector3::zero());
        {
            const float texel = 2 * kShadowRadius / kShadowMapSize;
            Vector3 f = lightView.MultiplyPoint(focus);
            Vector3 snapped{std::round(f.x / texel) * texel, std::round(f.y / texel) * texel, f.z};
            focus = lightView.Inverse().MultiplyPoint(snapped);
            lightView = LightViewMatrix(sunDir, focus);
        }
        const Matrix4 lightProj =
            Orthographic(-kShadowRadius, kShadowRadius, -kShadowRadius, kShadowRadius, -kShadowDepth, kShadowDepth);
        const Matrix4 lightViewProj = lightProj * lightView;
        const Frustum lightFrustum(lightViewProj);

        glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
        glViewport(0, 0, kShadowMapSize, kShadowMapSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);  // thin roads and panels cast from both sides
        glEnable(GL_POLYGON_OFFSET_FILL);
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
        for (size_t i = 0; i < list.staticBatches().size(); ++i) {
            const StaticBatch& b = list.staticBatches()[i];
            if (b.castShadows && lightFrustum.Intersects(b.bounds)) shadowDraw(g.statics[i], Matrix4::Identity());
        }
        for (const DrawItem& d : list.dynamicItems())
            if (d.castShadows && lightFrustum.Intersects(d.bounds)) shadowDraw(*g.MeshFor(d.mesh), d.model);
        glDisable(GL_POLYGON_OFFSET_FILL);

        // Sky, then the scene over it.
        glBindFramebuffer(GL_FRAMEBUFFER, g.msaaFbo);
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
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
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        ++stats_.triangles;

        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glFrontFace(GL_CW);  // the world's fronts are clockwise (see mesh.h)
        GlProgram& p = g.scene;
        p.Use();
        SetMatrix(p.Uniform("uViewProj"), viewProj);
        // Bias from clip space [-1, 1] to the shadow map's [0, 1].
        Matrix4 bias = TRS({0.5f, 0.5f, 0.5f}, Quaternion::identity(), {0.5f, 0.5f, 0.5f});
        SetMatrix(p.Uniform("uShadowMatrix"), bias * lightViewProj);
        SetVec3(p.Uniform("uSunDir"), sunDir);
        SetColor3(p.Uniform("uSunColor"), sunColor);
        SetColor3(p.Uniform("uSkyZenith"), zenith);
        SetColor3(p.Uniform("uSkyHorizon"), horizon);
        SetColor3(p.Uniform("uGround"), ground);
        SetVec3(p.Uniform("uEye"), eye);
        glUniform1f(p.Uniform("uFogDistance"), std::max(rs.fogDistance, 1.0f));
        glUniform1f(p.Uniform("uShadowTexel"), 1.0f / kShadowMapSize);
        glUniform1f(p.Uniform("uShadowOn"), 1.0f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.shadowTex);
        glUniform1i(p.Uniform("uShadowMap"), 0);

        const auto& points = list.pointLights();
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
        glUniform1i(p.Uniform("uPointCount"), count);
        glUniform4fv(p.Uniform("uPointPos[0]"), render_internal::kMaxPointLights, pos.data());
        glUniform4fv(p.Uniform("uPointColor[0]"), render_internal::kMaxPointLights, col.data());

        const GLint uModel = p.Uniform("uModel"), uNormal = p.Uniform("uNormalMatrix");
        const GLint uBase = p.Uniform("uBaseColor"), uSecond = p.Uniform("uSecondColor");
        const GLint uThird = p.Uniform("uThirdColor");
        const GLint uPattern = p.Uniform("uPattern"), uSurface = p.Uniform("uSurface");
        const GLint uEmissive = p.Uniform("uEmissive"), uOpacity = p.Uniform("uOpacity");
        auto draw = [&](const GpuMesh& m, const Material& mat, const Matrix4& model, const Color& glow) {
            SetMatrix(uModel, model);
            SetMatrix(uNormal, model.Inverse().Transposed());
            Color b = ToLinear(mat.baseColor), s = ToLinear(mat.secondColor), t = ToLinear(mat.thirdColor),
                  e = ToLinear(mat.emissive);
            glUniform4f(uBase, b.r, b.g, b.b, b.a);
            glUniform4f(uSecond, s.r, s.g, s.b, s.a);
            glUniform4f(uThird, t.r, t.g, t.b, t.a);
            glUniform4f(uPattern, static_cast<float>(mat.pattern), mat.patternScale, mat.patternAngle * kDegToRad,
                        mat.patternOffset);
            glUniform4f(uSurface, mat.specular, mat.smoothness, 0, 0);
            glUniform3f(uEmissive, e.r + glow.r, e.g + glow.g, e.b + glow.b);
            glUniform1f(uOpacity, mat.opacity);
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
            if (!frustum.Intersects(b.bounds)) {
                ++stats_.culled;
                continue;
            }
            draw(g.statics[i], b.material, Matrix4::Identity(), Color{0, 0, 0, 1});
            ++stats_.staticBatches;
        }
        // The solid first; then the see-through over them, hiding nothing behind.
        bool seeThrough = false;
        for (int pass = 0; pass < 2; ++pass) {
            for (const DrawItem& d : list.dynamicItems()) {
                if ((d.material->opacity < 1) != (pass == 1)) continue;
                if (!frustum.Intersects(d.bounds)) {
                    ++stats_.culled;
                    continue;
                }
                if (pass == 1 && !seeThrough) {
                    seeThrough = true;
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                    glDepthMask(GL_FALSE);
                }
                draw(*g.MeshFor(d.mesh), *d.material, d.model, d.glow);
                ++stats_.dynamicItems;
            }
        }
        if (seeThrough) {
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        glDisable(GL_CULL_FACE);
        glBindVertexArray(0);
    }
    g.KeepListed(list);
    g.DropUnused();

    // Resolve the samples into the frame picture.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.frameFbo);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, g.frameFbo);
    glDisable(GL_DEPTH_TEST);
}

void Renderer::BindFrameTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->frameFbo);
    glViewport(0, 0, impl_->width, impl_->height);
}

void Renderer::Present(Window& window) {
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->frameFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, impl_->width, impl_->height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RgbaImage Renderer::ReadFrame() {
    RgbaImage img(impl_->width, impl_->height);
    if (img.empty()) return img;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->frameFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> raw(img.pixels.size());
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // OpenGL's rows start at the bottom.
    const size_t row = static_cast<size_t>(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::copy_n(&raw[static_cast<size_t>(img.height - 1 - y) * row], row, &img.pixels[static_cast<size_t>(y) * row]);
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->frameFbo);
    return img;
}

}  // namespace torvex
