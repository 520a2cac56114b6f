#include "platform/render/sprite_registry.h"

namespace torvex {

void SpriteRegistry::Register(const std::string& name, RgbaImage image) {
    if (name.empty() || image.empty()) return;
    auto& e = entries_[name];
    e.image = std::move(image);
    e.revision = ++revision_;
}

void SpriteRegistry::Remove(std::string_view name) {
    if (auto it = entries_.find(name); it != entries_.end()) entries_.erase(it);
}

const SpriteRegistry::Entry* SpriteRegistry::Find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

SpriteRegistry& Sprites() {
    static SpriteRegistry registry;
    return registry;
}

}  // namespace torvex
