#pragma once
// The menus' pictures, drawn by the program and registered with the sprite registry under the
// names the screens' fields use: the garage's padlock, price tags, season badges, coin and
// gift; circuit selection's lap and difficulty badges; and for each of the 29 circuits its
// picture (the outline traced from its circuit file, the start line and the direction) and
// its background. Also the small model of a circuit that circuit selection turns on a stand.

#include <string_view>

#include "platform/engine/math.h"
#include "platform/render/mesh.h"

namespace torvex::circuits {
struct CircuitData;
}

namespace torvex::menu_art {

inline constexpr std::string_view kPadlock = "candado";
inline constexpr std::string_view kPrice500 = "price500";
inline constexpr std::string_view kPrice750 = "price750";
inline constexpr std::string_view kPrice1000 = "price1000";
inline constexpr std::string_view kYear2018 = "year2018";
inline constexpr std::string_view kYear2019 = "year2019";
inline constexpr std::string_view kYear2020 = "year2020";
inline constexpr std::string_view kYear2021 = "year2021";
inline constexpr std::string_view kYear2022 = "year2022";
inline constexpr std::string_view kCoin = "coin";
inline constexpr std::string_view kGift = "gift";
inline constexpr std::string_view kLap1 = "lap1";
inline constexpr std::string_view kLap3 = "lap3";
inline constexpr std::string_view kLap5 = "lap5";
inline constexpr std::string_view kLap10 = "lap10";
inline constexpr std::string_view kDiffEasy = "diffEasy";
inline constexpr std::string_view kDiffMedium = "diffMedium";
inline constexpr std::string_view kDiffHard = "diffHard";
inline constexpr std::string_view kLogo = "logo";  ///< the game's name, for the splash and the main menu

inline constexpr int kCircuitPicturePx = 512;     ///< a circuit picture's side (square)
inline constexpr int kBackgroundWidthPx = 960;    ///< a circuit background, stretched to the screen
inline constexpr int kBackgroundHeightPx = 540;

/// Where the circuit's points fall in its picture: the centreline scaled to fit with room for
/// the direction arrow, north up, true to shape.
struct PictureFrame {
    float scale = 1;       ///< (px/m)
    float left = 0;        ///< (m) east coordinate of the picture's left edge
    float top = 0;         ///< (m) north coordinate of its top edge
    float X(const Vector3& p) const { return (p.x - left) * scale; }  ///< (px from the left)
    float Y(const Vector3& p) const { return (top - p.z) * scale; }   ///< (px from the top)
};
PictureFrame CircuitPictureFrame(const circuits::CircuitData& data);

/// Registers the pictures above (each only when the registry lacks it).
void RegisterMenuArt();

/// Registers every catalogue circuit's picture (its `selectionSprite`) and background (its
/// `selectionBackground`), drawn from the circuit files (each only when the registry lacks it).
/// Each is registered as its maker: drawn when first looked up, from the file where it was at
/// registration. A circuit whose file cannot be read gets a plain card with its name, and one
/// log line when it is drawn.
void RegisterCircuitArt();

/// The preview's road width over the circuit's longest side: far wider than the real road, so
/// the shape reads at the size the preview turns.
inline constexpr float kPreviewRoadShare = 0.02f;

/// A model of the circuit for its 3D preview: the road as a flat ribbon with white edges and a
/// chequered start line, centred on the origin, its longest side `size` metres, in vertex
/// colours, every normal up.
Mesh CircuitPreviewMesh(const circuits::CircuitData& data, float size);

}  // namespace torvex::menu_art
