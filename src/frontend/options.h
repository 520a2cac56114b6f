#pragma once
// The options: the race camera (1..4), the steering method (on-screen buttons or tilt) with a
// steering rate per method, damage, and sound and music. One component serves the scene
// "Options" of the main menu, where the settings are only stored, and the options panel of a
// race, where each is stored and also applied at once to the running race: the player's car,
// the race's control layout ("Canvas"), the pit sound players and the menus' music. Every
// setting is stored as it changes, the steering rate too (and again when the screen or panel
// closes). The volumes and the driving buttons are on the second page (sound_options.h).

#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/ui/widgets.h"

namespace torvex {

class Dot_Truck_Controller;

class Options : public Component {
public:
    static constexpr int kCameras = 4;

    // Editor values.
    GameObject* thisPanel = nullptr;  ///< the in-race panel; unset in the scene "Options"
    GameObject* backCam1 = nullptr;   ///< the race's camera rigs for cameras 1..4; unset there
    GameObject* backCam2 = nullptr;
    GameObject* noseCam = nullptr;
    GameObject* driverCam = nullptr;
    GameObject* checkCam1 = nullptr;
    GameObject* checkCam2 = nullptr;
    GameObject* checkCam3 = nullptr;
    GameObject* checkCam4 = nullptr;
    GameObject* checkGyro = nullptr;
    GameObject* checkTouch = nullptr;
    Text* textSteeringRate = nullptr;
    Slider* sliderSteeringRate = nullptr;
    Toggle* damage = nullptr;
    Toggle* sound = nullptr;
    Text* textTilt = nullptr;  ///< what tilt steers by here; may be unset

    void Start() override;
    void Update() override;

    // Handlers.
    void SelectCam1() { SelectCam(1); }
    void SelectCam2() { SelectCam(2); }
    void SelectCam3() { SelectCam(3); }
    void SelectCam4() { SelectCam(4); }
    void SelectCam(int camera);
    void SelectGyro();
    void SelectTouch();
    void Damage();
    void Sounds();
    void Back();
    void ValueChangeCheck(float value);

    int camera() const { return cameraSelect; }
    bool touchSteering() const { return touch; }
    float steeringRate() const { return valueSteeringRate; }
    bool inOptionsScene() const { return sceneOptions; }

    /// "Steering Rate: " and the rate as a decimal number ("1", "1.5", "0.75").
    static std::string RateCaption(float rate);

private:
    void CheckMarks();
    void CameraRigs(int camera);
    void ChooseSteering(bool byTouch);
    static std::string_view RateKey(bool byTouch);
    /// The method's stored rate into the slider, the caption and `valueSteeringRate`.
    void ShowRate(bool byTouch);
    bool InOptionsScene() const;
    Dot_Truck_Controller* playerCar() const;

    int cameraSelect = 1;
    int damageSave = 0;
    int soundSave = 0;
    bool sceneOptions = false;
    std::string controlOptions = "Touch";
    bool touch = true;
    float valueSteeringRate = 1;
};

}  // namespace torvex
