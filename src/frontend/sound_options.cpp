/*
 * Start fills the two sliders and the toggle from the preferences and then attaches the handlers,
 * each of which stores its new value and applies it at once. Open and Back swap the page with its
 * sibling objects and share the `hidden` list, which remembers what to bring back.
 */
#include "frontend/sound_options.h"

#include <algorithm>
#include <cmath>

#include "core/names.h"
#include "core/prefs_keys.h"
#include "frontend/options_canvas.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/assert.h"
#include "platform/prefs/player_prefs.h"

namespace torvex {
namespace {

/// A stored volume, or full when none: a fresh store plays at full volume once "Sound" is on.
float StoredVolume(std::string_view key) {
    auto& prefs = PlayerPrefs();
    // The key is tested first so that a stored 0, silence, is not mistaken for a missing volume.
    // Values outside the range are clamped: 1.7 plays as 1.
    return prefs.HasKey(key) ? std::clamp(prefs.GetFloat(key), 0.0f, 1.0f) : 1.0f;
}

}  // namespace

std::string SoundOptions::VolumeCaption(const char* what, float volume) {
    // Rounds to the nearest percent: 0.456 reads 46%, where a plain cast would give 45%.
    return std::string(what) + " volume: " + std::to_string(static_cast<int>(std::lround(volume * 100))) + "%";
}

// Uses only the stored values and no widget, so it works without the page being set up.
void SoundOptions::ApplyStoredVolumes() {
    SetBusVolume(AudioBus::Music, StoredVolume(prefkeys::kMusicVolume));
    SetBusVolume(AudioBus::Effects, StoredVolume(prefkeys::kEffectsVolume));
}

void SoundOptions::Start() {
    TORVEX_ASSERT(page && musicVolume && effectsVolume && musicCaption && effectsCaption && touchButtons,
                  "the sound page has its two volumes, their captions and the buttons' toggle");
    // Set without notifying, so that showing a default does not write it to the store. The
    // captions therefore have to be filled by hand below.
    musicVolume->SetValueWithoutNotify(StoredVolume(prefkeys::kMusicVolume));
    effectsVolume->SetValueWithoutNotify(StoredVolume(prefkeys::kEffectsVolume));
    musicCaption->text = VolumeCaption("Music", musicVolume->value());
    effectsCaption->text = VolumeCaption("Effects", effectsVolume->value());
    touchButtons->SetIsOnWithoutNotify(PlayerPrefs().GetInt(prefkeys::kTouchButtons) == 1);
    musicVolume->onValueChanged.AddListener([this](float v) { MusicChanged(v); });
    effectsVolume->onValueChanged.AddListener([this](float v) { EffectsChanged(v); });
    touchButtons->onValueChanged.AddListener([this](bool on) { TouchButtonsChanged(on); });
    page->SetActive(false);
}

void SoundOptions::Open() {
    hidden.clear();
    for (Transform* child : transform().children()) {
        GameObject& g = child->gameObject();
        // Only objects active now are noted, so one that was already hidden stays hidden after
        // Back. Back must come before another Open, because the list is cleared at the start and
        // would forget them.
        if (&g == page || !g.activeSelf()) continue;
        g.SetActive(false);
        hidden.push_back(&g);
    }
    page->SetActive(true);
}

void SoundOptions::Back() {
    page->SetActive(false);
    for (GameObject* g : hidden) g->SetActive(true);
    hidden.clear();
}

void SoundOptions::MusicChanged(float volume) {
    musicCaption->text = VolumeCaption("Music", volume);
    PlayerPrefs().SetFloat(prefkeys::kMusicVolume, volume);
    SetBusVolume(AudioBus::Music, volume);
}

void SoundOptions::EffectsChanged(float volume) {
    effectsCaption->text = VolumeCaption("Effects", volume);
    PlayerPrefs().SetFloat(prefkeys::kEffectsVolume, volume);
    SetBusVolume(AudioBus::Effects, volume);
}

void SoundOptions::TouchButtonsChanged(bool always) {
    // Stored as 1 or 0, which a race's OptionsCanvas reads in its Start, so the choice also holds
    // for races loaded later.
    PlayerPrefs().SetInt(prefkeys::kTouchButtons, always ? 1 : 0);
    // In a race, at once; on the options screen there is no race to tell.
    if (GameObject* canvas = FindObject(objects::kCanvas))
        if (auto* layout = canvas->GetComponent<OptionsCanvas>()) layout->SetAlwaysShown(always);
}

}  // namespace torvex
