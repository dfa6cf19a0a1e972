#pragma once
// A car's listing as it travels between players (JSON, members in this
// order), and the status record that opens or closes it. Both come from
// peers, so reading checks every value: a listing that could not have come
// from a real car (a negative price, a level above 5, a negative or
// non-finite odometer, an owner count that would overflow when the buyer is
// added) is refused whole, never clamped into something the seller did not
// offer.

#include "Customization/VEKO_CustomizationData.h"

#include "platform/data/JsonRecord.h"
#include "platform/math/Color.h"

#include <optional>
#include <string>

struct FullInfoSellCar {
    static constexpr int kMaxPrice = 100'000'000;     // coins
    static constexpr int kMaxLevel = 5;               // upgrade levels 0..5
    static constexpr int kMaxOwners = 1'000'000;      // so owners + 1 always fits
    static constexpr float kMaxKm = 10'000'000.0f;    // km
    static constexpr size_t kMaxTitleBytes = 64;

    int price = 0;                 // coins, 0 or more
    std::string title;
    float horsePower = 0;          // hp
    float odometer = 0;            // km
    float totalRolledBackKm = 0;   // km
    int totalOwners = 1;
    float topSpeed = 0;            // km/h
    int engine = 0;                // upgrade levels
    int transmission = 0;          // the loadout's speedLevel
    int brake = 0;
    platform::Color paint{1, 1, 1, 0};
    float metallic = 0, smoothness = 0;
    platform::Color rimPaint{1, 1, 1, 0};
    float rimMetallic = 0, rimSmoothness = 0;

    // Empty when the listing is one a real car could carry, else why not.
    std::string Problem() const;
    std::string ToJson() const;
    // None (logged) for text that is no listing or a listing that fails Problem().
    static std::optional<FullInfoSellCar> FromJson(const std::string& text);
};

struct CarSaleStatusUpdateDto {
    std::string jsonFullInfo; // the listing's JSON; empty when closing
    std::string reason;       // "sold", "cancelled" or empty
    std::string buyerName;
    int buyerId = 0;          // actor number when sold

    std::string ToJson() const;
    // None (logged) for text that is no status record, an unknown reason or a negative buyer.
    static std::optional<CarSaleStatusUpdateDto> FromJson(const std::string& text);
};

PLATFORM_JSON_RECORD(FullInfoSellCar, price, title, horsePower, odometer, totalRolledBackKm, totalOwners, topSpeed,
                     engine, transmission, brake, paint, metallic, smoothness, rimPaint, rimMetallic, rimSmoothness)
PLATFORM_JSON_RECORD(CarSaleStatusUpdateDto, jsonFullInfo, reason, buyerName, buyerId)
