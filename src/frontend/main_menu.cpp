/*
 * Each handler makes one call, to load a scene, quit, open a page whose address Settings holds, or
 * erase the store, and no state is kept between them.
 */
#include "frontend/main_menu.h"

#include "core/names.h"
#include "platform/engine/app.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"
#include "platform/settings/settings.h"

namespace torvex {

void Main::Play() { runtime().scenes().LoadScene(scene_names::kMenuRaces); }

void Main::Options() { runtime().scenes().LoadScene(scene_names::kOptions); }

void Main::Quit() { App::Quit(); }

void Main::Instagram() { App::OpenURL(Settings::Current().InstagramUrl()); }

void Main::Facebook() { App::OpenURL(Settings::Current().FacebookUrl()); }

void Main::Twitter() { App::OpenURL(Settings::Current().TwitterUrl()); }

void Main::Discord() { App::OpenURL(Settings::Current().ChatInviteUrl()); }

void Main::DeleteAllDate() {
    // A false result goes to the log only, and the menu carries on either way.
    if (!PlayerPrefs().DeleteAll()) Log::Write("The saved data could not be erased");
}

}  // namespace torvex
