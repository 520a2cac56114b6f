/*
 * Finds a font file and bakes it into ImGui's shared atlas at four sizes, then picks the baked
 * size that suits a text. Build must run before For has anything to return. The atlas owns the
 * fonts, so a pointer taken from For is good only until Build next returns true.
 */
#include "platform/ui/internal/ui_font.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/engine/log.h"

namespace torvex::ui_internal {

std::string FindUiFontFile() {
    if (!FcInit()) return {};
    std::string found;
    // A plain bold sans reads best over a moving picture; families in order of taste.
    for (const char* query : {"DejaVu Sans:bold", "Liberation Sans:bold", "Noto Sans:bold", "sans-serif:bold"}) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(query));
        if (!pattern) continue;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // This is the closest font, not always the family asked for, so the first query can
        // already settle on another one.
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) continue;
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            std::string path(reinterpret_cast<const char*>(file));
            bool outline = FcPatternGetString(match, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format ||
                           std::string(reinterpret_cast<const char*>(format)) == "TrueType" ||
                           std::string(reinterpret_cast<const char*>(format)) == "CFF";
            if (outline && std::ifstream(path).good()) found = path;
        }
        FcPatternDestroy(match);
        if (!found.empty()) break;
    }
    return found;
}

bool UiFonts::Build(float scale, float density) {
    scale = std::max(scale, 0.25f);
    density = std::max(density, 1.0f);
    // Compared with the last built scale, not the last one asked for, so slow drift adds up: built
    // at 1.0, a call with 1.05 changes nothing and one with 1.2 rebuilds.
    if (scale_ > 0 && std::abs(scale - scale_) / scale_ < 0.1f && density == density_) return false;
    density_ = density;
    if (!looked_) {
        looked_ = true;
        file_ = FindUiFontFile();
        if (file_.empty()) Log::Write("UI: no font found through fontconfig; using the built-in font");
    }
    scale_ = scale;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    baked_.clear();
    // Latin-1, and the punctuation texts use: dashes, curly quotes, the bullet and the ellipsis.
    static const ImWchar kGlyphs[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
    // Reference sizes of the game's texts: body, labels, the speed readout, headlines.
    for (float reference : {28.0f, 44.0f, 72.0f, 110.0f}) {
        float px = std::round(reference * scale * density);
        ImFont* font = nullptr;
        if (!file_.empty()) {
            ImFontConfig cfg;
            cfg.OversampleH = 2;
            cfg.OversampleV = 1;
            // The atlas keeps a pointer to the glyph ranges until it is built, so that array must
            // outlive this loop.
            font = atlas.AddFontFromFileTTF(file_.c_str(), px, &cfg, kGlyphs);
        }
        if (!font) {
            ImFontConfig cfg;
            // A px of 72 is about 5.5 steps and rounds to 6, giving 78.
            cfg.SizePixels = std::max(13.0f, std::round(px / 13.0f) * 13.0f);  // the bitmap font's own steps
            font = atlas.AddFontDefault(&cfg);
        }
        baked_.push_back({px, font});
    }
    atlas.Build();
    return true;
}

ImFont* UiFonts::For(float pixels) const {
    // Sizes were added smallest first, so the first hit is the nearest. At scale and density 1, 29
    // needs 27.55 and takes the 28, while 30 needs 28.5 and moves up to 44.
    for (const Baked& b : baked_)
        if (b.pixels >= pixels * density_ * 0.95f) return b.font;
    return baked_.empty() ? nullptr : baked_.back().font;
}

}  // namespace torvex::ui_internal
