/*
 * Moves a focus among the widgets by direction or in reading order, and operates the widget that
 * has it. The focus is stored as a widget id, not a pointer; moving, pressing and backing out each
 * begin with Refresh, which lists the focusable widgets anew and settles the focus on one that is
 * there. Update turns button states into first presses and repeats, and Act passes them to the
 * same public moves. Widgets of the kept objects shut out the running scene's while any of them
 * can take focus.
 */
#include "platform/ui/ui_navigator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/scene_manager.h"
#include "platform/input/virtual_input.h"
#include "platform/ui/ui_layout.h"

namespace torvex {

// Limited to the kinds that Press or Move can operate, whatever the focusable flag says of others.
bool CanTakeFocus(const Widget& w) {
    if (!w.visible() || !w.interactable || !w.focusable) return false;
    return dynamic_cast<const Button*>(&w) || dynamic_cast<const Toggle*>(&w) || dynamic_cast<const Slider*>(&w) ||
           dynamic_cast<const Dropdown*>(&w) || dynamic_cast<const InputField*>(&w);
}

namespace {

struct Item {
    Widget* widget;
    ScreenRect rect;  // on the reference canvas
};

float CentreX(const ScreenRect& r) { return r.x + r.width * 0.5f; }
float CentreY(const ScreenRect& r) { return r.y + r.height * 0.5f; }

bool Focusable(Widget& w) { return CanTakeFocus(w); }

/// Top to bottom, then left to right. A widget whose centre is within half a row's first
/// widget's height of that one's is on its row, so a row of mixed heights reads as one.
void SortReadingOrder(std::vector<Item>& items) {
    // Sorting is done in two passes because "on the same row" is not transitive and so cannot
    // serve as a sort order by itself.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return CentreY(a.rect) < CentreY(b.rect);
    });
    auto byX = [](const Item& a, const Item& b) { return CentreX(a.rect) < CentreX(b.rect); };
    size_t row = 0;
    // Runs one past the end so that the last row gets sorted as well.
    for (size_t i = 1; i <= items.size(); ++i) {
        // Measured from the row's first widget, not the previous one, so a staircase does not
        // chain into one row: with centres at 100, 120 and 160 and a first height of 50, the limit
        // is 25 and the third starts a new row.
        if (i < items.size() && CentreY(items[i].rect) - CentreY(items[row].rect) <= items[row].rect.height * 0.5f)
            continue;
        std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(row), items.begin() + static_cast<std::ptrdiff_t>(i), byX);
        row = i;
    }
}

std::vector<Item> FocusableIn(const Scene& scene) {
    std::vector<Item> items;
    // Laid out at the reference size, so distances are in reference pixels and moves do not depend
    // on the window's shape.
    for (Widget* w : VisibleWidgets(scene))
        if (Focusable(*w)) items.push_back({w, LayoutRect(w->rect, kReferenceWidth, kReferenceHeight)});
    SortReadingOrder(items);
    return items;
}

constexpr float kTimeEpsilon = 1e-4f;  // (s) frames of 1/60 s add up to a hair off the delay

}  // namespace

struct UiNavigator::Layer {
    std::vector<Item> items;  // in reading order
    bool overlay = false;     // the kept objects' widgets
    int focused = -1;         // index in items
    Widget* widget() const { return focused < 0 ? nullptr : items[static_cast<size_t>(focused)].widget; }
};

UiNavigator::UiNavigator(UiNavigatorSettings settings) : settings_(settings) {}

UiNavigator::Layer UiNavigator::Refresh(SceneManager& scenes) {
    Layer layer;
    layer.items = FocusableIn(scenes.kept());
    layer.overlay = !layer.items.empty();
    if (!layer.overlay) layer.items = FocusableIn(scenes.active());
    // Acts only on the change itself; saving on every call would overwrite the remembered focus
    // with one of the overlay's.
    if (layer.overlay != inOverlay_) {
        // An overlay takes the focus, and gives it back when it goes.
        if (layer.overlay) beneath_ = focus_;
        else focus_ = beneath_;
        inOverlay_ = layer.overlay;
    }
    // The focus id is left alone here, so a widget hidden for a while can get it back.
    if (layer.items.empty()) return layer;
    auto it = std::find_if(layer.items.begin(), layer.items.end(), [this](const Item& i) { return i.widget->id() == focus_; });
    // A focused widget that vanished or was disabled hands over to the first in reading order.
    layer.focused = it == layer.items.end() ? 0 : static_cast<int>(it - layer.items.begin());
    focus_ = layer.widget()->id();
    return layer;
}

