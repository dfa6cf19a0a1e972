/*
 * Converts the owned-car inventory to and from JSON and registers the catalogue entry's fields
 * with the type registry.
 */
#include "Customization/CarDataShop.h"

#include "platform/core/TypeRegistry.h"

std::string CarDataShopWrapper::ToJson() const { return platform::json::toJson(*this); }

std::optional<CarDataShopWrapper> CarDataShopWrapper::FromJson(const std::string& text) {
    return platform::json::fromJson<CarDataShopWrapper>(text);
}

PLATFORM_REGISTER_STRUCT(CarDataShop) {
    // The member is inherited, so its plain address has type std::string CarDataEssential::*; the
    // cast makes it a CarDataShop member pointer like those below.
    t.field("name", static_cast<std::string CarDataShop::*>(&CarDataShop::name));
    t.field("isPurchased", static_cast<bool CarDataShop::*>(&CarDataShop::isPurchased));
    t.field("imageCar", &CarDataShop::imageCar);
    t.field("price", &CarDataShop::price);
    t.field("paintMaterial", &CarDataShop::paintMaterial);
    t.field("baseUpgradePrice", &CarDataShop::baseUpgradePrice);
}
