/*
 * Shows the stored game options and applies changes to them, both in the options scene and on a
 * panel inside a race. Start reads the preferences into the widgets without firing their handlers;
 * after that each handler writes its own preference at once. The sceneOptions flag decides the
 * rest: when it is false, handlers also act on the running race, such as its car, camera rigs and
 * pit sounds. Each steering method has its own stored rate, so `touch` must match the method shown
 * whenever the slider moves.
 */
#include "frontend/options.h"

#include <cstdio>

#include "core/names.h"
#include "core/prefs_keys.h"
#include "frontend/music.h"
#include "frontend/options_canvas.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "race/dot_truck_controller.h"
#include "race/pit_sounds.h"

namespace torvex {

namespace {

const char* TiltText(TiltSensor sensor) {
    switch (sensor) {
        case TiltSensor::Gamepad: return "Tilt steers by the gamepad's motion sensor";
        case TiltSensor::Device: return "Tilt steers by this device's accelerometer";
        case TiltSensor::None: break;
    }
    // Reached for None, and for a value outside the enum.
    return "No motion sensor or accelerometer here: tilt with Q and E, or a gamepad's left stick";
}

}  // namespace

// Trims trailing zeros: 1.5 goes from "1.50" to "1.5", and 10 from "10.00" through "10." to "10".
std::string Options::RateCaption(float rate) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.2f", static_cast<double>(rate));
    std::string text = digits;
    // Without a point the zeros belong to the number and must stay. That happens when a huge rate
    // is cut to the buffer's 31 characters before its point.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return "Steering Rate: " + text;
}

void Options::Start() {
    TORVEX_ASSERT(checkCam1 && checkCam2 && checkCam3 && checkCam4 && checkGyro && checkTouch && textSteeringRate &&
                      sliderSteeringRate && damage && sound,
                  "the options have their check marks, steering rate and toggles");
    sliderSteeringRate->onValueChanged.AddListener([this](float v) { ValueChangeCheck(v); });
    auto& prefs = PlayerPrefs();
    // A missing key must not be read as a number here, since 0 is outside the valid range; camera
    // 1 is the default.
    cameraSelect = prefs.HasKey(prefkeys::kCamera) ? prefs.GetInt(prefkeys::kCamera) : 1;
    if (cameraSelect < 1 || cameraSelect > kCameras) {
        Log::Write("Options: the stored camera " + std::to_string(cameraSelect) + " is none of 1 to 4; 1 is marked");
        // Only the member is corrected. The stored number stays until the player picks a camera.
        cameraSelect = 1;
    }
    damageSave = prefs.GetInt(prefkeys::kDamage);
    // Set silently, so that showing the stored state does not run the toggle's handler and write
    // it back.
    damage->SetIsOnWithoutNotify(damageSave != 0);
    soundSave = prefs.GetInt(prefkeys::kSound);
    Log::Write(std::to_string(soundSave));
    sound->SetIsOnWithoutNotify(soundSave != 0);
    if (prefs.HasKey(prefkeys::kControls)) {
        controlOptions = prefs.GetString(prefkeys::kControls);
        touch = controlOptions == prefkeys::kTouch;
    }
    // The caption from the start, in either method, and the rate held as the slider shows it.
    ShowRate(touch);
    CheckMarks();
    // Camera rigs are switched only outside the options scene, where the panel belongs to a race.
    if (InOptionsScene()) sceneOptions = true;
    else CameraRigs(cameraSelect);
}

void Options::Update() {
    // Asked again each frame, so the line follows a change of steering method or of sensor.
    if (textTilt) textTilt->text = touch ? "" : TiltText(Input().tiltSensor());
}

std::string_view Options::RateKey(bool byTouch) {
    return byTouch ? prefkeys::kSteeringRateTouch : prefkeys::kSteeringRateGyro;
}

// Loads one method's rate into the slider, the caption and valueSteeringRate together. The slider
// is set silently because ValueChangeCheck would store the rate under the key for `touch`, which
// ChooseSteering has not switched yet.
void Options::ShowRate(bool byTouch) {
    // Always a number: the store neither writes nor reads back a NaN or an infinity. A method
    // whose rate was never stored keeps what the slider shows.
    auto& prefs = PlayerPrefs();
    if (prefs.HasKey(RateKey(byTouch))) sliderSteeringRate->SetValueWithoutNotify(prefs.GetFloat(RateKey(byTouch)));
    // What the slider can show: a stored rate beyond its ends is held at the end it shows.
    valueSteeringRate = sliderSteeringRate->value();
    textSteeringRate->text = RateCaption(valueSteeringRate);
}

bool Options::InOptionsScene() const { return runtime().scenes().activeName() == scene_names::kOptions; }

// Null when the scene has no such object or the object has no controller, so callers test it
// before use.
Dot_Truck_Controller* Options::playerCar() const {
    GameObject* g = FindObject(objects::kPlayerCar);
    return g ? g->GetComponent<Dot_Truck_Controller>() : nullptr;
}

