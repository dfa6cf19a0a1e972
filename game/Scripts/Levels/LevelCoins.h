#pragma once
// Level payments and the mission levels' star bonus. Payments go into the
// stored balance "AllCoins", saturating at the int range rather than
// wrapping, and are flushed at once.

class LevelCoins {
public:
    static constexpr const char* COINS_KEY = "AllCoins";
    static void Add(int amount);
    // A mission level's star bonus: 200, 100 or 0 coins for 3, 2 or 1 stars.
    static int StarBonus(int stars) { return stars >= 3 ? 200 : stars == 2 ? 100 : 0; }
};