Widget* UiNavigator::Focused(SceneManager& scenes) { return Refresh(scenes).widget(); }

// Not checked here: if the widget is not in the list at the next Refresh, the first one listed
// takes the focus instead.
void UiNavigator::Focus(const Widget& widget) { focus_ = widget.id(); }

bool UiNavigator::Move(SceneManager& scenes, NavDirection d) {
    const Layer layer = Refresh(scenes);
    if (layer.focused < 0) return false;
    const Item& from = layer.items[static_cast<size_t>(layer.focused)];
    const bool horizontal = d == NavDirection::Left || d == NavDirection::Right;
    const float sign = d == NavDirection::Right || d == NavDirection::Down ? 1.0f : -1.0f;
    // Left and right belong to a focused slider even at its end, where this returns false rather
    // than moving the focus away.
    if (auto* s = dynamic_cast<Slider*>(from.widget); s && horizontal) {
        const float range = s->maxValue - s->minValue;
        // Right heads for maxValue, also when that is the smaller end, because the step carries
        // the range's sign. A 0 to 5 slider moves by 0.5, or by 1 with whole numbers.
        const float step = s->wholeNumbers ? std::copysign(1.0f, range) : range / 10.0f;
        const float before = s->value();
        s->SetValue(before + sign * step);
        return s->value() != before;
    }
    const float fx = CentreX(from.rect), fy = CentreY(from.rect);
    int best = -1;
    float bestScore = 0, bestOffset = 0;
    for (size_t i = 0; i < layer.items.size(); ++i) {
        if (static_cast<int>(i) == layer.focused) continue;
        const ScreenRect& r = layer.items[i].rect;
        const float along = sign * (horizontal ? CentreX(r) - fx : CentreY(r) - fy);
        if (along < 0.5f) continue;  // (reference px) not that way
        // Off the line of travel: the gap between the two across it, 0 when they overlap, so a
        // wide slider under a row of buttons is straight below each of them.
        const float gap = horizontal ? std::max({0.0f, r.y - from.rect.bottom(), from.rect.y - r.bottom()})
                                     : std::max({0.0f, r.x - from.rect.right(), from.rect.x - r.right()});
        if (gap > along) continue;  // more across than that way: not that way either
        const float offset = std::abs(horizontal ? CentreY(r) - fy : CentreX(r) - fx);
        // Distance across counts double: a widget 100 away in line scores 100 and beats one 60
        // away with a gap of 30, which scores 120.
        const float score = along + 2.0f * gap;
        // Ties go to the one most in line, then to reading order (the order of the list).
        const bool better = best < 0 || score < bestScore - 0.5f ||
                            (std::abs(score - bestScore) <= 0.5f && offset < bestOffset - 0.5f);
        if (!better) continue;
        best = static_cast<int>(i);
        bestScore = score;
        bestOffset = offset;
    }
    if (best < 0) return false;
    focus_ = layer.items[static_cast<size_t>(best)].widget->id();
    return true;
}

bool UiNavigator::Next(SceneManager& scenes) {
    const Layer layer = Refresh(scenes);
    const int n = static_cast<int>(layer.items.size());
    if (n < 2) return false;
    focus_ = layer.items[static_cast<size_t>((layer.focused + 1) % n)].widget->id();
    return true;
}

bool UiNavigator::Previous(SceneManager& scenes) {
    const Layer layer = Refresh(scenes);
    const int n = static_cast<int>(layer.items.size());
    if (n < 2) return false;
    // Adding n first keeps the remainder from going negative: with 4 items, going back from 0
    // gives 3.
    focus_ = layer.items[static_cast<size_t>((layer.focused + n - 1) % n)].widget->id();
    return true;
}

