#pragma once
// This player's halves of the refereed car sales, applied to its own store
// exactly once. A half is written together with its record ("CarSaleTrade."
// and the trade number) in one flush, so after a crash the store holds
// either the whole half and its record or neither, and the half the server
// sends again at the next connection is applied or only confirmed.
//
// The buyer's half takes the price off "AllCoins" (through the Wallet),
// marks the car owned in "AllCarsData" (adding its entry when the inventory
// has none, so a paid car is never lost) and writes the loadout the listing
// describes under the car's name. It is refused, before anything moves,
// when the listing is unreadable or not at the price, the buyer already
// owns the model, or the coins do not cover the price. The seller's half
// adds the price to "AllCoins" and marks the car not owned.

#include "CarSale/FullInfoSellCar.h"

#include <cstdint>
#include <string>

namespace platform {
class MarketClient;
namespace proto {
struct MarketHalf;
}
} // namespace platform

class CarSaleLedger {
public:
    static constexpr const char* kIdentityKey = "CarSaleIdentity";
    static constexpr const char* kInventoryKey = "AllCarsData";

    enum class Outcome {
        Applied,        // written and flushed: confirm it
        AlreadyApplied, // written before (a crash came before the confirmation): confirm it
        Refused,        // nothing written: abort it (buyer)
        NotSaved,       // the store could not flush: neither confirm nor abort, it comes again
    };

    // The player's market identity, made and flushed once.
    static std::string Identity();

    // trade: the server's number; listingJson: what the buyer's loadout takes.
    static Outcome ApplyBuyerHalf(uint64_t trade, const std::string& car, int price, const std::string& listingJson,
                                  std::string* why = nullptr);
    static Outcome ApplySellerHalf(uint64_t trade, const std::string& car, int price);

    // Applies a half the server sent and answers it: confirmed once written
    // (or written before), aborted when the buyer's half is refused.
    static Outcome Settle(platform::MarketClient& market, const platform::proto::MarketHalf& half);

    static bool Applied(uint64_t trade);
    static bool Owns(const std::string& car);

private:
    static std::string RecordKey(uint64_t trade);
    // Sets the car's entry in the stored inventory (adding one when missing); unflushed.
    static void SetOwned(const std::string& car, bool owned);
};
