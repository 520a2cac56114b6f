/*
 * Keeps named pictures in one map and stamps them from two counters, revision_ when pixels are set
 * or drawn and finds_ on a lookup. Find runs a stored maker when the picture is absent, and Trim
 * later drops the pixels but keeps the maker, so the two can alternate freely. Pictures registered
 * ready drawn have no maker to bring them back, so Trim passes them by.
 */
#include "platform/render/sprite_registry.h"

#include <algorithm>
#include <vector>

namespace torvex {
namespace {

size_t Bytes(const RgbaImage& image) { return image.pixels.size(); }

}  // namespace

void SpriteRegistry::Register(const std::string& name, RgbaImage image) {
    if (name.empty() || image.empty()) return;
    auto& e = entries_[name];
    e.image = std::move(image);
    e.make = {};
    e.revision = ++revision_;
}

void SpriteRegistry::RegisterMaker(const std::string& name, Maker make) {
    if (name.empty() || !make) return;
    auto& e = entries_[name];
    e.image = {};
    e.make = std::move(make);
    e.revision = ++revision_;
}

void SpriteRegistry::Remove(std::string_view name) {
    if (auto it = entries_.find(name); it != entries_.end()) entries_.erase(it);
}

bool SpriteRegistry::Has(std::string_view name) const { return entries_.find(name) != entries_.end(); }

const SpriteRegistry::Entry* SpriteRegistry::Find(std::string_view name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    Entry& e = it->second;
    if (e.image.empty() && e.make) {
        e.image = e.make();
        // The image stays empty, so the maker runs again at the next Find.
        if (e.image.empty()) return nullptr;
        e.revision = ++revision_;
    }
    e.lastFound = ++finds_;
    return e.image.empty() ? nullptr : &e;
}

void SpriteRegistry::Trim(size_t bytes) {
    size_t held = madeBytes();
    if (held <= bytes) return;
    std::vector<Entry*> made;
    for (auto& [name, e] : entries_)
        if (e.make && !e.image.empty()) made.push_back(&e);
    // With pictures of 3, 4 and 5 MiB in this order and a limit of 8 MiB, held falls from 12 to 9
    // to 5 and the last one stays.
    std::sort(made.begin(), made.end(), [](const Entry* a, const Entry* b) { return a->lastFound < b->lastFound; });
    for (Entry* e : made) {
        if (held <= bytes) break;
        held -= Bytes(e->image);
        e->image = {};
    }
}

size_t SpriteRegistry::madeBytes() const {
    size_t n = 0;
    for (const auto& [name, e] : entries_)
        if (e.make) n += Bytes(e.image);
    return n;
}

SpriteRegistry& Sprites() {
    static SpriteRegistry registry;
    return registry;
}

}  // namespace torvex
