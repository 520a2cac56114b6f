/*
 * Stores each input value under its name and source, so a writer replaces only its own entry and
 * the getters combine sources when read. Axes add up, buttons and keys are held while at least one
 * source holds them, and acceleration comes from a single source picked by priority. Input() picks
 * the object to use per thread, and ScopedInput swaps that choice for a scope.
 */
#include "platform/input/virtual_input.h"

#include <algorithm>

namespace torvex {

namespace {

bool AnyHeld(const auto& held, std::string_view name) {
    for (const auto& [key, down] : held)
        if (key.first == name && down) return true;
    return false;
}

}  // namespace

float VirtualInput::GetAxis(std::string_view name) const {
    float sum = 0;
    for (const auto& [key, value] : axes_)
        if (key.first == name) sum += value;
    // Keyboard +1 with gamepad -1 gives 0; two sources at +1 sum to 2 and read 1.
    return std::clamp(sum, -1.0f, 1.0f);
}

float VirtualInput::GetEngineAxis(std::string_view name) const {
    float sum = 0;
    for (const auto& [key, value] : axes_)
        if (key.first == name && (key.second == InputSource::Keyboard || key.second == InputSource::Gamepad))
            sum += value;
    return std::clamp(sum, -1.0f, 1.0f);
}

void VirtualInput::SetAxis(std::string_view name, float value, InputSource source) {
    axes_[{std::string(name), source}] = std::clamp(value, -1.0f, 1.0f);
}

bool VirtualInput::GetButton(std::string_view name) const { return AnyHeld(buttons_, name); }

void VirtualInput::SetButton(std::string_view name, bool down, InputSource source) {
    buttons_[{std::string(name), source}] = down;
}

bool VirtualInput::GetKey(std::string_view name) const { return AnyHeld(keys_, name); }

void VirtualInput::SetKey(std::string_view name, bool down, InputSource source) {
    keys_[{std::string(name), source}] = down;
}

Vector3 VirtualInput::acceleration() const {
    // Code (tests, the bot) wins; otherwise the first device that reports one.
    if (auto it = acceleration_.find(InputSource::Code); it != acceleration_.end()) return it->second;
    // The map is sorted by InputSource, so enum order is the priority: Gamepad beats Device. A
    // source reporting zeros still wins until ClearAcceleration() erases it.
    for (const auto& [source, g] : acceleration_) return g;
    return {0, 0, -1};
}

void VirtualInput::SetAcceleration(const Vector3& g, InputSource source) { acceleration_[source] = g; }
void VirtualInput::ClearAcceleration(InputSource source) { acceleration_.erase(source); }

void VirtualInput::Reset() {
    axes_.clear();
    buttons_.clear();
    keys_.clear();
    acceleration_.clear();
    tiltSensor_ = TiltSensor::None;
    touchScreenSeen_ = false;
}

namespace {
thread_local VirtualInput* gInstalled = nullptr;
}

VirtualInput& Input() {
    thread_local VirtualInput input;
    return gInstalled ? *gInstalled : input;
}

ScopedInput::ScopedInput(VirtualInput& input) : previous_(gInstalled) { gInstalled = &input; }
// Nested scopes must end in reverse order on the thread that opened them, or a stale pointer is
// put back.
ScopedInput::~ScopedInput() { gInstalled = previous_; }

}  // namespace torvex
