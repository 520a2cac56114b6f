/*
 * Draws a see-through dark red band and then the text over it, both under one "Notice" object;
 * each call creates a further set, and the returned Text lets the caller reword the line.
 */
#include "scenes/notice.h"

#include "platform/engine/scene_manager.h"
#include "platform/ui/widgets.h"

namespace torvex {

Text& ShowNotice(SceneManager& scenes, const std::string& text) {
    auto& board = scenes.kept().CreateObject("Notice");
    auto& panel = scenes.kept().CreateObject("NoticePanel", &board.transform()).AddComponent<Image>();
    panel.rect = {0.5f, 1.0f, 0.5f, 1.0f, 0, -50, 1800, 80};
    panel.color = {0.45f, 0.05f, 0.04f, 0.85f};
    auto& line = scenes.kept().CreateObject("NoticeText", &board.transform()).AddComponent<Text>();
    line.rect = {0.5f, 1.0f, 0.5f, 1.0f, 0, -50, 1760, 70};
    line.fontSize = 30;
    line.text = text;
    return line;
}

}  // namespace torvex
