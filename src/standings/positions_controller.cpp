/*
 * Takes a race from the grid to its result. Start reads the setup, places or switches off cars by
 * race type and listens to each car's laps; OnLap then stamps the physics step in which a car
 * completes the distance. Update ranks the player live until Finish sees the player's last lap,
 * stops the cars and has one result built from the stamps and the cars' progress. Coins and
 * championship points are both taken from that result, so it has to exist first. llegada is true
 * while the race runs and turns false once, at the finish.
 */
#include "standings/positions_controller.h"

#include "core/prefs_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/livery.h"
#include "platform/ui/widgets.h"
#include "standings/wallet.h"
#include "track/race_car.h"

namespace torvex {

namespace {
constexpr size_t kOpponents = 4;
constexpr size_t kPlayerSlot = CarResult::kPlayerCar;
}  // namespace

RaceCar* PositionsController::player() const { return cars[kPlayerSlot]->GetComponent<RaceCar>(); }

RaceCar* PositionsController::opponent(size_t i) const { return car(i); }

RaceCar* PositionsController::car(size_t i) const { return cars[i]->GetComponent<RaceCar>(); }

// A slot 250 m away moves the car 100 m along the straight line to it. A car already on its slot
// has length 0 and takes the first branch, so the division is not reached with zero.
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
    laps = setup.laps;
    if (textLaps) textLaps->text = "LAPS: 0 / " + std::to_string(laps);
    type = setup.type;
    startStep = time().fixedStepCount;
    // Sized before the listeners are added, because OnLap indexes it by car.
    finishedAt.assign(cars.size(), std::nullopt);
    for (size_t i = 0; i < cars.size(); ++i)
        car(i)->onLap.AddListener([this, i](const LapDone& lap) { OnLap(i, lap); });

    auto deactivateOpponents = [this] {
        for (size_t i = 0; i < kOpponents; ++i) cars[i]->SetActive(false);
    };
    // Runs after the general lap text is set, so a case can replace it. An unlisted type leaves
    // the cars where the scene put them.
    switch (type) {
        case RaceType::Race:
            for (size_t i = 0; i < cars.size(); ++i) PlaceOnSlot(*cars[i], *positionsTrack[i]);
            break;
        case RaceType::TimeTrial:
        case RaceType::TimeTrialMulti:
        case RaceType::Challenge:
            deactivateOpponents();
            if (textLaps) textLaps->text = "LAPS: 0 / -";
            break;
        case RaceType::Championship:
            Log::Write("Championship");
            StartPositionChampionship();
            if (textLaps) textLaps->text = "LAPS: 0 / 3";
            break;
        case RaceType::RaceMulti:
            deactivateOpponents();
            cars[kPlayerSlot]->SetActive(false);
            if (textLaps) textLaps->text = "LAPS: 0 / -";
            break;
        default:
            break;
    }
}

