/*
 * Sets up the cars for the chosen race type, tracks the player's place while the race runs, and
 * turns the result into points and coins. The cars list holds four opponents and then the player,
 * and the methods rely on that order. Start picks the lap count and the grid; Update ends the race
 * and refreshes the live place. Places are kept on the cars themselves, so CalculateFinishPosition
 * has to run before CalculatePositionChampion reads the opponents' places. Flags make the finish,
 * the championship scoring and the coins happen once.
 */
#include "standings/positions_controller.h"

#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/livery.h"
#include "platform/ui/widgets.h"
#include "track/race_car.h"

namespace torvex {

namespace {
constexpr size_t kOpponents = 4;
// The index after the last opponent; it has to stay equal to kOpponents.
constexpr size_t kPlayerSlot = 4;
}  // namespace

// The result is used unchecked throughout, which holds because Start asserts that every car has a
// RaceCar.
RaceCar* PositionsController::player() const { return cars[kPlayerSlot]->GetComponent<RaceCar>(); }

RaceCar* PositionsController::opponent(size_t i) const { return cars[i]->GetComponent<RaceCar>(); }

// Moves the car in a straight line towards the slot by at most kGridReach: within reach it lands
// exactly on it, at twice the reach it stops halfway. A car already on its slot takes the first
// branch, which avoids dividing by zero. The rotation is not changed.
void PositionsController::PlaceOnSlot(GameObject& car, const Transform& slot) {
    Vector3 from = car.transform().position();
    Vector3 to = slot.position();
    Vector3 d = to - from;
    float length = d.magnitude();
    car.transform().SetPosition(length <= kGridReach ? to : from + d / length * kGridReach);
}

void PositionsController::Start() {
    TORVEX_ASSERT(cars.size() == kOpponents + 1, "a race scene hands over four opponents, then the player");
    TORVEX_ASSERT(positionsTrack.size() == cars.size(), "a grid slot for every car");
    for (size_t i = 0; i < cars.size(); ++i)
        TORVEX_ASSERT(cars[i] && cars[i]->GetComponent<RaceCar>() && positionsTrack[i], "every car and slot is set");
    auto& prefs = PlayerPrefs();
    laps = prefs.GetInt(prefkeys::kLaps);
    if (textLaps) textLaps->text = "LAPS: 0 / " + std::to_string(laps);
    // With no stored type the race counts as type 1.
    type = prefs.HasKey(prefkeys::kTipoCarrera) ? prefs.GetInt(prefkeys::kTipoCarrera) : 1;

    auto deactivateOpponents = [this] {
        for (size_t i = 0; i < kOpponents; ++i) cars[i]->SetActive(false);
    };
    switch (type) {
        case RaceType::Race:
            // Opponents take slots 0 to 3 and the player slot 4, so the player starts last
            // whatever slot the car was built on.
            for (size_t i = 0; i < cars.size(); ++i) PlaceOnSlot(*cars[i], *positionsTrack[i]);
            break;
        case RaceType::TimeTrial:
        case RaceType::TimeTrialMulti:
        case RaceType::Challenge:
            deactivateOpponents();
            // Stands for an open-ended session, shown as "-"; Finish ignores these types
            // altogether.
            laps = 999;
            if (textLaps) textLaps->text = "LAPS: 0 / -";
            break;
        case RaceType::Championship:
            Log::Write("Championship");
            StartPositionChampionship();
            // Championship rounds have a fixed length, which replaces the lap count read from the
            // store above.
            laps = 3;
            if (textLaps) textLaps->text = "LAPS: 0 / 3";
            break;
        case RaceType::RaceMulti:
            deactivateOpponents();
            cars[kPlayerSlot]->SetActive(false);
            laps = 999;
            if (textLaps) textLaps->text = "LAPS: 0 / -";
            break;
        // An unknown type leaves the cars where they were built and keeps the stored lap count.
        default:
            break;
    }
}

// Keeps the points as they stood before the race; CalculatePositionChampion later adds to these
// copies. The list must be filled before Burbuja sorts it, and sorted before GridPosition hands
// out the slots.
void PositionsController::StartPositionChampionship() {
    auto& prefs = PlayerPrefs();
    pointsPlayer = prefs.GetInt(prefkeys::kPointsDriver);
    pointsIA1 = prefs.GetInt(prefkeys::PointsIAKey(1));
    pointsIA2 = prefs.GetInt(prefkeys::PointsIAKey(2));
    pointsIA3 = prefs.GetInt(prefkeys::PointsIAKey(3));
    pointsIA4 = prefs.GetInt(prefkeys::PointsIAKey(4));
    // A missing entry in the material list falls back to 0 instead of reading past its end.
    auto material = [this](size_t k) { return k < carsIAMaterial.size() ? carsIAMaterial[k] : 0; };
    auto driver = [](size_t k) { return std::string(kChampionshipDrivers[k]); };
    // Player first, then opponents 1 to 4, so the indices agree with kChampionshipDrivers and with
    // the order Championship uses.
    carsChamp = {
        {driver(0), cars[kPlayerSlot], pointsPlayer, material(0)},
        {driver(1), cars[0], pointsIA1, material(0)},
        {driver(2), cars[1], pointsIA2, material(1)},
        {driver(3), cars[2], pointsIA3, material(2)},
        {driver(4), cars[3], pointsIA4, material(3)},
    };
    SkinsIA();
    Burbuja();
    GridPosition();
}

void PositionsController::SkinsIA() {
    // Stops at the shorter of the two lists, and skips a car with no renderer object or no
    // LiveryRenderer.
    for (size_t k = 0; k < kOpponents && k < carsIARender.size() && k < carsIAMaterial.size(); ++k)
        if (carsIARender[k])
            if (auto* livery = carsIARender[k]->GetComponent<LiveryRenderer>()) livery->livery = carsIAMaterial[k];
}

void PositionsController::Burbuja() {
    std::array<int, 5> points;
    for (size_t i = 0; i < 5; ++i) points[i] = carsChamp[i].points;
    std::vector<Cars> sorted;
    for (int i : ChampionshipGridOrder(points)) sorted.push_back(carsChamp[static_cast<size_t>(i)]);
    carsChamp = std::move(sorted);
}

void PositionsController::GridPosition() {
    // The leader gets slot 0. If opponent 2 has 25 points, the player 18 and the others fewer,
    // cars[1] starts in front and the player second.
    for (size_t i = 0; i < carsChamp.size(); ++i) PlaceOnSlot(*carsChamp[i].car, *positionsTrack[i]);
}

void PositionsController::Update() {
    Finish();
    if (type == RaceType::Race || type == RaceType::Championship) CalculatePositionPlayer();
}

// Ends the race for everyone as soon as the player completes the last lap, even if opponents are
// still on the way. The RaceCar components are switched off and their sound muted, but the objects
// stay active.
void PositionsController::Finish() {
    if (type != RaceType::Race && type != RaceType::Championship) return;
    RaceCar* p = player();
    if (p->RaceProgress().laps != laps || !llegada) return;
    Log::Write("Llegada");
    // Update calls this again on later frames, where the lap count still matches; clearing the
    // flag keeps the block from repeating.
    llegada = false;
    p->enabled = false;
    if (auto* a = p->GetComponent<AudioSource>()) a->SetVolume(0);
    for (size_t i = 0; i < kOpponents; ++i) {
        RaceCar* o = opponent(i);
        o->enabled = false;
        if (auto* a = o->GetComponent<AudioSource>()) a->SetVolume(0);
    }
}

// Fills both lists in the same order, so entry i of each is the same car; CalculateFinishPosition
// depends on that.
std::vector<Progress> PositionsController::OpponentProgress(std::vector<RaceCar*>& opponents) const {
    std::vector<Progress> out;
    opponents.clear();
    for (size_t i = 0; i < kOpponents; ++i) {
        opponents.push_back(opponent(i));
        out.push_back(opponents.back()->RaceProgress());
    }
    return out;
}

void PositionsController::CalculatePositionPlayer() {
    RaceCar* p = player();
    std::vector<RaceCar*> others;
    int position = LivePosition(p->RaceProgress(), OpponentProgress(others));
    // Stored on the car as well as shown, because the points, coins and finishing order are worked
    // out from RacePosition.
    p->SetRacePosition(position);
    if (textPosition) textPosition->text = "Position: " + std::to_string(position) + "/ 5";
}

void PositionsController::CalculatePositionTime() {
    RaceCar* p = player();
    const Progress me = p->RaceProgress();
    // The place is recomputed only when the player's check value changes; repeated calls in
    // between leave it alone.
    if (actualSector == me.check) return;
    actualSector = me.check;
    std::vector<RaceCar*> others;
    // Counts from first place and adds one for each opponent ahead: two ahead makes third.
    positionDriver = 1;
    for (const Progress& o : OpponentProgress(others)) {
        if (AheadOnSectorTime(o, me)) {
            positionDriver += 1;
            Log::Write("Posicion: " + std::to_string(positionDriver));
        }
    }
    p->SetRacePosition(positionDriver);
}

void PositionsController::CalculateFinishPosition() {
    RaceCar* p = player();
    std::vector<RaceCar*> others;
    // The player's current place goes in as given, and the opponents receive theirs from the
    // result.
    std::vector<int> places = FinishPositions(p->RacePosition(), OpponentProgress(others));
    for (size_t i = 0; i < others.size(); ++i) {
        others[i]->SetRacePosition(places[i]);
        Log::Write("El auto IA: " + others[i]->gameObject().name + " finalizo en la posicion: " +
                   std::to_string(places[i]));
    }
    Log::Write("Mi posicion: " + std::to_string(p->RacePosition()));
}

void PositionsController::CalculatePositionChampion() {
    // Every press of "Next race" comes here, also while the next scene fails to load: the
    // round counts once.
    if (championScored) return;
    championScored = true;
    RaceCar* p = player();
    auto& prefs = PlayerPrefs();
    auto points = PointsFor;
    // Added to the points read at the start, so StartPositionChampionship must have run: 40 before
    // the race and 18 for the place store 58.
    prefs.SetInt(prefkeys::kPointsDriver, pointsPlayer + points(p->RacePosition()));
    const int base[4] = {pointsIA1, pointsIA2, pointsIA3, pointsIA4};
    for (size_t i = 0; i < kOpponents; ++i)
        prefs.SetInt(prefkeys::PointsIAKey(static_cast<int>(i) + 1), base[i] + points(opponent(i)->RacePosition()));
    // After round 21 this stores 22, which Championship treats as the end of the season.
    prefs.SetInt(prefkeys::kFecha, prefs.GetInt(prefkeys::kFecha) + 1);
    Log::Write("Puntos:");
    // These lines log the totals from before this race, without the points just added.
    Log::Write("YO: " + std::to_string(pointsPlayer));
    for (size_t i = 0; i < kOpponents; ++i)
        Log::Write("IA" + std::to_string(i + 1) + ": " + std::to_string(base[i]));
}

void PositionsController::CalculateCoins() {
    RaceCar* p = player();
    // The lap count must match at the first call: the flag is cleared below either way, so a call
    // before the finish uses up the reward.
    if (coinsBool && p->RaceProgress().laps == laps) {
        int position = p->RacePosition();
        int reward = CoinsFor(position);
        p->SetCoins(reward);
        if (reward > 0) {
            auto& prefs = PlayerPrefs();
            prefs.SetInt(prefkeys::kCoins, prefs.GetInt(prefkeys::kCoins) + reward);
        }
    }
    coinsBool = false;
}

}  // namespace torvex
