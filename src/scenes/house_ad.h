#pragma once
// The advert on a menu screen: an object with AdsController, which shows the installed
// package's advert once a run. In the game window that is the house card, whose picture is drawn
// here by the program: the game's championship, "21 ROUNDS" and "1000 COINS FOR THE CHAMPION",
// an open-wheel car and the game's name.

#include <string_view>

#include "platform/render/image.h"

namespace torvex {

class Scene;

namespace house_ad {

/// The sprite the house card shows (the package is given this name).
inline constexpr std::string_view kCardSprite = "house_ad_championship";

/// The card's picture, `width` px wide and 16:9, with rounded corners.
RgbaImage DrawCard(int width);
/// Registers the picture as kCardSprite, unless the registry has it.
void RegisterCardArt();

}  // namespace house_ad

/// Adds the object "Ads" with AdsController to `scene`, and the card's picture to its looks.
void AddHouseAdvert(Scene& scene);

}  // namespace torvex
