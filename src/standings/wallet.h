#pragma once
// The player's coins: the one owner of the stored balance ("Coins"). Race rewards, the
// championship prize, purchases and the garage's gifts all go through it, and each change is
// stored at once.

namespace torvex {

class PreferenceStore;

class Wallet {
public:
    /// The wallet over `store`, the player's store unless told otherwise.
    explicit Wallet(PreferenceStore& store);
    Wallet();

    /// The balance; 0 when none is stored.
    int Balance() const;
    /// Adds `coins` to the balance.
    void Earn(int coins);
    /// Takes `coins` when the balance holds them; false, and nothing taken, when it does not.
    bool Spend(int coins);

private:
    PreferenceStore* store_;
};

}  // namespace torvex
