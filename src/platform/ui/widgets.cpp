/*
 * Gathers the widgets to draw from a scene and carries out the value changes of the slider, text
 * field and dropdown. Each notifying setter first brings its input within limits or rejects it,
 * then stores it before telling listeners, so a listener reads the new value.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/engine/scene.h"

namespace torvex {

namespace {
std::atomic<std::uint64_t> nextWidgetId{1};
}  // namespace

Widget::Widget() : id_(nextWidgetId.fetch_add(1, std::memory_order_relaxed)) {}

std::vector<Widget*> VisibleWidgets(const Scene& scene) {
    std::vector<Widget*> out;
    auto visit = [&out](const GameObject& g) {
        if (g.destroyed() || !g.activeInHierarchy()) return;
        for (const auto& c : g.components())
            if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->visible()) out.push_back(w);
    };
    for (const auto& g : scene.objects()) {
        // A child is reached through its root's descendants; visiting it here too would list it
        // twice.
        if (g->transform().parent()) continue;
        visit(*g);
        for (Transform* d : g->transform().Descendants()) visit(d->gameObject());
    }
    return out;
}

float Slider::Fit(float v) const {
    // Ordering the bounds first keeps std::clamp defined when minValue is above maxValue.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    v = Fit(v);
    if (v == value_) return;
    value_ = v;
    onValueChanged.Invoke(v);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Fit(v); }

void InputField::SetText(const std::string& t) {
    std::string cut = t;
    if (characterLimit > 0) {
        // Count code points, not bytes: a name may hold accents.
        int points = 0;
        size_t i = 0;
        for (; i < cut.size(); ++i) {
            // Continuation bytes look like 10xxxxxx and don't count. With a limit of 2, "éab"
            // stops at b, byte 3, and keeps "éa" whole.
            if ((static_cast<unsigned char>(cut[i]) & 0xC0) != 0x80 && points++ == characterLimit) break;
        }
        cut.resize(i);
    }
    if (cut == text_) return;
    text_ = cut;
    onValueChanged.Invoke(text_);
}

void Dropdown::SetValue(int index) {
    if (index < 0 || index >= static_cast<int>(options.size()) || index == value_) return;
    value_ = index;
    onValueChanged.Invoke(index);
}

}  // namespace torvex
