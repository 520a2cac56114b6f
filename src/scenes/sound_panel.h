#pragma once
// The options' "Sound and controls" page: the music's and effects' volumes and whether the
// race's driving buttons stay on screen, over the options panel (frontend/sound_options.h).

namespace torvex {

class GameObject;
class SoundOptions;

/// The page "SoundPage" under the options panel `panel`, with the SoundOptions component on
/// the panel, and the panel's button that opens it.
SoundOptions& BuildSoundPage(GameObject& panel, bool inRace);

}  // namespace torvex
