/*
 * Reads the stored balance, adds to it and writes it back.
 */
#include "LevelCoins.h"

#include "platform/store/KeyValueStore.h"

#include <algorithm>
#include <cstdint>
#include <limits>

void LevelCoins::Add(int amount) {
    platform::KeyValueStore& store = platform::KeyValueStore::current();
    // Summed in 64 bits: 2147483647 + 100 would overflow an int before the clamp.
    const int64_t sum = static_cast<int64_t>(store.getInt(COINS_KEY, 0)) + amount;
    const int64_t clamped = std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    store.setInt(COINS_KEY, static_cast<int>(clamped));
    store.flush();
}
