#pragma once
// Pictures by sprite name. Code draws an RGBA image (an icon, a track map, a car preview) and
// registers it under a name; Image and Button widgets whose Sprite has that name show it.
// The window side turns each into a texture on first use and again after it is replaced.
//
// A picture can also be registered as its maker: drawn the first time it is looked up, and
// let go again by `Trim` when it has not been looked up for a while, so that a screen with a
// picture per circuit holds only the few it has shown lately.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/render/image.h"

namespace torvex {

class SpriteRegistry {
public:
    using Maker = std::function<RgbaImage()>;

    struct Entry {
        RgbaImage image;
        uint64_t revision = 0;  ///< grows on every Register or drawing of any name: a replaced picture reads anew
        Maker make;             ///< empty for a picture registered as drawn
        uint64_t lastFound = 0;
    };

    /// Adds or replaces the picture named `name`. An empty name or picture is ignored.
    void Register(const std::string& name, RgbaImage image);
    /// Adds or replaces `name` as drawn by `make` when first looked up. A maker that draws
    /// nothing leaves the name without a picture, as if it were missing.
    void RegisterMaker(const std::string& name, Maker make);
    void Remove(std::string_view name);
    /// Whether `name` is registered, drawn yet or not; draws nothing.
    bool Has(std::string_view name) const;
    /// The picture named `name`, drawn now if only its maker is here; null when there is none.
    /// The entry stays valid until the next Register, Remove or Trim.
    const Entry* Find(std::string_view name);
    /// Lets drawn pictures that have makers go, the least lately found first, until those left
    /// hold at most `bytes`. The next Find draws them again.
    void Trim(size_t bytes);
    size_t size() const { return entries_.size(); }
    /// Bytes held by pictures that have makers and are drawn.
    size_t madeBytes() const;

private:
    std::map<std::string, Entry, std::less<>> entries_;
    uint64_t revision_ = 0;
    uint64_t finds_ = 0;
};

/// The process's sprites.
SpriteRegistry& Sprites();

/// What the window keeps of pictures with makers between frames.
inline constexpr size_t kMadeSpritesKeptBytes = size_t{8} << 20;

}  // namespace torvex
