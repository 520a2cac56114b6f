#pragma once
// The UI's typeface (internal to torvex_ui_draw): a bold sans found through fontconfig, baked
// into ImGui's atlas at a few sizes for the current canvas scale.

#include <string>
#include <vector>

struct ImFont;

namespace torvex::ui_internal {

/// Path of a bold sans-serif TrueType/OpenType file, or empty when fontconfig finds none.
std::string FindUiFontFile();

class UiFonts {
public:
    /// Rebuilds the atlas when `scale` (screen px per reference px) or `density` (framebuffer
    /// px per screen px) moved more than a little since the last build; true when it did (the
    /// atlas texture must then be uploaded again). Glyphs are baked at the density.
    bool Build(float scale, float density);
    /// The baked font nearest above `pixels` screen pixels (or the largest).
    ImFont* For(float pixels) const;
    const std::string& fileName() const { return file_; }

private:
    struct Baked {
        float pixels;
        ImFont* font;
    };
    std::vector<Baked> baked_;
    std::string file_;
    float scale_ = 0;
    float density_ = 1;
    bool looked_ = false;
};

}  // namespace torvex::ui_internal
