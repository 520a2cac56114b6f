#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>

namespace torvex {

float Slider::Fit(float v) const {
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
