/*
 * Runs one wallet through refusals, earnings and a full spend, reading the backing in-memory store
 * directly to confirm that each change lands there.
 */
#include <gtest/gtest.h>

#include "core/prefs_keys.h"
#include "platform/prefs/preference_store.h"
#include "standings/wallet.h"

namespace torvex {
namespace {

TEST(Wallet, EarnsAndSpendsOnTheStoredBalanceAtOnce) {
    PreferenceStore store = PreferenceStore::InMemory();
    Wallet wallet(store);
    EXPECT_EQ(wallet.Balance(), 0) << "nothing stored is nothing to spend";
    EXPECT_FALSE(wallet.Spend(500));
    EXPECT_FALSE(store.HasKey(prefkeys::kCoins)) << "a purchase refused stores nothing";
    wallet.Earn(100);
    wallet.Earn(1000);
    EXPECT_EQ(store.GetInt(prefkeys::kCoins), 1100);
    // One coin more than the balance is refused and must leave all 1100 for the exact spend that
    // follows.
    EXPECT_FALSE(wallet.Spend(1101));
    EXPECT_TRUE(wallet.Spend(1100));
    EXPECT_EQ(store.GetInt(prefkeys::kCoins), 0);
    store.SetInt(prefkeys::kCoins, 40);  // another wallet over the same store sees the same coins
    EXPECT_EQ(Wallet(store).Balance(), 40);
}

}  // namespace
}  // namespace torvex
