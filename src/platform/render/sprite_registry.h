#pragma once
// Pictures by sprite name. Code draws an RGBA image (an icon, a track map, a car preview) and
// registers it under a name; Image and Button widgets whose Sprite has that name show it.
// The window side turns each into a texture on first use and again after it is replaced.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/render/image.h"

namespace torvex {

class SpriteRegistry {
public:
    struct Entry {
        RgbaImage image;
        uint64_t revision = 0;  ///< grows on every Register of any name: a replaced picture reads anew
    };

    /// Adds or replaces the picture named `name`. An empty name or picture is ignored.
    void Register(const std::string& name, RgbaImage image);
    void Remove(std::string_view name);
    const Entry* Find(std::string_view name) const;
    size_t size() const { return entries_.size(); }

private:
    std::map<std::string, Entry, std::less<>> entries_;
    uint64_t revision_ = 0;
};

/// The process's sprites.
SpriteRegistry& Sprites();

}  // namespace torvex
