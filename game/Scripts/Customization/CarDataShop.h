#pragma once
// The owned-car inventory ("AllCarsData": {"inventory": [{"name",
// "isPurchased"}, ...]} in catalogue order) and the garage's catalogue
// entries, which add what the scene authors and never store.

#include "platform/data/JsonRecord.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

#include <optional>
#include <string>
#include <vector>

struct CarDataEssential {
    std::string name; // the car's clean name: template name and loadout key
    bool isPurchased = false;
};

struct CarDataShop : CarDataEssential {
    platform::Texture2D* imageCar = nullptr;     // picture of the list button
    int price = 0;                               // coins; 0 or less: a free car
    platform::Material* paintMaterial = nullptr; // the car's body material
    int baseUpgradePrice = 0;                    // coins per upgrade level
};

struct CarDataShopWrapper {
    std::vector<CarDataEssential> inventory;

    std::string ToJson() const;
    // None for a text that is no inventory record.
    static std::optional<CarDataShopWrapper> FromJson(const std::string& text);
};

PLATFORM_JSON_RECORD(CarDataEssential, name, isPurchased)
PLATFORM_JSON_RECORD(CarDataShopWrapper, inventory)
