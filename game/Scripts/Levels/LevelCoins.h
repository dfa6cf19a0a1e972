#pragma once
// Level payments into the stored balance "AllCoins": added saturating at the
// int range rather than wrapping, and flushed at once.

class LevelCoins {
public:
    static constexpr const char* COINS_KEY = "AllCoins";
    static void Add(int amount);
};
