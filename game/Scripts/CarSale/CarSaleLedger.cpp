/*
 * Applies one side of a car trade to the key-value store and reports an outcome that Settle turns
 * into a reply to the market. Each half first looks for the trade's record, then changes coins,
 * ownership and record inside a single Wallet transfer, so a repeated half cannot pay twice. The
 * buyer's half also validates the listing and rewrites the car's loadout. Car names are normalised
 * before they are compared or used as keys.
 */
#include "CarSaleLedger.h"

#include "CarSale/CarSaleManager.h"
#include "Customization/CarDataShop.h"
#include "Customization/VEKO_CustomizationLoadout.h"
#include "Wallet.h"

#include "platform/base/Log.h"
#include "platform/net/MarketClient.h"
#include "platform/net/MarketMessages.h"
#include "platform/store/KeyValueStore.h"

#include <cinttypes>
#include <climits>
#include <cstdio>

namespace {
platform::KeyValueStore& store() { return platform::KeyValueStore::current(); }

// Missing or unreadable text gives an empty inventory, so callers need no failure path.
CarDataShopWrapper storedInventory() {
    const std::string text = store().getString(CarSaleLedger::kInventoryKey);
    if (text.empty()) return {};
    if (auto inventory = CarDataShopWrapper::FromJson(text)) return *inventory;
    return {};
}
} // namespace

std::string CarSaleLedger::Identity() {
    std::string token = store().getString(kIdentityKey);
    if (platform::proto::validMarketToken(token)) return token;
    token = platform::MarketClient::newToken();
    store().setString(kIdentityKey, token);
    // Flushed before it is returned, so the market does not learn a token that a crash could lose.
    store().flush();
    return token;
}

std::string CarSaleLedger::RecordKey(uint64_t trade) {
    char buffer[48];
    // Sixteen padded hex digits give each trade number its own key of fixed length: trade 255 ends
    // in 00000000000000ff. Changing this format would hide existing records and let old trades
    // apply again.
    std::snprintf(buffer, sizeof buffer, "CarSaleTrade.%016" PRIx64, trade);
    return buffer;
}

bool CarSaleLedger::Applied(uint64_t trade) { return store().getInt(RecordKey(trade), 0) != 0; }

bool CarSaleLedger::Owns(const std::string& car) {
    const std::string name = CarSaleManager::NormalizeName(car);
    for (const CarDataEssential& e : storedInventory().inventory)
        if (CarSaleManager::NormalizeName(e.name) == name && e.isPurchased) return true;
    return false;
}

void CarSaleLedger::SetOwned(const std::string& car, bool owned) {
    const std::string name = CarSaleManager::NormalizeName(car);
    CarDataShopWrapper inventory = storedInventory();
    bool found = false;
    for (CarDataEssential& e : inventory.inventory)
        if (!found && CarSaleManager::NormalizeName(e.name) == name) {
            e.isPurchased = owned;
            found = true;
        }
    // A car with no entry gets one under its normalised name, even when it is being marked as not
    // owned.
    if (!found) inventory.inventory.push_back(CarDataEssential{name, owned});
    store().setString(kInventoryKey, inventory.ToJson());
}

CarSaleLedger::Outcome CarSaleLedger::ApplyBuyerHalf(uint64_t trade, const std::string& car, int price,
                                                     const std::string& listingJson, std::string* why) {
    // Logs the reason, hands it to the caller if why was given, and yields Refused. It is used
    // only before the transfer, while nothing has been written.
    auto refuse = [&](const std::string& reason) {
        platform::Log::warning("CarSale: the buy of " + car + " is undone: " + reason);
        if (why) *why = reason;
        return Outcome::Refused;
    };
    // The record may be set but not yet on disk, so it is flushed before the trade can be reported
    // as applied.
    if (Applied(trade)) return store().flush() ? Outcome::AlreadyApplied : Outcome::NotSaved;
    const std::optional<FullInfoSellCar> listing = FullInfoSellCar::FromJson(listingJson);
    if (!listing) return refuse("the listing is unreadable");
    // A negative price would turn the charge below into a credit.
    if (listing->price != price || price < 0) return refuse("the listing is not at the price paid");
    if (Owns(car)) return refuse("the car is already owned");
    if (Wallet::Balance() < price) return refuse("not enough coins");
    const std::string key = CarSaleManager::NormalizeName(car);
    const bool paid = Wallet::Transfer(-price, [&] {
        VEKO_CustomizationLoadout loadout;
        // The purchase is laid over the stored loadout, or over a default one when none can be
        // read.
        if (auto stored = VEKO_CustomizationLoadout::FromJson(store().getString(key))) loadout = *stored;
        CarSaleManager::ApplyPurchase(*listing, loadout);
        store().setString(key, loadout.ToJson());
        SetOwned(car, true);
        // The record belongs inside the transfer with the other writes; set separately, a crash
        // between them could repeat or lose the half.
        store().setInt(RecordKey(trade), 1);
        return true;
    });
    return paid ? Outcome::Applied : Outcome::NotSaved;
}

CarSaleLedger::Outcome CarSaleLedger::ApplySellerHalf(uint64_t trade, const std::string& car, int price) {
    if (Applied(trade)) return store().flush() ? Outcome::AlreadyApplied : Outcome::NotSaved;
    // The seller's side has no refusal: the price is credited without checking the inventory for
    // the car.
    const bool paid = Wallet::Transfer(price, [&] {
        SetOwned(car, false);
        store().setInt(RecordKey(trade), 1);
        return true;
    });
    return paid ? Outcome::Applied : Outcome::NotSaved;
}

CarSaleLedger::Outcome CarSaleLedger::Settle(platform::MarketClient& market, const platform::proto::MarketHalf& half) {
    const Outcome outcome = half.buyer ? ApplyBuyerHalf(half.trade, half.car, half.price, half.listing)
                                       : ApplySellerHalf(half.trade, half.car, half.price);
    // NotSaved sends no answer, which leaves the trade open for the server to send again.
    if (outcome == Outcome::Applied || outcome == Outcome::AlreadyApplied) market.confirm(half.trade);
    else if (outcome == Outcome::Refused) market.abort(half.trade);
    return outcome;
}
