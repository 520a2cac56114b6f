// The options on their own screen and in a race's panel: what each handler stores, what it does
// to the running race at once, the driving buttons it shows, the reset button and the race's
// own keys.

#include <gtest/gtest.h>

#include <functional>

#include "core/prefs_keys.h"
#include "frontend/menu_context.h"
#include "frontend/music.h"
#include "frontend/options.h"
#include "frontend/options_canvas.h"
#include "frontend/race_keys.h"
#include "frontend/sound_options.h"
#include "platform/audio/audio_source.h"
#include "platform/input/virtual_input.h"
#include "platform/ui/widgets.h"
#include "race/dot_truck_controller.h"
#include "race/pause_control.h"
#include "race/pit_sounds.h"
#include "scenes/race_kit.h"

namespace torvex {
namespace {

/// Which of a set of objects are shown, as a string of 0s and 1s.
std::string Shown(std::initializer_list<const GameObject*> objects) {
    // Gives one character per object in the order passed. A null pointer counts as 0, so a missing
    // object reads like a hidden one: shown, null, shown gives "101".
    std::string s;
    for (const GameObject* g : objects) s += g && g->activeSelf() ? '1' : '0';
    return s;
}

// The position in the string is the camera's number, so "0010" says that camera 3 is marked and
// that the other three are not. Comparing the whole string catches a mark left behind as well as
// one not set.
std::string CameraMarks(const Options& o) { return Shown({o.checkCam1, o.checkCam2, o.checkCam3, o.checkCam4}); }
std::string SteeringMarks(const Options& o) { return Shown({o.checkTouch, o.checkGyro}); }
// Five characters here against three in TiltPads, so "11111" and "111" each stand for a complete
// set of buttons.
std::string TouchPads(const OptionsCanvas& c) {
    return Shown({c.aceleradorNormal, c.frenoNormal, c.reversaNormal, c.izqNormal, c.derNormal});
}
std::string TiltPads(const OptionsCanvas& c) { return Shown({c.aceleradorGiro, c.frenoGiro, c.reversaGiro}); }

class OptionsScreen : public testing::MenuContext {
protected:
    int MusicObjects() {
        int n = 0;
        // Music that survives a scene change is held in the kept scene, so both have to be
        // searched. Destroyed objects can still be in the lists for a while and are left out of
        // the count.
        for (Scene* s : {&rt.scenes().active(), &rt.scenes().kept()})
            for (const auto& g : s->objects()) n += !g->destroyed() && g->GetComponent<Music>() != nullptr;
        return n;
    }
};

TEST_F(OptionsScreen, OnAFreshStoreItMarksCameraOneAndButtonsAndClosingStoresTheRateItShows) {
    ToMainMenu();
    ASSERT_TRUE(ui.Press("Options"));
    ASSERT_TRUE(ui.Expect("Options"));
    const Options& o = Screen<Options>();
    EXPECT_TRUE(o.inOptionsScene());
    EXPECT_EQ(CameraMarks(o), "1000");
    EXPECT_EQ(SteeringMarks(o), "10");
    EXPECT_FALSE(o.damage->isOn());
    EXPECT_FALSE(o.sound->isOn());
    EXPECT_EQ(o.sliderSteeringRate->value(), 1.0f) << "the slider keeps its own value";
    // Once the slider had no caption in button mode, and the store got 0 under it.
    EXPECT_EQ(o.textSteeringRate->text, "Steering Rate: 1") << "the caption from the start";
    EXPECT_TRUE(prefs.Entries().empty()) << "opening stores nothing";
    ASSERT_TRUE(ui.Press("Back"));
    EXPECT_TRUE(ui.Expect("MainMenu"));
    ASSERT_TRUE(prefs.HasKey(prefkeys::kSteeringRateTouch));
    EXPECT_EQ(prefs.GetFloat(prefkeys::kSteeringRateTouch), 1.0f) << "the rate the slider shows";
    EXPECT_EQ(MusicObjects(), 1) << "the old music went; the main menu made its own";
}

TEST_F(OptionsScreen, OnTheScreenEachHandlerIsStoredAndTheMusicStays) {
    prefs.SetFloat(prefkeys::kSteeringRateGyro, 1.5f);
    ToMainMenu();
    ASSERT_TRUE(ui.Press("Options"));
    Options& o = Screen<Options>();
    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    } steps[] = {
        {"camera 3", [&] { ASSERT_TRUE(ui.Press("SelectCam3")); },
         [&] {
             EXPECT_EQ(prefs.GetInt(prefkeys::kCamera), 3);
             EXPECT_EQ(CameraMarks(o), "0010");
         }},
        {"tilt", [&] { ASSERT_TRUE(ui.Press("SelectGyro")); },
         [&] {
             EXPECT_EQ(prefs.GetString(prefkeys::kControls), "Gyro");
             EXPECT_EQ(SteeringMarks(o), "01");
             EXPECT_EQ(o.sliderSteeringRate->value(), 1.5f) << "tilt's own rate";
             EXPECT_EQ(o.textSteeringRate->text, "Steering Rate: 1.5");
         }},
        {"damage on", [&] { o.damage->SetIsOn(true); },
         [&] { EXPECT_EQ(prefs.GetInt(prefkeys::kDamage), 1); }},
        {"sound on", [&] { o.sound->SetIsOn(true); },
         [&] {
             EXPECT_EQ(prefs.GetInt(prefkeys::kSound), 1);
             EXPECT_EQ(MusicObjects(), 1) << "no race here: the music is left alone";
         }},
        {"sound off", [&] { o.sound->SetIsOn(false); },
         [&] { EXPECT_EQ(prefs.GetInt(prefkeys::kSound), 0); }},
        {"the slider", [&] { o.sliderSteeringRate->SetValue(0.75f); },
         [&] {
             EXPECT_EQ(o.textSteeringRate->text, "Steering Rate: 0.75");
             EXPECT_EQ(prefs.GetFloat(prefkeys::kSteeringRateGyro), 0.75f) << "stored as it moves";
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        s.check();
    }
    ASSERT_TRUE(ui.Press("Back"));
    EXPECT_EQ(prefs.GetFloat(prefkeys::kSteeringRateGyro), 0.75f);
    EXPECT_FALSE(prefs.HasKey(prefkeys::kSteeringRateTouch)) << "only the method in use";
}

// Once a tilt rate set to 1.17 came back as 0.5 after a restart: the store held 0, a
// method never stored, while the slider showed its lowest end.
TEST_F(OptionsScreen, TheRateTheSliderShowsIsTheOneStoredAndComesBackAfterARestart) {
    struct Case {
        const char* what;
        std::function<void(Options&)> set;  // what the player does before leaving
        bool back;                          // left by Back, or the game closed
        bool touch;                         // the method it ends in
        float rate;                         // shown, stored and shown again
    } cases[] = {
        {"tilt chosen on a fresh store, then the slider to 1.17, Back",
         [](Options& o) {
             o.SelectGyro();
             o.sliderSteeringRate->SetValue(1.17f);
         },
         true, false, 1.17f},
        {"the same, the game closed without Back",
         [](Options& o) {
             o.SelectGyro();
             o.sliderSteeringRate->SetValue(1.17f);
         },
         false, false, 1.17f},
        {"tilt chosen and left as it came", [](Options& o) { o.SelectGyro(); }, true, false, 1.0f},
        {"buttons: the slider to its low end", [](Options& o) { o.sliderSteeringRate->SetValue(0.1f); }, false, true,
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.DeleteAll();
        ToMainMenu();
        ASSERT_TRUE(ui.Press("Options"));
        Options& o = Screen<Options>();
        c.set(o);
        EXPECT_EQ(o.steeringRate(), o.sliderSteeringRate->value()) << "what is held is what shows";
        EXPECT_EQ(o.textSteeringRate->text, Options::RateCaption(c.rate));
        if (c.back) {
            ASSERT_TRUE(ui.Press("Back"));
        }
        const std::string_view key = c.touch ? prefkeys::kSteeringRateTouch : prefkeys::kSteeringRateGyro;
        ASSERT_TRUE(prefs.HasKey(key));
        EXPECT_FLOAT_EQ(prefs.GetFloat(key), c.rate);
        // The next run of the game.
        ToMainMenu();
        ASSERT_TRUE(ui.Press("Options"));
        Options& again = Screen<Options>();
        EXPECT_EQ(again.touchSteering(), c.touch);
        EXPECT_FLOAT_EQ(again.sliderSteeringRate->value(), c.rate);
        EXPECT_EQ(again.textSteeringRate->text, Options::RateCaption(c.rate));
    }
}

TEST_F(OptionsScreen, TheSoundPageSetsEachVolumeAndTheButtonsAndBackShowsTheOptionsAgain) {
    ToMainMenu();
    ASSERT_TRUE(ui.Press("Options"));
    Options& o = Screen<Options>();
    SoundOptions& sound = Screen<SoundOptions>();
    EXPECT_EQ(sound.musicCaption->text, "Music volume: 100%") << "a fresh store plays at full volume";
    EXPECT_FALSE(sound.touchButtons->isOn());
    ASSERT_TRUE(ui.Press("SoundOptions"));
    EXPECT_TRUE(sound.page->activeInHierarchy());
    EXPECT_FALSE(o.sliderSteeringRate->visible()) << "the options' own widgets make way";
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string_view key;
        float stored;
        AudioBus bus;
        const char* caption;
    } steps[] = {
        {"music to 30%", [&] { sound.musicVolume->SetValue(0.3f); }, prefkeys::kMusicVolume, 0.3f, AudioBus::Music,
         "Music volume: 30%"},
        {"effects off", [&] { sound.effectsVolume->SetValue(0); }, prefkeys::kEffectsVolume, 0, AudioBus::Effects,
         "Effects volume: 0%"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.act();
        EXPECT_FLOAT_EQ(prefs.GetFloat(st.key), st.stored);
        EXPECT_FLOAT_EQ(BusVolume(st.bus), st.stored) << "heard at once";
        EXPECT_EQ((st.bus == AudioBus::Music ? sound.musicCaption : sound.effectsCaption)->text, st.caption);
    }
    EXPECT_FALSE(prefs.HasKey(prefkeys::kSound)) << "the master switch is the first page's";
    sound.touchButtons->SetIsOn(true);
    EXPECT_EQ(prefs.GetInt(prefkeys::kTouchButtons), 1);
    ASSERT_TRUE(ui.Press("SoundBack"));
    EXPECT_FALSE(sound.page->activeInHierarchy());
    EXPECT_TRUE(o.sliderSteeringRate->visible());
    EXPECT_EQ(o.checkCam1->activeSelf(), true) << "the marks as they were";
    EXPECT_EQ(o.checkCam2->activeSelf(), false);
    // The next run: the mix takes the stored volumes before anything plays.
    SetBusVolume(AudioBus::Music, 1);
    SoundOptions::ApplyStoredVolumes();
    EXPECT_FLOAT_EQ(BusVolume(AudioBus::Music), 0.3f);
    EXPECT_FLOAT_EQ(BusVolume(AudioBus::Effects), 0);
    SetBusVolume(AudioBus::Music, 1);
    SetBusVolume(AudioBus::Effects, 1);
}

// Works on the race's components directly, with no UiDriver. The two pointers are borrowed from
// the loaded scene: they are null until LoadRace has run and must be read again after another
// load.
class RaceOptions : public testing::GameContext {
protected:
    const RaceParts* race = nullptr;
    Dot_Truck_Controller* car = nullptr;

    void LoadRace(int raceType) {
        // The race type and laps are stored before Load so that they are in place when the race's
        // scene starts.
        prefs.SetInt(prefkeys::kTipoCarrera, raceType);
        prefs.SetInt(prefkeys::kLaps, 3);
        Load("TestCircuit");
        race = rt.scenes().active().FindSystem<RaceParts>();
        ASSERT_NE(race, nullptr);
        car = race->player;
    }
    /// Paused, with the options panel open and started.
    void OpenPanel() {
        // The options panel is reached from the pause menu, so the order is fixed, and the frame
        // after each call lets what was just opened become active and start before a test uses it.
        race->pause->PauseButton();
        Frames(1);
        race->pause->Options();
        Frames(1);
        ASSERT_TRUE(race->options->isActiveAndEnabled());
    }
    std::string Rigs() { return Shown({car->c1, car->c2, car->c3, car->c4}); }
};

TEST_F(RaceOptions, EachOptionIsStoredAndAppliedToTheRaceAtOnce) {
    prefs.SetString(prefkeys::kControls, "Touch");
    prefs.SetFloat(prefkeys::kSteeringRateTouch, 0.75f);
    prefs.SetFloat(prefkeys::kSteeringRateGyro, 1.5f);
    LoadRace(2);
    rt.scenes().active().CreateObject("Music");  // stands for the menus' music, kept through the race
    OpenPanel();
    Options& o = *race->options;
    const OptionsCanvas& layout = *race->layout;
    ASSERT_EQ(o.sliderSteeringRate->value(), 0.75f);
    ASSERT_EQ(TouchPads(layout), "11111");
    auto* voice = Object("PIT-IN").GetComponent<BoxVoice>();
    auto* box = Object("PIT-BOX").GetComponent<Box>();
    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    } steps[] = {
        {"camera 2", [&] { o.SelectCam2(); },
         [&] {
             EXPECT_EQ(prefs.GetInt(prefkeys::kCamera), 2);
             EXPECT_EQ(Rigs(), "0100");
             EXPECT_EQ(CameraMarks(o), "0100");
         }},
        {"camera 4", [&] { o.SelectCam4(); },
         [&] {
             EXPECT_EQ(prefs.GetInt(prefkeys::kCamera), 4);
             EXPECT_EQ(Rigs(), "0001");
         }},
        {"tilt", [&] { o.SelectGyro(); },
         [&] {
             EXPECT_EQ(prefs.GetString(prefkeys::kControls), "Gyro");
             EXPECT_TRUE(car->tiltSteering());
             EXPECT_EQ(TouchPads(layout), "00000");
             EXPECT_EQ(TiltPads(layout), "111");
             EXPECT_EQ(SteeringMarks(o), "01");
             EXPECT_EQ(o.sliderSteeringRate->value(), 1.5f);
         }},
        {"buttons", [&] { o.SelectTouch(); },
         [&] {
             EXPECT_EQ(prefs.GetString(prefkeys::kControls), "Touch");
             EXPECT_FALSE(car->tiltSteering());
             EXPECT_EQ(TouchPads(layout), "11111");
             EXPECT_EQ(TiltPads(layout), "000");
             EXPECT_EQ(o.sliderSteeringRate->value(), 0.75f) << "each method keeps its own rate";
         }},
        {"damage on", [&] { o.damage->SetIsOn(true); },
         [&] {
             EXPECT_EQ(prefs.GetInt(prefkeys::kDamage), 1);
             EXPECT_TRUE(car->damageEnabled());
         }},
        {"damage off", [&] { o.damage->SetIsOn(false); },
         [&] {
             EXPECT_EQ(prefs.GetInt(prefkeys::kDamage), 0);
             EXPECT_FALSE(car->damageEnabled());
         }},
        {"sound on", [&] { o.sound->SetIsOn(true); },
         [&] {
             EXPECT_EQ(prefs.GetInt(prefkeys::kSound), 1);
             EXPECT_TRUE(car->soundEnabled());
             EXPECT_TRUE(voice->soundOn());
             EXPECT_TRUE(box->soundOn());
             EXPECT_EQ(rt.scenes().Find("Music"), nullptr) << "the menus' music goes";
         }},
        {"the slider", [&] { o.sliderSteeringRate->SetValue(1.25f); },
         [&] {
             EXPECT_EQ(o.textSteeringRate->text, "Steering Rate: 1.25");
             EXPECT_EQ(car->storedSteeringRate(), 1.25f) << "given to the car at once";
             EXPECT_EQ(prefs.GetFloat(prefkeys::kSteeringRateTouch), 1.25f) << "stored as it moves";
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        s.check();
        Frames(1);
    }
    o.Back();
    EXPECT_EQ(prefs.GetFloat(prefkeys::kSteeringRateTouch), 1.25f);
    Frames(1);
    EXPECT_FALSE(race->pause->optionsPanel->activeSelf());
    EXPECT_TRUE(race->pause->pauseMenu->activeSelf()) << "back to the pause menu, still paused";
    EXPECT_TRUE(PauseControl::isPause);
}

// Once the driving buttons covered a fifth of a desktop's screen, with no way to hide them.
TEST_F(RaceOptions, TheDrivingButtonsShowOnlyOnATouchScreenOrWhenAskedFor) {
    struct Case {
        const char* what;
        int always;     // "TouchButtons" stored, -1 none
        bool touched;   // a finger touched the screen
        bool shown;
    } cases[] = {
        {"keys or a pad drive", -1, false, false},
        {"the first touch", -1, true, true},
        {"always, by the option", 1, false, true},
        {"the option off", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.DeleteAll();
        Input().Reset();
        if (c.always >= 0) prefs.SetInt(prefkeys::kTouchButtons, c.always);
        LoadRace(2);
        const OptionsCanvas& layout = *race->layout;
        EXPECT_EQ(TouchPads(layout), "11111") << "the method's set is chosen either way";
        if (c.touched) {
            EXPECT_FALSE(layout.padsShown()) << "before the touch";
            Input().NoteTouchScreen();
            Frames(1);
        }
        EXPECT_EQ(layout.padsShown(), c.shown);
        EXPECT_EQ(layout.aceleradorNormal->GetComponent<AxisButton>()->visible(), c.shown);
        // Keys drive the same either way.
        Hold(axes::kVertical, 1);
        Frames(2);
        EXPECT_EQ(car->motorDemand(), car->maxMotorTorque);
        Hold(axes::kVertical, 0);
    }
    // The option from the race's own panel takes effect at once.
    prefs.DeleteAll();
    Input().Reset();
    LoadRace(2);
    OpenPanel();
    ASSERT_FALSE(race->layout->padsShown());
    SoundOptions* sound = race->options->GetComponent<SoundOptions>();
    ASSERT_NE(sound, nullptr);
    sound->Open();
    sound->touchButtons->SetIsOn(true);
    EXPECT_TRUE(race->layout->padsShown());
    sound->touchButtons->SetIsOn(false);
    EXPECT_FALSE(race->layout->padsShown());
    sound->Back();
    EXPECT_TRUE(race->pause->optionsPanel->activeSelf()) << "the options are still up over the pause menu";
}

TEST_F(RaceOptions, TheDrivingButtonsFollowTheMethodExactly) {
    struct Case {
        const char* controls;  // null: no key
        const char* touch;
        const char* tilt;
    } cases[] = {
        {nullptr, "11111", "000"}, {"Touch", "11111", "000"}, {"Gyro", "00000", "111"},
        {"touch", "00000", "111"}, {"", "00000", "111"},  // anything but exactly "Touch" is tilt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controls ? c.controls : "no key");
        prefs.DeleteAll();
        // A null row leaves the key out, which counts as buttons, whereas a stored text that is
        // not exactly "Touch" gives tilt.
        if (c.controls) prefs.SetString(prefkeys::kControls, c.controls);
        // Loaded afresh for each row, since this test looks at the layout the race starts with,
        // not at a change made while driving.
        LoadRace(2);
        EXPECT_EQ(TouchPads(*race->layout), c.touch);
        EXPECT_EQ(TiltPads(*race->layout), c.tilt);
        EXPECT_EQ(car->tiltSteering(), std::string(c.tilt) == "111") << "the car agrees";
    }
}

TEST_F(RaceOptions, TheResetButtonAndKeyPutTheCarBackExceptOnlineOrPaused) {
    struct Case {
        const char* what;
        int raceType;
        // The button rows capture this and not race, because race is still null when the table is
        // built; the layout is looked up at the press, in the race loaded for that case.
        std::function<void()> press;
        bool paused;
        bool reset;
    } cases[] = {
        {"the button", 2, [this] { race->layout->SetRestartButton(); }, false, true},
        {"the key", 2, [] { Input().SetButton(buttons::kReset, true); }, false, true},
        {"the key while paused", 2, [] { Input().SetButton(buttons::kReset, true); }, true, false},
        {"the button online", 5, [this] { race->layout->SetRestartButton(); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Input is shared by the cases, so a button held in one must not carry into the next.
        Input().Reset();
        LoadRace(c.raceType);
        Frames(1);
        if (c.paused) {
            race->pause->PauseButton();
            Frames(1);
        }
        // Puts the car about 42.7 units from the fourth point of the racing line (the root of 900
        // + 25 + 900), far enough that being put back cannot be mistaken for ordinary motion.
        const Vector3 away = car->racingLine()[3]->position() + Vector3{30, 5, 30};
        car->transform().SetPosition(away);
        c.press();
        Frames(1);
        Input().SetButton(buttons::kReset, false);
        // The margin of 1 allows for what the car moves by itself in the single frame since it was
        // placed.
        const bool moved = Distance(car->transform().position(), away) > 1;
        EXPECT_EQ(moved, c.reset);
        // An online press leaves the request standing for GetRestart to report; in the other cases
        // no request may remain afterwards, even when the button was used.
        EXPECT_EQ(race->layout->GetRestart(), c.raceType == 5) << "online, only noted";
    }
}

TEST_F(RaceOptions, TheCameraKeyStepsRoundTheFourAndStoresEach) {
    // Starting from 3 puts the wrap from 4 to 1 early in the round, and four steps lead back to
    // the start.
    prefs.SetInt(prefkeys::kCamera, 3);
    LoadRace(2);
    EXPECT_EQ(Rigs(), "0010");
    for (int expect : {4, 1, 2, 3}) {
        Input().SetButton(buttons::kCamera, true);
        Frames(3);  // held: one step
        Input().SetButton(buttons::kCamera, false);
        // The released state has to be seen for a frame, or the next press would look like the
        // same one still held.
        Frames(1);
        EXPECT_EQ(prefs.GetInt(prefkeys::kCamera), expect);
        // Builds the expected string from the camera's number: 4 replaces the character at index 3
        // and gives "0001".
        EXPECT_EQ(Rigs(), std::string("0000").replace(static_cast<size_t>(expect - 1), 1, "1"));
    }
    prefs.SetInt(prefkeys::kCamera, 9);  // not a camera: the next is 2, after camera 1
    EXPECT_EQ(RaceKeys::NextCamera(), 2);
}

}  // namespace
}  // namespace torvex
