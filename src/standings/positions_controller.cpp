#include "standings/positions_controller.h"

#include "ai/car_engine.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/log.h"
#include "platform/prefs/keys.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/livery.h"
#include "platform/ui/widgets.h"
#include "race/dot_truck_controller.h"
#include "race/race_type.h"

namespace torvex {

namespace {
constexpr size_t kOpponents = 4;
constexpr size_t kPlayerSlot = 4;
}  // namespace

Dot_Truck_Controller* PositionsController::player() const {
    return cars.size() > kPlayerSlot && cars[kPlayerSlot] ? cars[kPlayerSlot]->GetComponent<Dot_Truck_Controller>()
                                                          : nullptr;
}

CarEngine* PositionsController::opponent(size_t i) const {
    return i < cars.size() && cars[i] ? cars[i]->GetComponent<CarEngine>() : nullptr;
}

void PositionsController::PlaceOnSlot(GameObject& car, const Transform& slot) {
    Vector3 from = car.transform().position();
    Vector3 to = slot.position();
    Vector3 d = to - from;
    float length = d.magnitude();
    car.transform().SetPosition(length <= kGridReach ? to : from + d / length * kGridReach);
}

void PositionsController::Start() {
    auto& prefs = PlayerPrefs();
    laps = prefs.GetInt(prefkeys::kLaps);
    if (textLaps) textLaps->text = "LAPS: 0 / " + std::to_string(laps);
    type = prefs.HasKey(prefkeys::kTipoCarrera) ? prefs.GetInt(prefkeys::kTipoCarrera) : 1;

    auto deactivateOpponents = [this] {
        for (size_t i = 0; i < kOpponents && i < cars.size(); ++i)
            if (cars[i]) cars[i]->SetActive(false);
    };
    switch (type) {
        case RaceType::Race:
            for (size_t i = 0; i < cars.size() && i < positionsTrack.size(); ++i)
                if (cars[i] && positionsTrack[i]) PlaceOnSlot(*cars[i], *positionsTrack[i]);
            break;
        case RaceType::TimeTrial:
        case RaceType::TimeTrialMulti:
        case RaceType::Challenge:
            deactivateOpponents();
            laps = 999;
            if (textLaps) textLaps->text = "LAPS: 0 / -";
            break;
        case RaceType::Championship:
            Log::Write("Championship");
            StartPositionChampionship();
            laps = 3;
            if (textLaps) textLaps->text = "LAPS: 0 / 3";
            break;
        case RaceType::RaceMulti:
            deactivateOpponents();
            if (cars.size() > kPlayerSlot && cars[kPlayerSlot]) cars[kPlayerSlot]->SetActive(false);
            laps = 999;
            if (textLaps) textLaps->text = "LAPS: 0 / -";
            break;
        default:
            break;
    }
}

void PositionsController::StartPositionChampionship() {
    auto& prefs = PlayerPrefs();
    pointsPlayer = prefs.GetInt(prefkeys::kPointsDriver);
    pointsIA1 = prefs.GetInt(prefkeys::PointsIAKey(1));
    pointsIA2 = prefs.GetInt(prefkeys::PointsIAKey(2));
    pointsIA3 = prefs.GetInt(prefkeys::PointsIAKey(3));
    pointsIA4 = prefs.GetInt(prefkeys::PointsIAKey(4));
    auto car = [this](size_t i) { return i < cars.size() ? cars[i] : nullptr; };
    auto material = [this](size_t k) { return k < carsIAMaterial.size() ? carsIAMaterial[k] : 0; };
    carsChamp = {
        {"You", car(4), pointsPlayer, material(0)},
        {"Tiko", car(0), pointsIA1, material(0)},
        {"Rovan", car(1), pointsIA2, material(1)},
        {"Bexo", car(2), pointsIA3, material(2)},
        {"Quen", car(3), pointsIA4, material(3)},
    };
    SkinsIA();
    Burbuja();
    GridPosition();
}

void PositionsController::SkinsIA() {
    for (size_t k = 0; k < kOpponents && k < carsIARender.size() && k < carsIAMaterial.size(); ++k)
        if (carsIARender[k])
            if (auto* livery = carsIARender[k]->GetComponent<LiveryRenderer>()) livery->livery = carsIAMaterial[k];
}

void PositionsController::Burbuja() {
    if (carsChamp.size() != 5) return;
    std::array<int, 5> points;
    for (size_t i = 0; i < 5; ++i) points[i] = carsChamp[i].points;
    std::vector<Cars> sorted;
    for (int i : ChampionshipGridOrder(points)) sorted.push_back(carsChamp[static_cast<size_t>(i)]);
    carsChamp = std::move(sorted);
}

void PositionsController::GridPosition() {
    for (size_t i = 0; i < carsChamp.size() && i < positionsTrack.size(); ++i)
        if (carsChamp[i].car && positionsTrack[i]) PlaceOnSlot(*carsChamp[i].car, *positionsTrack[i]);
}

void PositionsController::Update() {
    Finish();
    if (type == RaceType::Race || type == RaceType::Championship) CalculatePositionPlayer();
}

void PositionsController::Finish() {
    if (type != RaceType::Race && type != RaceType::Championship) return;
    Dot_Truck_Controller* p = player();
    if (!p || p->GetLaps() != laps || !llegada) return;
    Log::Write("Llegada");
    llegada = false;
    p->enabled = false;
    if (auto* a = p->GetComponent<AudioSource>()) a->SetVolume(0);
    for (size_t i = 0; i < kOpponents; ++i) {
        if (CarEngine* o = opponent(i)) {
            o->enabled = false;
            if (auto* a = o->GetComponent<AudioSource>()) a->SetVolume(0);
        }
    }
}

Progress PositionsController::ProgressOf(const Dot_Truck_Controller& car) {
    return {car.GetLaps(), car.GetCheck(), car.GetTotalTime(), car.GetCurrentNode(), car.GetDistanceWayPoint()};
}

Progress PositionsController::ProgressOf(const CarEngine& car) {
    return {car.GetLaps(), car.GetCheck(), car.GetTotalTime(), car.GetCurrentNode(), car.GetDistanceWayPoint()};
}

std::vector<Progress> PositionsController::OpponentProgress(std::vector<CarEngine*>& engines) const {
    std::vector<Progress> out;
    engines.clear();
    for (size_t i = 0; i < kOpponents; ++i) {
        if (CarEngine* o = opponent(i)) {
            engines.push_back(o);
            out.push_back(ProgressOf(*o));
        }
    }
    return out;
}

void PositionsController::CalculatePositionPlayer() {
    Dot_Truck_Controller* p = player();
    if (!p) return;
    std::vector<CarEngine*> engines;
    int position = LivePosition(ProgressOf(*p), OpponentProgress(engines));
    p->setPosition(position);
    if (textPosition) textPosition->text = "Position: " + std::to_string(position) + "/ 5";
}

void PositionsController::CalculatePositionTime() {
    Dot_Truck_Controller* p = player();
    if (!p || actualSector == p->GetCheck()) return;
    actualSector = p->GetCheck();
    std::vector<CarEngine*> engines;
    Progress me = ProgressOf(*p);
    positionDriver = 1;
    for (const Progress& o : OpponentProgress(engines)) {
        if (AheadOnSectorTime(o, me)) {
            positionDriver += 1;
            Log::Write("Posicion: " + std::to_string(positionDriver));
        }
    }
    p->setPosition(positionDriver);
}

void PositionsController::CalculateFinishPosition() {
    Dot_Truck_Controller* p = player();
    if (!p) return;
    std::vector<CarEngine*> engines;
    std::vector<int> places = FinishPositions(p->getPosition(), OpponentProgress(engines));
    for (size_t i = 0; i < engines.size(); ++i) {
        engines[i]->SetPosition(places[i]);
        Log::Write("El auto IA: " + engines[i]->gameObject().name + " finalizo en la posicion: " +
                   std::to_string(places[i]));
    }
    Log::Write("Mi posicion: " + std::to_string(p->getPosition()));
}

void PositionsController::CalculatePositionChampion() {
    Dot_Truck_Controller* p = player();
    auto& prefs = PlayerPrefs();
    auto points = PointsFor;
    if (p) prefs.SetInt(prefkeys::kPointsDriver, pointsPlayer + points(p->getPosition()));
    const int base[4] = {pointsIA1, pointsIA2, pointsIA3, pointsIA4};
    for (size_t i = 0; i < kOpponents; ++i)
        if (CarEngine* o = opponent(i))
            prefs.SetInt(prefkeys::PointsIAKey(static_cast<int>(i) + 1), base[i] + points(o->GetPosition()));
    prefs.SetInt(prefkeys::kFecha, prefs.GetInt(prefkeys::kFecha) + 1);
    Log::Write("Puntos:");
    Log::Write("YO: " + std::to_string(pointsPlayer));
    for (size_t i = 0; i < kOpponents; ++i)
        Log::Write("IA" + std::to_string(i + 1) + ": " + std::to_string(base[i]));
}

void PositionsController::CalculateCoins() {
    Dot_Truck_Controller* p = player();
    if (coinsBool && p && p->GetLaps() == laps) {
        int position = p->getPosition();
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
