/*
 * Sums the time and draw calls of successive frames and, once half a second has built up, writes
 * their averages into a text line that sits with its backing panel under one switchable object.
 */
#include "scenes/frame_time_overlay.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/scene_manager.h"
#include "platform/ui/widgets.h"

namespace torvex {

namespace {
constexpr double kEvery = 0.5;  // (s) between captions
}  // namespace

std::string FrameTimeOverlay::Caption(double msPerFrame, int drawCalls) {
    char text[96];
    // A zero or negative frame time gives 0 fps instead of a division by zero.
    const double fps = msPerFrame > 0 ? 1000.0 / msPerFrame : 0;
    std::snprintf(text, sizeof text, "%.1f ms a frame (%.0f fps), %d draw calls", msPerFrame, fps, drawCalls);
    return text;
}

void FrameTimeOverlay::Add(double seconds, int drawCalls) {
    // A negative time counts as zero, though its frame and draw calls still enter the averages.
    seconds_ += std::max(seconds, 0.0);
    ++frames_;
    drawCalls_ += drawCalls;
    if (seconds_ < kEvery) return;
    // At least one frame is counted by here, so the divisions hold: 30 frames over 0.501 s give
    // 16.7 ms, and 3650 draw calls give 121, rounded down.
    if (line) line->text = Caption(seconds_ * 1000.0 / frames_, static_cast<int>(drawCalls_ / frames_));
    seconds_ = 0;
    frames_ = 0;
    drawCalls_ = 0;
}

void FrameTimeOverlay::SetShown(bool shown) { gameObject().SetActive(shown); }

bool FrameTimeOverlay::shown() const { return gameObject().activeSelf(); }

FrameTimeOverlay& AddFrameTimeOverlay(SceneManager& scenes) {
    auto& board = scenes.kept().CreateObject("FrameTime");
    auto& overlay = board.AddComponent<FrameTimeOverlay>();
    auto& back = scenes.kept().CreateObject("FrameTimePanel", &board.transform()).AddComponent<Image>();
    back.rect = {0.0f, 1.0f, 0.0f, 1.0f, 20, -20, 760, 56};
    back.color = {0, 0, 0, 0.6f};
    auto& line = scenes.kept().CreateObject("FrameTimeText", &board.transform()).AddComponent<Text>();
    line.rect = {0.0f, 1.0f, 0.0f, 1.0f, 34, -24, 740, 48};
    line.fontSize = 30;
    line.align = Text::Align::Left;
    line.text = "measuring...";
    overlay.line = &line;
    // Hidden until SetShown(true), which switches this parent object.
    board.SetActive(false);
    return overlay;
}

}  // namespace torvex
