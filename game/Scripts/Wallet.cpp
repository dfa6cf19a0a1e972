/*
 * Keeps the coin balance as one integer in the key-value store, read anew rather than cached. A
 * change checks the new balance, runs the caller's callback, then sets the balance and flushes.
 */
#include "Wallet.h"

#include "platform/base/Log.h"
#include "platform/store/KeyValueStore.h"

#include <climits>

int Wallet::Balance() { return platform::KeyValueStore::current().getInt(COINS_KEY, 0); }

bool Wallet::CanAfford(int price) { return price > 0 && Balance() >= price; }

bool Wallet::Spend(int price, const std::function<bool()>& grant) {
    if (price <= 0) {
        platform::Log::error("Wallet: a price of " + std::to_string(price) + " coins is not a price; nothing is bought");
        return false;
    }
    const int coins = Balance();
    if (coins < price) return false;
    // coins was read before grant runs, so grant must not change the balance itself: the write
    // below would overwrite it.
    if (grant && !grant()) return false;
    platform::KeyValueStore& store = platform::KeyValueStore::current();
    store.setInt(COINS_KEY, coins - price);
    store.flush();
    return true;
}

bool Wallet::Transfer(int delta, const std::function<bool()>& write) {
    // Summed in 64 bits because int could overflow: 2147483647 plus 1 gives 2147483648 here, which
    // the range check refuses.
    const long long after = static_cast<long long>(Balance()) + delta;
    if (after < 0 || after > INT_MAX) {
        platform::Log::error("Wallet: a change of " + std::to_string(delta) + " coins would leave " +
                             std::to_string(after) + "; nothing changes");
        return false;
    }
    if (write && !write()) return false;
    platform::KeyValueStore& store = platform::KeyValueStore::current();
    store.setInt(COINS_KEY, static_cast<int>(after));
    return store.flush();
}
