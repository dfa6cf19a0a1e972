/*
 * Converts car listings and sale status records to JSON and back, refusing records whose values
 * fall outside fixed limits. Reading has two stages: the JSON layer parses the text into a struct,
 * then the values are checked, and a failure at either stage gives the caller nullopt instead of a
 * partly corrected record. Writing runs no checks, so code that builds a listing calls Problem()
 * itself to learn whether a reader would accept it.
 */
#include "FullInfoSellCar.h"

#include "CarSale/CarSaleManager.h"

#include "platform/base/Log.h"
#include "platform/net/Protocol.h"

#include <cmath>

namespace {
// Both bounds are inclusive; NaN and the infinities fail whatever the bounds are.
bool InRange(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }
bool Unit(const platform::Color& c) {
    return InRange(c.r, 0, 1) && InRange(c.g, 0, 1) && InRange(c.b, 0, 1) && InRange(c.a, 0, 1);
}
} // namespace

// Checks run from top to bottom and the first failure is returned, so the text names one fault
// even when several fields are bad.
std::string FullInfoSellCar::Problem() const {
    if (price < 0 || price > kMaxPrice) return "price " + std::to_string(price) + " out of range";
    // An empty title is accepted; the text check applies only once there is something in it.
    if (!title.empty() && !platform::proto::validText(title, kMaxTitleBytes)) return "title is not printable text";
    for (int level : {engine, transmission, brake})
        if (level < 0 || level > kMaxLevel) return "upgrade level " + std::to_string(level) + " out of range";
    if (totalOwners < 0 || totalOwners > kMaxOwners) return "owner count " + std::to_string(totalOwners) + " out of range";
    if (!InRange(odometer, 0, kMaxKm) || !InRange(totalRolledBackKm, 0, kMaxKm)) return "odometer out of range";
    if (!InRange(horsePower, 0, 100000) || !InRange(topSpeed, 0, 10000)) return "power or top speed out of range";
    if (!Unit(paint) || !Unit(rimPaint)) return "paint colour out of range";
    for (float f : {metallic, smoothness, rimMetallic, rimSmoothness})
        if (!InRange(f, 0, 1)) return "paint finish out of range";
    return {};
}

std::string FullInfoSellCar::ToJson() const { return platform::json::toJson(*this); }

std::optional<FullInfoSellCar> FullInfoSellCar::FromJson(const std::string& text) {
    std::optional<FullInfoSellCar> listing = platform::json::fromJson<FullInfoSellCar>(text);
    if (!listing) return std::nullopt;
    if (std::string why = listing->Problem(); !why.empty()) {
        platform::Log::warning("FullInfoSellCar: listing refused: " + why);
        return std::nullopt;
    }
    return listing;
}

std::string CarSaleStatusUpdateDto::ToJson() const { return platform::json::toJson(*this); }

std::optional<CarSaleStatusUpdateDto> CarSaleStatusUpdateDto::FromJson(const std::string& text) {
    std::optional<CarSaleStatusUpdateDto> status = platform::json::fromJson<CarSaleStatusUpdateDto>(text);
    if (!status) return std::nullopt;
    // An empty reason passes; any other text must match one of the two constants exactly,
    // including case.
    if (!status->reason.empty() && status->reason != CarSaleManager::REASON_SOLD &&
        status->reason != CarSaleManager::REASON_CANCELLED) {
        // The reason is still arbitrary text from a peer here, so it goes through printable()
        // before it is logged.
        platform::Log::warning("CarSaleStatusUpdateDto: unknown reason '" + platform::proto::printable(status->reason) + "'");
        return std::nullopt;
    }
    if (status->buyerId < 0 || status->buyerId > platform::proto::kMaxActor) {
        platform::Log::warning("CarSaleStatusUpdateDto: buyer " + std::to_string(status->buyerId) + " out of range");
        return std::nullopt;
    }
    return status;
}
