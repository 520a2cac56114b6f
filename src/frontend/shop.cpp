/*
 * Start shows the wallet's balance once and hides the notice; the five pack handlers all lead to
 * NothingSold, which shows a text and leaves the wallet alone.
 */
#include "frontend/shop.h"

#include "core/names.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/ui/widgets.h"
#include "standings/wallet.h"

namespace torvex {

void Shop::Start() {
    TORVEX_ASSERT(textCoins, "the shop shows the balance");
    const int coins = Wallet().Balance();
    Log::Write(std::to_string(coins));
    textCoins->text = std::to_string(coins);
    if (notice) notice->gameObject().SetActive(false);
}

void Shop::Back() { runtime().scenes().LoadScene(scene_names::kSelectCar); }

// Without a notice a press does nothing. Once shown, the notice stays up, as only Start hides it.
void Shop::NothingSold() {
    if (!notice) return;
    notice->text = kNothingSold;
    notice->gameObject().SetActive(true);
}

void Shop::Coin100() { NothingSold(); }
void Shop::Coin500() { NothingSold(); }
void Shop::Coin1000() { NothingSold(); }
void Shop::Coin2500() { NothingSold(); }
void Shop::Coin5000() { NothingSold(); }

}  // namespace torvex
