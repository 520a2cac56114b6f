#pragma once
// The coin screen of the garage: the balance and five coin packs. The game sells nothing: a
// pack's button says so on screen, and races and championships are where coins come from.

#include "platform/engine/component.h"

namespace torvex {

class Text;

class Shop : public Component {
public:
    Text* textCoins = nullptr;
    Text* notice = nullptr;  ///< where a coin pack says that nothing is sold; may be unset

    void Start() override;

    void Back();
    void Coin100();
    void Coin500();
    void Coin1000();
    void Coin2500();
    void Coin5000();

    static constexpr const char* kNothingSold = "No coins are sold in Torvex: win races and championships to earn them.";

private:
    void NothingSold();
};

}  // namespace torvex
