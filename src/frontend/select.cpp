#include "frontend/select.h"

#include "core/names.h"
#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/livery.h"
#include "standings/wallet.h"
#include "vehicles/livery_design.h"

namespace torvex {
namespace {

// Entry n-1 belongs to car n, so the rows must stay in car order. A new price also needs a tag in
// ControCar, which knows only 500, 750 and 1000.
constexpr std::array<int, Select::kCars> kPrices = {
    0,   500, 500, 750, 750, 750, 750, 1000, 1000, 1000, 1000, 0,       // 2018: cars 1..12
    500, 500, 500, 750, 750, 750, 750, 1000, 1000, 1000, 0,             // 2019: 13..23
    500, 500, 500, 750, 750, 750, 750, 1000, 1000, 1000,                // 2020: 24..33
    500, 500, 500, 750, 750, 750, 750, 1000, 1000, 1000,                // 2021: 34..43
    500, 500, 500, 750, 750, 750, 750, 1000, 1000, 1000,                // 2022: 44..53
};
constexpr int kAlwaysOwned[] = {1, 12, 23};
// First car of each season, for the season button.
constexpr int kSeasonStart[] = {1, 13, 24, 34, 44};

void Show(GameObject* g, bool shown) {
    if (g) g->SetActive(shown);
}

}  // namespace

const std::array<int, Select::kCars>& Select::CarPrices() { return kPrices; }

// Checks the range before indexing, so a number outside 1 to 53 simply counts as not owned.
bool Select::owned(int carNumber) const {
    return carNumber >= 1 && carNumber <= kCars && carBuy[static_cast<size_t>(carNumber - 1)] == 1;
}

void Select::Start() {
    TORVEX_ASSERT(car && coinsTxt && candado && buttonBuy && cartelBuy && baseCartelBuy && avisoBuy && gift && buttonYear,
                  "the garage has its car, balance, padlock, price tag, buy button, notice, gift and season button");
    auto& prefs = PlayerPrefs();
    for (GameObject* g : {avisoBuy, candado, buttonBuy, cartelBuy, baseCartelBuy}) g->SetActive(false);
    selectCar = 1;
    carBuy[0] = 1;
    if (prefs.HasKey(prefkeys::kOneYear2019)) gift->SetActive(false);
    selectCar = prefs.HasKey(prefkeys::kSkin) ? prefs.GetInt(prefkeys::kSkin) : 1;
    // Back from the coin screen: the car it was opened on, not the one raced last.
    if (prefs.HasKey(prefkeys::kGarageCar)) {
        selectCar = prefs.GetInt(prefkeys::kGarageCar);
        prefs.DeleteKey(prefkeys::kGarageCar);
    }
    // A stored number no car has (a damaged or hand-edited store) opens on car 1.
    if (selectCar < 1 || selectCar > kCars) {
        Log::Write("Garage: the stored car " + std::to_string(selectCar) + " does not exist; showing car 1");
        selectCar = 1;
    }
    SelectCar();
    for (int k = prefkeys::kCarBuyFirst; k <= prefkeys::kCarBuyLast; ++k) {
        const std::string key = prefkeys::CarBuyKey(k);
        carBuy[static_cast<size_t>(k)] = prefs.HasKey(key) ? prefs.GetInt(key) : 0;
    }
    for (int n : kAlwaysOwned) carBuy[static_cast<size_t>(n - 1)] = 1;
    ShowCoins();
    // Shown from the start, not first on browsing: a car not owned never opens unlocked.
    ControCar();
}

void Select::NextCar() {
    avisoBuy->SetActive(false);
    // May step to 54 for a moment; ControCar wraps it to 1, and so must run before SelectCar,
    // which ignores numbers out of range.
    ++selectCar;
    ControCar();
    SelectCar();
}

void Select::BackCar() {
    avisoBuy->SetActive(false);
    --selectCar;
    ControCar();
    SelectCar();
}

void Select::selectYearEvent() {
    Log::Write(std::to_string(selectYear));
    const int season = selectYear - 2018;  // 0..4
    // Moves to the first car of the following season: 2018 is season 0 and gives entry 1, car 13,
    // while 2022 is season 4 and gives entry 5 % 5 = 0, car 1.
    selectCar = kSeasonStart[(season + 1) % 5];
    ControCar();
    SelectCar();
}

void Select::checkYear() {
    selectYear = LiverySeason(selectCar);
    const Sprite* badge[] = {&year2018, &year2019, &year2020, &year2021, &year2022};
    // The guard keeps the badge index within 0 to 4; for another year the button keeps its
    // picture.
    if (selectYear >= 2018 && selectYear <= 2022) buttonYear->sprite = *badge[selectYear - 2018];
}

void Select::SelectCar() {
    checkYear();
    if (selectCar < 1 || selectCar > kCars) return;
    // Liveries count from 0 and cars from 1.
    if (auto* livery = car->GetComponent<LiveryRenderer>()) livery->livery = selectCar - 1;
}

void Select::ControCar() {
    // Browsing runs in a ring: 54 becomes 1, and 0 becomes 53. The price lookup below relies on
    // this range.
    if (selectCar > kCars) selectCar = 1;
    if (selectCar < 1) selectCar = kCars;
    const bool mine = owned(selectCar);
    for (GameObject* g : {candado, cartelBuy, baseCartelBuy, buttonBuy}) Show(g, !mine);
    if (!mine) {
        const int price = kPrices[static_cast<size_t>(selectCar - 1)];
        if (auto* tag = cartelBuy->GetComponent<Image>()) tag->sprite = price == 500 ? price500 : price == 750 ? price750 : price1000;
    }
    ShowCoins();
}

void Select::Buy() {
    if (owned(selectCar)) return;
    const int price = kPrices[static_cast<size_t>(selectCar - 1)];
    Wallet wallet;
    if (wallet.Balance() < price) return;
    carBuy[static_cast<size_t>(selectCar - 1)] = 1;
    // Stored at once, the car before the coins it cost: a purchase must outlive a quit before
    // the garage is left, and a quit between the two must not take the coins without the car.
    Save();
    wallet.Spend(price);
    avisoBuy->SetActive(false);
    ControCar();
}

void Select::Save() {
    auto& prefs = PlayerPrefs();
    for (int k = prefkeys::kCarBuyFirst; k <= prefkeys::kCarBuyLast; ++k)
        prefs.SetInt(prefkeys::CarBuyKey(k), carBuy[static_cast<size_t>(k)] == 1 ? 1 : 0);
}

void Select::Next() {
    Save();
    // A car not owned brings up the notice and stops here, so it is not stored as the player's
    // car.
    if (!owned(selectCar)) {
        avisoBuy->SetActive(true);
        return;
    }
    auto& prefs = PlayerPrefs();
    prefs.SetInt(prefkeys::kSkin, selectCar);
    const int type = prefs.GetInt(prefkeys::kTipoCarrera);
    Log::Write(std::to_string(type));
    // The challenge type skips the choice of circuit and goes straight to its online scene.
    if (type == RaceType::Challenge) {
        Show(loadingScreen, true);
        runtime().scenes().LoadScene(scene_names::kTestOnlineNode);
        return;
    }
    runtime().scenes().LoadScene(scene_names::kSelectCircuit);
}

void Select::Back() {
    Save();
    runtime().scenes().LoadScene(scene_names::kMenuRaces);
}

void Select::GetCoins() {
    Save();
    PlayerPrefs().SetInt(prefkeys::kGarageCar, selectCar);
    runtime().scenes().LoadScene(scene_names::kShop);
}

void Select::GetGift() {
    // The marker first: a quit between the two must not leave the gift to be claimed again.
    PlayerPrefs().SetString(prefkeys::kOneYear2019, prefkeys::kOneYear2019);
    Wallet().Earn(kGift);
    ShowCoins();
    gift->SetActive(false);
}

void Select::getFreeCoins() {
    // The balance on show waits for the next refresh.
    Wallet().Earn(kFreeCoins);
}

void Select::SetNewCoins(int number) {
    Wallet wallet;
    Log::Write(std::to_string(wallet.Balance()));
    wallet.Earn(number);
    ShowCoins();
}

int Select::balance() const { return Wallet().Balance(); }

void Select::ShowCoins() { coinsTxt->text = std::to_string(balance()); }

}  // namespace torvex