bool UiNavigator::Press(SceneManager& scenes) {
    // May be null when nothing can take focus; the casts then give null as well and the result is
    // false.
    Widget* w = Refresh(scenes).widget();
    if (auto* b = dynamic_cast<Button*>(w)) {
        b->Click();
        return true;
    }
    if (auto* t = dynamic_cast<Toggle*>(w)) {
        t->SetIsOn(!t->isOn());
        return true;
    }
    if (auto* d = dynamic_cast<Dropdown*>(w)) {
        const int n = static_cast<int>(d->options.size());
        if (n < 2) return false;
        // Steps round the list, so with 3 options 2 goes to 0; a value outside the list also
        // starts at 0.
        d->SetValue(d->value() >= 0 && d->value() < n ? (d->value() + 1) % n : 0);
        return true;
    }
    if (auto* f = dynamic_cast<InputField*>(w)) {
        // The field is not opened here; its id waits until TakeEditRequest collects and clears it.
        editRequest_ = f->id();
        return true;
    }
    return false;  // a slider: left and right work it
}

bool UiNavigator::Back(SceneManager& scenes) {
    // Searches the whole focused layer, not just the focused widget, so an overlay keeps a cancel
    // button beneath it from being reached. The loop keeps the temporary Layer alive until it
    // ends.
    for (const Item& i : Refresh(scenes).items)
        if (auto* b = dynamic_cast<Button*>(i.widget); b && b->cancel) {
            b->Click();
            return true;
        }
    return false;
}

void UiNavigator::SetTextEditing(bool editing) {
    // The key that ended the typing may still be down at the next Update and would otherwise act
    // on the focus too, so that one Update is ignored.
    if (editing_ && !editing) swallow_ = true;
    editing_ = editing;
}

std::uint64_t UiNavigator::TakeEditRequest() { return std::exchange(editRequest_, 0); }

void UiNavigator::Act(SceneManager& scenes, Key key) {
    switch (key) {
        case kUp: Move(scenes, NavDirection::Up); break;
        case kDown: Move(scenes, NavDirection::Down); break;
        case kLeft: Move(scenes, NavDirection::Left); break;
        case kRight: Move(scenes, NavDirection::Right); break;
        case kNext: Next(scenes); break;
        case kPrevious: Previous(scenes); break;
        case kSubmit: Press(scenes); break;
        case kCancel: Back(scenes); break;
        case kKeyCount: break;
    }
}

void UiNavigator::Update(SceneManager& scenes, const VirtualInput& input, float dt) {
    // Indexed by Key, so the order must match that enum.
    static constexpr std::array<std::string_view, kKeyCount> kNames = {
        buttons::kNavUp,   buttons::kNavDown,     buttons::kNavLeft, buttons::kNavRight,
        buttons::kNavNext, buttons::kNavPrevious, buttons::kSubmit,  buttons::kCancel};
    Refresh(scenes);  // the focus follows the scenes even while no key is pressed
    const bool wait = editing_ || swallow_;
    swallow_ = false;
    for (int k = 0; k < kKeyCount; ++k) {
        const auto key = static_cast<Key>(k);
        const bool down = input.GetButton(kNames[static_cast<size_t>(k)]);
        const bool pressed = down && !held_[static_cast<size_t>(k)];
        // Recorded even while waiting, so a key held through the wait does not look like a fresh
        // press afterwards.
        held_[static_cast<size_t>(k)] = down;
        float& repeatIn = repeatIn_[static_cast<size_t>(k)];
        if (wait) {
            repeatIn = std::numeric_limits<float>::infinity();  // held through it: no repeat either
            continue;
        }
        if (pressed) {
            Act(scenes, key);
            repeatIn = settings_.repeatDelay;
        } else if (down && key <= kRight) {
            repeatIn -= dt;
            if (repeatIn > kTimeEpsilon) continue;
            Act(scenes, key);
            // Adding keeps the overshoot: due at -0.01 with an interval of 0.1, the next repeat
            // comes in 0.09, so the average rate holds. A long frame still gives one repeat per
            // key.
            repeatIn += settings_.repeatInterval;
        }
    }
}

}  // namespace torvex
