#include "CarSaleManager.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string CarSaleManager::NormalizeName(const std::string& name) {
    static const std::string kClone = "(Clone)";
    std::string out = name;
    for (size_t at = out.find(kClone); at != std::string::npos; at = out.find(kClone)) out.erase(at, kClone.size());
    return out;
}

int CarSaleManager::ParsePrice(const std::string& text) {
    // Whole text an integer (surrounding spaces allowed), within int, above 0.
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE) return 0;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return 0;
    if (v <= 0 || v > FullInfoSellCar::kMaxPrice) return 0;
    return static_cast<int>(v);
}

std::string CarSaleManager::ListingTitle(const std::string& text) { return text.empty() ? kDefaultTitle : text; }

std::string CarSaleManager::PriceLabel(int price) { return price <= 0 ? "0" : std::to_string(price); }

std::string CarSaleManager::WholeLabel(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::isfinite(value) ? value : 0.0f);
    return buffer;
}

std::string CarSaleManager::OdometerLabel(float km) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%06.1f", std::isfinite(km) ? km : 0.0f);
    return buffer;
}

std::string CarSaleManager::RolledBackLabel(float km) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", std::isfinite(km) ? km : 0.0f);
    return buffer;
}

int CarSaleManager::OwnersShown(int totalOwners) { return std::max(1, totalOwners); }

int CarSaleManager::OwnersAfterSale(int totalOwners) {
    return std::clamp(totalOwners, 0, FullInfoSellCar::kMaxOwners) + 1;
}

FullInfoSellCar CarSaleManager::MakeListing(const std::string& titleInput, const std::string& priceInput,
                                            const VEKO_CustomizationLoadout* loadout, float maxTorqueNm,
                                            float maxEngineRpm, float maxSpeedKmh) {
    FullInfoSellCar listing;
    listing.totalOwners = 1;
    listing.title = ListingTitle(titleInput);
    listing.price = ParsePrice(priceInput);
    if (!loadout) return listing;
    listing.horsePower = maxTorqueNm * 0.8f * maxEngineRpm / 7127.0f;
    listing.odometer = loadout->odometer;
    listing.totalRolledBackKm = loadout->totalRolledBackKm;
    listing.totalOwners = loadout->totalOwners;
    listing.topSpeed = maxSpeedKmh;
    listing.engine = loadout->engineLevel;
    listing.transmission = loadout->speedLevel;
    listing.brake = loadout->brakeLevel;
    listing.paint = loadout->paint;
    listing.metallic = loadout->metallic;
    listing.smoothness = loadout->smoothness;
    listing.rimPaint = loadout->rimPaint;
    listing.rimMetallic = loadout->rimMetallic;
    listing.rimSmoothness = loadout->rimSmoothness;
    return listing;
}

void CarSaleManager::ApplyPurchase(const FullInfoSellCar& listing, VEKO_CustomizationLoadout& loadout) {
    loadout.engineLevel = listing.engine;
    loadout.brakeLevel = listing.brake;
    loadout.speedLevel = listing.transmission;
    loadout.odometer = listing.odometer;
    loadout.totalRolledBackKm = listing.totalRolledBackKm;
    loadout.totalOwners = OwnersAfterSale(listing.totalOwners);
    loadout.paint = listing.paint;
    loadout.metallic = listing.metallic;
    loadout.smoothness = listing.smoothness;
    loadout.rimPaint = listing.rimPaint;
    loadout.rimMetallic = listing.rimMetallic;
    loadout.rimSmoothness = listing.rimSmoothness;
}

CarSaleManager::SaleCheck CarSaleManager::CanBeSold(const std::string& carName,
                                                    const std::vector<CarDataEssential>& inventory,
                                                    const std::vector<CarDataShop>& catalogue,
                                                    const std::vector<std::string>& restrictedCarNames) {
    const std::string name = NormalizeName(carName);
    if (name.empty()) return SaleCheck::NoCar;
    for (const std::string& restricted : restrictedCarNames)
        if (NormalizeName(restricted) == name) return SaleCheck::Restricted;
    const auto entry = std::find_if(inventory.begin(), inventory.end(),
                                    [&](const CarDataEssential& e) { return NormalizeName(e.name) == name; });
    if (entry == inventory.end() || !entry->isPurchased) return SaleCheck::NotOwned;
    const auto shop = std::find_if(catalogue.begin(), catalogue.end(),
                                   [&](const CarDataShop& e) { return NormalizeName(e.name) == name; });
    if (shop == catalogue.end() || shop->price <= 0) return SaleCheck::Free;
    return SaleCheck::Sellable;
}

CarSaleManager::BuyCheck CarSaleManager::CanBuy(const std::string& carName, const FullInfoSellCar* listing,
                                                bool ownCar, int coins,
                                                const std::vector<CarDataEssential>& inventory) {
    if (!listing) return BuyCheck::NoListing;
    if (ownCar) return BuyCheck::OwnCar;
    const std::string name = NormalizeName(carName);
    for (const CarDataEssential& e : inventory)
        if (NormalizeName(e.name) == name && e.isPurchased) return BuyCheck::AlreadyOwned;
    if (coins < listing->price) return BuyCheck::NotEnoughCoins;
    return BuyCheck::CanBuy;
}