// The standings come with the player first, while the car list has the player last, so opponent i
// is entry i + 1 here. The order of the three calls matters: Burbuja sorts the entries that
// GridPosition then reads as slots.
void PositionsController::StartPositionChampionship() {
    pointsPlayer = setup.standings[0];
    pointsIA1 = setup.standings[1];
    pointsIA2 = setup.standings[2];
    pointsIA3 = setup.standings[3];
    pointsIA4 = setup.standings[4];
    // A livery list shorter than the field gives index 0 instead of reading past its end.
    auto material = [this](size_t k) { return k < carsIAMaterial.size() ? carsIAMaterial[k] : 0; };
    auto driver = [](size_t k) { return std::string(kChampionshipDrivers[k]); };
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

// Liveries follow the car's index, not its grid place, so sorting the grid does not change who
// wears what. An opponent without a body or a livery renderer is skipped.
void PositionsController::SkinsIA() {
    for (size_t k = 0; k < kOpponents && k < carsIARender.size() && k < carsIAMaterial.size(); ++k)
        if (carsIARender[k])
            if (auto* livery = carsIARender[k]->GetComponent<LiveryRenderer>()) livery->livery = carsIAMaterial[k];
}

// The order holds indices into the unsorted entries, so they are copied into a second list before
// the old one is replaced.
void PositionsController::Burbuja() {
    std::array<int, 5> points;
    for (size_t i = 0; i < 5; ++i) points[i] = carsChamp[i].points;
    std::vector<Cars> sorted;
    for (int i : ChampionshipGridOrder(points)) sorted.push_back(carsChamp[static_cast<size_t>(i)]);
    carsChamp = std::move(sorted);
}

// Entry 0 gets the front slot, so the championship leader starts first.
void PositionsController::GridPosition() {
    for (size_t i = 0; i < carsChamp.size(); ++i) PlaceOnSlot(*carsChamp[i].car, *positionsTrack[i]);
}

// Finish runs first: in the frame that makes the result, the live ranking is already skipped and
// cannot overwrite the final place and text.
void PositionsController::Update() {
    Finish();
    // Once the race is over the places are the result's.
    if (setup.ranked() && !result_) CalculatePositionPlayer();
}

// Stamps by physics step rather than by frame, so cars crossing in different steps before the next
// Update are still told apart. The lap must equal the distance, and a stamp once set is kept.
void PositionsController::OnLap(size_t i, const LapDone& lap) {
    // The cars are stopped once the race is over: a lap after it is not in the race.
    if (!llegada || lap.lap != laps || finishedAt[i]) return;
    finishedAt[i] = time().fixedStepCount;
}

void PositionsController::Finish() {
    // Other race types leave llegada true, so finished() stays false for them.
    if (!setup.ranked()) return;
    RaceCar* p = player();
    if (p->RaceProgress().laps != laps || !llegada) return;
    Log::Write("Llegada");
    llegada = false;
    p->enabled = false;
    if (auto* a = p->GetComponent<AudioSource>()) a->SetVolume(0);
    for (size_t i = 0; i < kOpponents; ++i) {
        RaceCar* o = opponent(i);
        o->enabled = false;
        if (auto* a = o->GetComponent<AudioSource>()) a->SetVolume(0);
    }
    // A distance of no laps is done without a crossing.
    if (!finishedAt[kPlayerSlot]) finishedAt[kPlayerSlot] = time().fixedStepCount;
    // Has to come before the coins and the text, which both read result_.
    CalculateFinishPosition();
    if (type == RaceType::Race) CalculateCoins();
    if (textPosition) textPosition->text = "Position: " + std::to_string(result_->player().place) + "/ 5";
}

std::vector<Progress> PositionsController::OpponentProgress() const {
    std::vector<Progress> out;
    for (size_t i = 0; i < kOpponents; ++i) out.push_back(opponent(i)->RaceProgress());
    return out;
}

// Tells the player's car alone; the opponents get their places when the result is made.
void PositionsController::CalculatePositionPlayer() {
    RaceCar* p = player();
    int position = LivePosition(p->RaceProgress(), OpponentProgress());
    p->SetRacePosition(position);
    if (textPosition) textPosition->text = "Position: " + std::to_string(position) + "/ 5";
}

// Every runner is built in car-list order, so an index from FinishingOrder is also the car's
// index. With the order 2, 4, 0, 1, 3, car 2 gets place 1 and the player, car 4, place 2.
void PositionsController::CalculateFinishPosition() {
    if (result_) return;
    std::vector<Runner> runners;
    for (size_t i = 0; i < cars.size(); ++i) runners.push_back({car(i)->RaceProgress(), finishedAt[i]});
    RaceResult r;
    const std::vector<size_t> order = FinishingOrder(runners);
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        const RaceCar* c = car(i);
        CarResult e;
        e.car = static_cast<int>(i);
        // The championship's names: the player first, then the opponents in car order.
        e.driver = std::string(kChampionshipDrivers[i == kPlayerSlot ? 0 : i + 1]);
        e.place = static_cast<int>(k) + 1;
        e.laps = runners[i].progress.laps;
        // The step of the crossing counts as driven, hence the + 1: start step 100 and finish step
        // 399 make 300 steps, or 6 s at 0.02 s a step. A car still racing keeps no time.
        if (finishedAt[i])
            e.raceTime = static_cast<float>(static_cast<double>(*finishedAt[i] + 1 - startStep) * time().fixedDeltaTime);
        e.bestLap = c->RaceBestLap();
        // The reward is only noted here; CalculateCoins pays it. Championship points go to every
        // car, since the opponents' totals are stored too.
        if (type == RaceType::Race && i == kPlayerSlot) e.coins = CoinsFor(e.place);
        if (type == RaceType::Championship) e.points = PointsFor(e.place);
        r.cars.push_back(std::move(e));
    }
    result_ = std::move(r);
    // The entries are in finishing order, so e.car leads back to the right car.
    for (const CarResult& e : result_->cars) car(static_cast<size_t>(e.car))->SetRacePosition(e.place);
    for (size_t i = 0; i < kOpponents; ++i)
        Log::Write("El auto IA: " + cars[i]->name + " finalizo en la posicion: " +
                   std::to_string(result_->of(static_cast<int>(i)).place));
    Log::Write("Mi posicion: " + std::to_string(result_->player().place));
}

void PositionsController::CalculatePositionChampion() {
    // Every press of "Next race" comes here, also while the next scene fails to load: the
    // round counts once.
    if (championScored) return;
    if (!result_) {
        Log::Write("Championship race not scored: it is not over");
        return;
    }
    // The totals below start from the points read at the scene's start, so a second run would
    // write the same sums, but the round number would go up again.
    championScored = true;
    auto& prefs = PlayerPrefs();
    // A player who began with 40 points and won is stored with 40 + 25 = 65.
    prefs.SetInt(prefkeys::kPointsDriver, pointsPlayer + result_->player().points);
    const int base[4] = {pointsIA1, pointsIA2, pointsIA3, pointsIA4};
    for (size_t i = 0; i < kOpponents; ++i)
        prefs.SetInt(prefkeys::PointsIAKey(static_cast<int>(i) + 1), base[i] + result_->of(static_cast<int>(i)).points);
    prefs.SetInt(prefkeys::kFecha, prefs.GetInt(prefkeys::kFecha) + 1);
    Log::Write("Puntos:");
    Log::Write("YO: " + std::to_string(pointsPlayer));
    for (size_t i = 0; i < kOpponents; ++i)
        Log::Write("IA" + std::to_string(i + 1) + ": " + std::to_string(base[i]));
}

void PositionsController::CalculateCoins() {
    if (!coinsBool || !result_) return;
    // Cleared before the reward is looked at, so a fourth place, which earns 0, also uses up the
    // one payment.
    coinsBool = false;
    if (const int reward = result_->player().coins; reward > 0) Wallet().Earn(reward);
}

}  // namespace torvex