void Options::CheckMarks() {
    GameObject* cams[] = {checkCam1, checkCam2, checkCam3, checkCam4};
    for (GameObject* g : cams) g->SetActive(false);
    checkGyro->SetActive(false);
    checkTouch->SetActive(false);
    // Cameras count from 1 and the array from 0: camera 3 lights cams[2].
    if (cameraSelect >= 1 && cameraSelect <= kCameras) cams[cameraSelect - 1]->SetActive(true);
    (touch ? checkTouch : checkGyro)->SetActive(true);
}

void Options::CameraRigs(int camera) {
    GameObject* rigs[] = {backCam1, backCam2, noseCam, driverCam};
    // All rigs go off before one goes on, so two are not left active together. A scene may leave
    // some unset.
    for (GameObject* g : rigs)
        if (g) g->SetActive(false);
    if (camera >= 1 && camera <= kCameras && rigs[camera - 1]) rigs[camera - 1]->SetActive(true);
}

void Options::SelectCam(int camera) {
    TORVEX_ASSERT(camera >= 1 && camera <= kCameras, "a camera handler names one of the four cameras");
    if (!sceneOptions) CameraRigs(camera);
    cameraSelect = camera;
    CheckMarks();
    PlayerPrefs().SetInt(prefkeys::kCamera, camera);
}

void Options::SelectGyro() { ChooseSteering(false); }
void Options::SelectTouch() { ChooseSteering(true); }

void Options::ChooseSteering(bool byTouch) {
    const std::string_view method = byTouch ? prefkeys::kTouch : prefkeys::kGyro;
    PlayerPrefs().SetString(prefkeys::kControls, method);
    // Must come before the store below: it replaces valueSteeringRate with the new method's rate.
    // Otherwise the old method's rate would be written under the new key.
    ShowRate(byTouch);
    // The car reads the method's rate at its next start: never a missing key read as 0.
    PlayerPrefs().SetFloat(RateKey(byTouch), valueSteeringRate);
    touch = byTouch;
    CheckMarks();
    if (sceneOptions) return;
    // A running race takes the change at once, both the method and its rate, without waiting for
    // the car's next start.
    if (Dot_Truck_Controller* car = playerCar()) {
        car->SetGyro(!byTouch);
        car->setSteeringRate(valueSteeringRate);
    }
    if (GameObject* canvas = FindObject(objects::kCanvas))
        if (auto* layout = canvas->GetComponent<OptionsCanvas>()) layout->ComprobeOptions(std::string(method));
}

void Options::Damage() {
    const bool on = damage->isOn();
    Log::Write(std::string("Damage Options: ") + (on ? "True" : "False"));
    if (!sceneOptions)
        if (Dot_Truck_Controller* car = playerCar()) car->SetDamageOptions(on);
    PlayerPrefs().SetInt(prefkeys::kDamage, on ? 1 : 0);
}

void Options::Sounds() {
    // The scene is checked again here, so the choice below does not rest on Start alone having set
    // the flag.
    if (InOptionsScene()) sceneOptions = true;
    Log::Write("Sounds");
    const bool on = sound->isOn();
    if (!sceneOptions) {
        // The menus' music goes: the menus play without it until the main menu makes one.
        Music::Destroy(*this);
        // In this order; one missing skips the ones after it.
        [&] {
            // The returns leave only this lambda, so the preference is stored below whatever is
            // missing. A scene without the pit entrance still has its car's sound switched.
            Dot_Truck_Controller* car = playerCar();
            if (!car) return;
            car->SetSounds(on);
            GameObject* pitIn = FindObject(gates::kPitIn);
            auto* voice = pitIn ? pitIn->GetComponent<BoxVoice>() : nullptr;
            if (!voice) return;
            voice->SetSound(on);
            GameObject* pitBox = FindObject(gates::kPitBox);
            auto* box = pitBox ? pitBox->GetComponent<Box>() : nullptr;
            if (!box) return;
            box->SetSound(on);
        }();
    }
    if (on) Log::Write("SET 1");
    PlayerPrefs().SetInt(prefkeys::kSound, on ? 1 : 0);
}

void Options::ValueChangeCheck(float /*value*/) {
    // Reads the slider itself and ignores the argument, so caption, held rate and stored rate all
    // come from the same source.
    textSteeringRate->text = RateCaption(sliderSteeringRate->value());
    valueSteeringRate = sliderSteeringRate->value();
    // Stored as it moves, like every other setting: a race restarted or a game closed
    // without Back keeps it.
    PlayerPrefs().SetFloat(RateKey(touch), valueSteeringRate);
    if (InOptionsScene()) {
        sceneOptions = true;
        return;
    }
    if (!sceneOptions)
        if (Dot_Truck_Controller* car = playerCar()) car->setSteeringRate(valueSteeringRate);
}

void Options::Back() {
    PlayerPrefs().SetFloat(RateKey(touch), valueSteeringRate);
    // In a race, Back only hides the panel and the scene stays loaded; the music and scene change
    // below are for the options scene.
    if (!sceneOptions) {
        if (thisPanel) thisPanel->SetActive(false);
        return;
    }
    // The main menu's scene brings its own music, so this one is destroyed before the load to keep
    // two from playing.
    Music::Destroy(*this);
    runtime().scenes().LoadScene(scene_names::kMainMenu);
}

}  // namespace torvex
