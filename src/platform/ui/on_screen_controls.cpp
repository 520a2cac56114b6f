/*
 * Gathers the running scene's axis buttons, rebuilds the button set only when their ids differ
 * from the last call's, then sends place and visibility out and brings the held state back to each
 * widget.
 */
#include "platform/ui/on_screen_controls.h"

#include <vector>

#include "platform/engine/scene_manager.h"
#include "platform/input/on_screen_buttons.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"

namespace torvex {

void OnScreenControls::Sync(SceneManager& scenes, float width, float height) {
    // Hidden ones too: a layout that swaps its buttons keeps the same set.
    std::vector<AxisButton*> found;
    for (const auto& g : scenes.active().objects()) {
        if (g->destroyed()) continue;
        for (const auto& c : g->components())
            if (auto* b = dynamic_cast<AxisButton*>(c.get())) found.push_back(b);
    }
    // Equal counts plus every found id being known mean the same set, given unique ids. Rebuilding
    // without need would drop presses in progress.
    bool same = found.size() == index_.size();
    for (size_t i = 0; same && i < found.size(); ++i) same = index_.contains(found[i]->id());
    if (!same) {
        buttons_->Clear();
        index_.clear();
        for (AxisButton* b : found) index_[b->id()] = buttons_->Add(b->axis, b->value, {});
    }
    for (AxisButton* b : found) {
        const int i = index_[b->id()];
        buttons_->SetRect(i, LayoutRect(b->rect, width, height));
        buttons_->SetVisible(i, b->visible());
        b->held = buttons_->IsPressed(i);
    }
}

}  // namespace torvex
