#pragma once
// The one way the garage spends coins. A spend reads "AllCoins", refuses a
// price of 0 or less and a balance below the price, and otherwise writes the
// item (grant) and the new balance into the store and flushes both in one
// transaction: a crash leaves either both or neither.

#include <functional>

class Wallet {
public:
    static constexpr const char* COINS_KEY = "AllCoins";

    static int Balance();
    // True when price is a valid price (> 0) the balance covers.
    static bool CanAfford(int price);
    // grant writes the bought item into the store (unflushed) and returns
    // false when it could not; then nothing is charged and nothing flushed.
    // True once paid and flushed.
    static bool Spend(int price, const std::function<bool()>& grant);
    // Adds delta (negative: takes it) together with what write puts in the
    // store, in one flush. False, with nothing flushed, when the balance would
    // fall below 0 or past the largest balance, or write fails; false too when
    // the flush fails (the changes stay pending for the next flush).
    static bool Transfer(int delta, const std::function<bool()>& write);
};
