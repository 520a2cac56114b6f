/*
 * Holds no balance of its own: each call reads the store and changes are written straight back, so
 * wallets over one store agree.
 */
#include "standings/wallet.h"

#include "core/prefs_keys.h"
#include "platform/engine/assert.h"
#include "platform/prefs/player_prefs.h"

namespace torvex {

Wallet::Wallet(PreferenceStore& store) : store_(&store) {}

Wallet::Wallet() : Wallet(PlayerPrefs()) {}

int Wallet::Balance() const { return store_->HasKey(prefkeys::kCoins) ? store_->GetInt(prefkeys::kCoins) : 0; }

void Wallet::Earn(int coins) { store_->SetInt(prefkeys::kCoins, Balance() + coins); }

bool Wallet::Spend(int coins) {
    TORVEX_ASSERT(coins >= 0, "a price is not negative");
    const int balance = Balance();
    // A price equal to the balance is paid and leaves 0.
    if (balance < coins) return false;
    store_->SetInt(prefkeys::kCoins, balance - coins);
    return true;
}

}  // namespace torvex
