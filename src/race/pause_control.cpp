#include "race/pause_control.h"

#include "core/names.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/net/net_session.h"
#include "race/dot_truck_controller.h"

namespace torvex {

void PauseControl::Start() {
    TORVEX_ASSERT(pauseMenu && pauseMenuMultiplayer && pause && optionsPanel && buttonDRS && damageIndicator && fill &&
                      boxMessage,
                  "a race's pause control has its menus, buttons and damage bar");
    time().timeScale = 1;
    isPause = false;
    buttonPause = false;
    isOnline = setup.type == RaceType::RaceMulti;
    // A key held while the scene loads is not a press.
    pauseHeld = Input().GetButton(buttons::kPause);
    drsHeld = Input().GetButton(buttons::kDrs);
    pauseSeen = optionsSeen = false;
}

void PauseControl::Update() {
    ReadKeys();
    if (buttonPause) {
        buttonPause = false;
        if (isPause) Resume();
        else Pause();
    }
    // The options panel takes the pause menu's place while it is up.
    if (isPause) shownMenu()->SetActive(!optionsPanel->activeSelf());
    UpdateDrsButton();
    UpdateDamage();
    pauseSeen = isPause;
    optionsSeen = optionsPanel->activeSelf();
}

void PauseControl::ReadKeys() {
    const bool pauseNow = Input().GetButton(buttons::kPause);
    const bool drsNow = Input().GetButton(buttons::kDrs);
    const bool pausePressed = pauseNow && !pauseHeld;
    const bool drsPressed = drsNow && !drsHeld;
    pauseHeld = pauseNow;
    drsHeld = drsNow;
    // Not while something else froze the race (the finish screen), nor for a press a menu
    // has had: the pause state or the options panel changed since the last frame step.
    const bool menusAsLeft = isPause == pauseSeen && !optionsSeen && !optionsPanel->activeSelf();
    const bool frozenElsewhere = !isPause && time().timeScale == 0;
    if (pausePressed && menusAsLeft && !frozenElsewhere) PauseButton();
    if (drsPressed && !isPause) DRSOn();
}

void PauseControl::Pause() {
    if (isOnline) {
        pauseMenuMultiplayer->SetActive(true);
    } else {
        pauseMenu->SetActive(true);
        if (car) {
            if (auto* c = car->GetComponent<Dot_Truck_Controller>()) c->StopSound();
            time().timeScale = 0;
        }
    }
    pause->SetActive(false);
    isPause = true;
}

void PauseControl::Resume() {
    shownMenu()->SetActive(false);
    pause->SetActive(true);
    if (car) {
        time().timeScale = 1;
        if (auto* c = car->GetComponent<Dot_Truck_Controller>()) c->StartSound();
    }
    isPause = false;
}

void PauseControl::Restart() {
    Log::Write(scene().name());
    runtime().scenes().LoadScene(scene().name());
}

void PauseControl::QuitRace() { runtime().scenes().LoadScene(scene_names::kMenuRaces); }

void PauseControl::Options() {
    optionsPanel->SetActive(true);
    if (isPause) shownMenu()->SetActive(false);
}

void PauseControl::DRSOn() {
    if (!drsAvailable) return;
    if (Dot_Truck_Controller* c = namedCar()) c->setDRS();
}

void PauseControl::QuitMultiplayer() {
    destroyNetwork = true;
    // Back in the lobby the player is out of the game, not still driving in it unseen.
    if (net::NetSession* session = net::Session()) session->Leave();
    runtime().scenes().LoadScene(scene_names::kTestOnline);
}

Dot_Truck_Controller* PauseControl::namedCar() const {
    GameObject* g = FindObject(objects::kPlayerCar);
    return g ? g->GetComponent<Dot_Truck_Controller>() : nullptr;
}

void PauseControl::UpdateDrsButton() {
    Dot_Truck_Controller* c = namedCar();
    if (!c || !c->getDRSAvailable()) {
        drsAvailable = false;
        buttonDRS->sprite = drsNotAvailable;
        return;
    }
    drsAvailable = true;
    buttonDRS->sprite = c->getStateDRS() ? drsON : drsAvailableSprite;
}

void PauseControl::UpdateDamage() {
    Dot_Truck_Controller* c = namedCar();
    if (!c) return;
    const float d = c->getDamage();
    fill->sprite = d < kMediumDamage ? lowDamage : d < kHardDamage ? mediumDamage : hardDamage;
    boxMessage->SetActive(d >= kHardDamage);
    damageIndicator->SetValue(d);
    // The fill shows the slider's value, as a slider's fill does.
    const float range = damageIndicator->maxValue - damageIndicator->minValue;
    fill->fillAmount = range > 0 ? (damageIndicator->value() - damageIndicator->minValue) / range : 0;
}

}  // namespace torvex
