#pragma once
// Circuit selection: the 29 circuits of the catalogue to browse, and in a single race the laps
// and the opponents' difficulty. Starting the race stores the choices and loads the circuit;
// the screen opens on the choices stored last time.

#include <array>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/ui/widgets.h"

namespace torvex {

class SelectCircuit : public Component {
public:
    static constexpr std::array<int, 5> kLaps = {1, 3, 5, 10, 999};  ///< the last only outside a single race

    // Editor values.
    Image* circuitImage = nullptr;
    Image* background = nullptr;
    std::vector<Sprite> pictures;      ///< one per circuit, in selection order
    std::vector<Sprite> backgrounds;   ///< one per circuit, in selection order
    std::vector<GameObject*> circuits3D;  ///< one preview per circuit, in selection order
    Text* circuitName = nullptr;       ///< the shown circuit's name; may be unset
    Text* bestTime = nullptr;          ///< in time trial, the shown circuit's best lap; may be unset
    /// Shown in time trial for a circuit with a best lap; may be unset (a game keeping no replays)
    GameObject* watchBest = nullptr;
    /// The shown circuit's scene, when its best lap is asked to be watched.
    Event<const std::string&> onWatchBest;
    Image* lapsImage = nullptr;
    Sprite lap1, lap3, lap5, lap10;
    GameObject* buttonAsc = nullptr;
    GameObject* buttonDes = nullptr;
    Image* difficultyImage = nullptr;
    Sprite diffEasy, diffMedium, diffHard;

    void Start() override;

    // Buttons.
    void NextCircuit();
    void BackCircuit();
    void AscLaps();
    void DescLaps();
    void ChangeDiff();
    void ControlCircuit();
    void Next();
    void Back();
    void WatchBest();

    int shownCircuit() const { return selectCircuit; }
    int lapsIndex() const { return i; }
    int difficulty() const { return intDiff; }

private:
    void SelecCircuit();
    void ControlCircuit3D();
    void SelectLaps();
    void SelectDifficulty();
    void ControlLaps();

    int selectCircuit = 1;
    int i = 1;
    int intDiff = 1;
};

}  // namespace torvex
