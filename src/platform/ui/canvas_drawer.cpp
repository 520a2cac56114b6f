#include "platform/ui/canvas_drawer.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/engine/scene_manager.h"
#include "platform/render/sprite_registry.h"
#include "platform/ui/internal/imgui_gl.h"
#include "platform/ui/internal/ui_font.h"
#include "platform/ui/internal/widget_painter.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_navigator.h"

namespace torvex {

using ui_internal::ImGuiGl;
using ui_internal::UiFonts;

/// What sprite textures may hold on the graphics side beyond those drawn in the frame.
constexpr size_t kSpriteTexturesKeptBytes = size_t{16} << 20;

struct CanvasDrawer::Impl {
    ImGuiContext* context = nullptr;
    Window* window = nullptr;
    bool sdlBackend = false;
    ImGuiGl gl;
    UiFonts fonts;
    std::set<std::string> missingSprites;
    std::uint64_t caretToEnd = 0;  // a field opened by typing into it, its caret not yet moved
    // ImGui's SDL backend reads the mouse alone, so a finger is passed on as the pointer here.
    struct Finger {
        bool on = false;  // a finger is down, or lifted and not yet shown lifted
        SDL_FingerID id = 0;
        float x = 0, y = 0;  // (0..1 of the window)
        bool down = false;
        bool pressed = false;  // went down since the last frame: held for one, however short
    } finger;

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
    if (event.type == SDL_FINGERDOWN || event.type == SDL_FINGERMOTION || event.type == SDL_FINGERUP) {
        const SDL_TouchFingerEvent& f = event.tfinger;
        Impl::Finger& finger = impl_->finger;
        if (f.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse as a finger: ImGui has the mouse
        if (event.type == SDL_FINGERDOWN && !finger.on) finger = {true, f.fingerId, f.x, f.y, true, true};
        if (!finger.on || f.fingerId != finger.id) return;  // a second finger
        finger.x = f.x;
        finger.y = f.y;
        if (event.type == SDL_FINGERUP) finger.down = false;
        return;
    }
    // No lift will come for a finger down when the window lost the focus.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) impl_->finger = {};
    ImGui::SetCurrentContext(impl_->context);
    ImGui_ImplSDL2_ProcessEvent(&event);
}

void CanvasDrawer::Draw(SceneManager& scenes, int width, int height, float dt, UiNavigator* navigator) {
    Impl& g = *impl_;
    ImGui::SetCurrentContext(g.context);
    ImGuiIO& io = ImGui::GetIO();
    if (g.sdlBackend) {
        ImGui_ImplSDL2_NewFrame();  // display size in window units, the framebuffer's scale
        if (Impl::Finger& f = g.finger; f.on) {
            io.MousePos = {f.x * io.DisplaySize.x, f.y * io.DisplaySize.y};
            io.MouseDown[0] = f.down || f.pressed;
            f.pressed = false;
            f.on = io.MouseDown[0];  // lifted: this frame releases it where it was
        }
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
    std::vector<Widget*> widgets = VisibleWidgets(scenes.active());
    const size_t below = widgets.size();
    bool overlay = false;  // an overlay that takes the focus takes the pointer too
    for (Widget* w : VisibleWidgets(scenes.kept())) {
        widgets.push_back(w);
        overlay = overlay || CanTakeFocus(*w);
    }
    ui_internal::PaintContext ctx;
    ctx.fonts = &g.fonts;
    ctx.gl = &g.gl;
    ctx.screenWidth = io.DisplaySize.x;
    ctx.screenHeight = io.DisplaySize.y;
    ctx.scale = scale;
    ctx.interactive = g.sdlBackend;
    ctx.missingSprites = &g.missingSprites;
    ctx.caretToEnd = &g.caretToEnd;
    if (navigator) {
        ctx.openForTyping = navigator->TakeEditRequest();
        const Widget* focused = navigator->Focused(scenes);
        ctx.focused = focused ? focused->id() : 0;
        ctx.editing = navigator->textEditing();
    }
    for (size_t i = 0; i < widgets.size(); ++i) {
        ctx.interactive = g.sdlBackend && !(overlay && i < below);
        ui_internal::PaintWidget(*widgets[i], ctx);
    }
    ctx.interactive = g.sdlBackend;
    if (navigator) {
        if (ctx.pressed) navigator->Focus(*ctx.pressed);
        navigator->SetTextEditing(ctx.typing);
        // On top of every widget, so a neighbour drawn later never hides it.
        if (const Widget* focused = navigator->Focused(scenes)) ui_internal::PaintFocusRing(*focused, ctx);
    }
    ImGui::End();
    ImGui::Render();

    triangles_ = 0;
    drawCalls_ = g.gl.Render(*ImGui::GetDrawData(), width, height, &triangles_);
    // Pictures drawn on demand (a circuit's, say) go once others have pushed them out, and
    // textures of pictures off the screen once they pass their budget.
    Sprites().Trim(kMadeSpritesKeptBytes);
    g.gl.ForgetUnusedSprites(kSpriteTexturesKeptBytes);
}

}  // namespace torvex
