#pragma once
// The car market's rules as the room scene's sale panels use them: how the
// seller's inputs become a listing, how a listing reads on the board and the
// detail panel, and which cars may change hands. Only a car the player owns
// and paid for may be listed (a free car is re-owned at every start, and a
// car with no inventory entry was never bought), and a buyer who already
// owns the model is told so before paying.

#include "CarSale/FullInfoSellCar.h"
#include "Customization/CarDataShop.h"
#include "Customization/VEKO_CustomizationLoadout.h"

#include <string>
#include <vector>

class CarSaleManager {
public:
    static constexpr const char* REASON_SOLD = "sold";
    static constexpr const char* REASON_CANCELLED = "cancelled";
    static constexpr const char* kDefaultTitle = "Car for sale";

    enum class SaleCheck { Sellable, NoCar, NotOwned, Free, Restricted };
    enum class BuyCheck { CanBuy, NoListing, OwnCar, AlreadyOwned, NotEnoughCoins };

    // An object's name with every "(Clone)" removed.
    static std::string NormalizeName(const std::string& name);

    // Seller's inputs: an integer above 0, else 0; an empty title is "Car for sale".
    static int ParsePrice(const std::string& text);
    static std::string ListingTitle(const std::string& text);

    // Board and detail-panel labels.
    static std::string PriceLabel(int price);           // "0" for 0 or less
    static std::string WholeLabel(float value);          // "F0"
    static std::string OdometerLabel(float km);          // "0000.0"
    static std::string RolledBackLabel(float km);        // "0.0"
    static int OwnersShown(int totalOwners);             // max(1, n)
    static int OwnersAfterSale(int totalOwners);         // n + 1, never past the listing's limit + 1

    // The seller's listing from its inputs and, when the car has one, its
    // loadout and engine (torque N·m, limiter rpm, top speed km/h).
    static FullInfoSellCar MakeListing(const std::string& titleInput, const std::string& priceInput,
                                       const VEKO_CustomizationLoadout* loadout, float maxTorqueNm, float maxEngineRpm,
                                       float maxSpeedKmh);
    // What the buyer's loadout for the bought car takes from the listing;
    // every other field keeps its stored value.
    static void ApplyPurchase(const FullInfoSellCar& listing, VEKO_CustomizationLoadout& loadout);

    // May the car of this (clean) name be listed from this inventory and catalogue?
    static SaleCheck CanBeSold(const std::string& carName, const std::vector<CarDataEssential>& inventory,
                               const std::vector<CarDataShop>& catalogue,
                               const std::vector<std::string>& restrictedCarNames);
    // May this buyer pay for the listing (before any coin moves)?
    static BuyCheck CanBuy(const std::string& carName, const FullInfoSellCar* listing, bool ownCar, int coins,
                           const std::vector<CarDataEssential>& inventory);
};
