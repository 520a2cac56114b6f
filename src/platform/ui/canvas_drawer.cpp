#include "platform/ui/canvas_drawer.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/engine/scene_manager.h"
#include "platform/ui/internal/imgui_gl.h"
#include "platform/ui/internal/ui_font.h"
#include "platform/ui/internal/widget_painter.h"
#include "platform/ui/ui_layout.h"

namespace torvex {

using ui_internal::ImGuiGl;
using ui_internal::UiFonts;

struct CanvasDrawer::Impl {
    ImGuiContext* context = nullptr;
    Window* window = nullptr;
    bool sdlBackend = false;
    ImGuiGl gl;
    UiFonts fonts;
    std::set<std::string> missingSprites;

    ~Impl() {
        if (!context) return;
        ImGui::SetCurrentContext(context);
        if (sdlBackend) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context);
    }
};

namespace {

void ApplyStyle(float scale) {
    ImGuiStyle& s = ImGui::GetStyle();
    s = ImGuiStyle();
    ImGui::StyleColorsDark(&s);
    s.WindowPadding = {0, 0};
    s.WindowBorderSize = 0;
    s.PopupBorderSize = 0;
    s.FrameRounding = 14;
    s.PopupRounding = 14;
    s.ItemSpacing = {10, 10};
    s.TouchExtraPadding = {8, 8};  // fingers are less exact than a pointer
    s.ScaleAllSizes(std::max(scale, 0.25f));
}

/// Every visible widget of `scene`, parents before children, siblings in order.
void CollectWidgets(const Scene& scene, std::vector<Widget*>& out) {
    auto visit = [&out](const GameObject& g) {
        if (g.destroyed() || !g.activeInHierarchy()) return;
        for (const auto& c : g.components())
            if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->visible()) out.push_back(w);
    };
    for (const auto& g : scene.objects()) {
        if (g->transform().parent()) continue;
        visit(*g);
        for (Transform* d : g->transform().Descendants()) visit(d->gameObject());
    }
}

}  // namespace

CanvasDrawer::CanvasDrawer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CanvasDrawer::~CanvasDrawer() {
    if (impl_ && impl_->window) impl_->window->RemoveListener(this);
}

Result<std::unique_ptr<CanvasDrawer>> CanvasDrawer::Create(Window* window) {
    auto impl = std::make_unique<Impl>();
    IMGUI_CHECKVERSION();
    impl->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(impl->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the layout is the game's, not remembered between runs
    io.LogFilename = nullptr;
    if (Status ready = impl->gl.Init(); !ready) return Fail(ready.error());
    impl->window = window;
    if (window && !window->offscreen()) {
        impl->sdlBackend = ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window->sdlWindow()), window->glContext());
    }
    std::unique_ptr<CanvasDrawer> drawer(new CanvasDrawer(std::move(impl)));
    if (window) window->AddListener(drawer.get());
    return drawer;
}

const std::string& CanvasDrawer::fontFile() const { return impl_->fonts.fileName(); }

void CanvasDrawer::OnWindowEvent(const SDL_Event& event) {
    if (!impl_->sdlBackend) return;
    ImGui::SetCurrentContext(impl_->context);
    ImGui_ImplSDL2_ProcessEvent(&event);
}

void CanvasDrawer::Draw(SceneManager& scenes, int width, int height, float dt) {
    Impl& g = *impl_;
    ImGui::SetCurrentContext(g.context);
    ImGuiIO& io = ImGui::GetIO();
    if (g.sdlBackend) {
        ImGui_ImplSDL2_NewFrame();  // display size in window units, the framebuffer's scale
    } else {
        io.DisplaySize = {static_cast<float>(width), static_cast<float>(height)};
        io.DisplayFramebufferScale = {1, 1};
    }
    io.DeltaTime = std::max(dt, 1e-4f);
    const float scale = CanvasScale(io.DisplaySize.x, io.DisplaySize.y);
    // Fonts are baked in framebuffer pixels' worth of detail but measured in display units.
    const float density = std::max(io.DisplayFramebufferScale.x, 1.0f);
    if (g.fonts.Build(scale, density)) {
        g.gl.UploadFonts();
        ApplyStyle(scale);
        io.FontGlobalScale = 1.0f / density;
    }

    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(io.DisplaySize);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    ImGui::Begin("##canvas", nullptr, flags);
    std::vector<Widget*> widgets;
    CollectWidgets(scenes.active(), widgets);
    CollectWidgets(scenes.kept(), widgets);
    ui_internal::PaintContext ctx;
    ctx.fonts = &g.fonts;
    ctx.gl = &g.gl;
    ctx.screenWidth = io.DisplaySize.x;
    ctx.screenHeight = io.DisplaySize.y;
    ctx.scale = scale;
    ctx.interactive = g.sdlBackend;
    ctx.missingSprites = &g.missingSprites;
    for (Widget* w : widgets) ui_internal::PaintWidget(*w, ctx);
    ImGui::End();
    ImGui::Render();

    triangles_ = 0;
    drawCalls_ = g.gl.Render(*ImGui::GetDrawData(), width, height, &triangles_);
}

}  // namespace torvex
