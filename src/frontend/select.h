#pragma once
// The garage: one car on show at a time in one of the 53 liveries (each livery is a car,
// numbered 1..53 in five seasons), bought with the coin balance, and the one the player goes
// on with. Every change of the balance or of what is owned is stored at once.

#include <array>

#include "platform/engine/component.h"
#include "platform/ui/widgets.h"

namespace torvex {

class Text;

class Select : public Component {
public:
    static constexpr int kCars = 53;
    static constexpr int kGift = 1000;       ///< coins of the one-time gift
    static constexpr int kFreeCoins = 1000;  ///< coins of the free-coins button
    /// (coins) car n at entry n-1; cars 1, 12 and 23 cost nothing and are always owned.
    static const std::array<int, kCars>& CarPrices();

    // Editor values.
    GameObject* car = nullptr;            ///< the car on show; its LiveryRenderer takes the livery
    Text* coinsTxt = nullptr;
    GameObject* candado = nullptr;        ///< padlock over a car not owned
    GameObject* buttonBuy = nullptr;
    GameObject* cartelBuy = nullptr;      ///< price tag; its Image shows the price
    GameObject* baseCartelBuy = nullptr;
    Sprite price500, price750, price1000;
    GameObject* avisoBuy = nullptr;       ///< "buy it first", when going on with a car not owned
    GameObject* gift = nullptr;
    Button* buttonYear = nullptr;         ///< shows the season on show
    Sprite year2018, year2019, year2020, year2021, year2022;
    GameObject* loadingScreen = nullptr;  ///< may be unset: shown while an online scene loads

    void Start() override;

    // Buttons.
    void NextCar();
    void BackCar();
    void selectYearEvent();
    void Buy();
    void Next();
    void Back();
    void GetCoins();
    void GetGift();
    void getFreeCoins();
    void SetNewCoins(int number);

    int shownCar() const { return selectCar; }
    /// The coins the wallet holds.
    int balance() const;
    bool owned(int carNumber) const;

private:
    void SelectCar();   ///< shows the car and its season
    void checkYear();
    void ControCar();   ///< the lock and price display, and the balance
    void Save();
    void ShowCoins();

    int selectCar = 1;
    int selectYear = 2019;
    std::array<int, kCars> carBuy{};
};

}  // namespace torvex
