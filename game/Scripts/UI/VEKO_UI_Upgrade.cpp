/*
 * Sells upgrade levels of one class for the active vehicle. OnClick raises the level through the
 * upgrade manager and saves the customizer, going through the wallet when the next level has a
 * price. onFrame repeats the same conditions to enable or disable the button, so the two must stay
 * in step.
 */
#include "UI/VEKO_UI_Upgrade.h"

#include "UI/VEKO_UI_Customizer.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_UpgradeManager.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Wallet.h"

#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace {
VEKO_VehicleUpgrade_UpgradeManager* Levels(VEKO_UIComponent& from) {
    return dynamic_cast<VEKO_VehicleUpgrade_UpgradeManager*>(
        VEKO_UI_Customizer::ActiveManager(from, VEKO_UpgradeComponent::Slot::Upgrade));
}
} // namespace

// Gives 0 also when there is no manager, so callers that must tell this from a real level 0 check
// Levels first.
int VEKO_UI_Upgrade::Level() {
    VEKO_VehicleUpgrade_UpgradeManager* m = Levels(*this);
    if (!m) return 0;
    switch (upgradeClass) {
    case UpgradeClass::Engine: return m->EngineLevel();
    case UpgradeClass::Handling: return m->HandlingLevel();
    case UpgradeClass::Brake: return m->BrakeLevel();
    case UpgradeClass::Speed: return m->SpeedLevel();
    }
    return 0;
}

int VEKO_UI_Upgrade::NextPrice() {
    // A price of 0 sends OnClick down the branch that skips the wallet.
    if (upgradeClass == UpgradeClass::Handling) return 0;
    VEKO_Customizer* customizer = VEKO_UI_Customizer::ActiveCustomizer(*this);
    if (!customizer) return 0;
    // Used when no entry names the customizer's save file; if several do, the last one wins.
    int perLevel = kFallbackPerLevel;
    for (const VEKO_UI_UpgradePrice& p : prices)
        if (p.car == customizer->saveFileName) perLevel = p.perLevel;
    // The price grows with the level: at level 2 with 500 per level, the next one costs 3 * 500 =
    // 1500.
    return (Level() + 1) * perLevel;
}

void VEKO_UI_Upgrade::OnClick() {
    VEKO_VehicleUpgrade_UpgradeManager* m = Levels(*this);
    VEKO_Customizer* customizer = VEKO_UI_Customizer::ActiveCustomizer(*this);
    if (!m || !customizer || Level() >= kMaxLevel) return;
    // Shared by the paid and the free branch. It captures locals by reference, so it may run only
    // while OnClick is still executing.
    auto raise = [&] {
        switch (upgradeClass) {
        case UpgradeClass::Engine: m->UpgradeEngine(); break;
        case UpgradeClass::Handling: m->UpgradeHandling(); break;
        case UpgradeClass::Brake: m->UpgradeBrake(); break;
        case UpgradeClass::Speed: m->UpgradeSpeed(); break;
        }
        customizer->Save();
        return true;
    };
    const int price = NextPrice();
    if (price > 0) {
        Wallet::Spend(price, raise);
    } else {
        raise();
        // This branch never reaches the wallet, so it flushes the saved level itself.
        platform::KeyValueStore::current().flush();
    }
    // Reads the level back from the manager, so the text shows the level actually held, whether or
    // not it was raised.
    ShowLevel();
}

void VEKO_UI_Upgrade::ShowLevel() {
    if (platform::ui::Text* t = levelText.get()) t->text = std::to_string(Level());
}

void VEKO_UI_Upgrade::onEnable() { ShowLevel(); }

// Evaluated every frame because the balance, the level and the active vehicle can change without a
// click here.
void VEKO_UI_Upgrade::onFrame() {
    auto* button = getComponent<platform::ui::Button>();
    if (!button) return;
    bool usable = Levels(*this) && VEKO_UI_Customizer::ActiveCustomizer(*this) && Level() < kMaxLevel;
    if (usable) {
        const int price = NextPrice();
        // The wallet is asked only when there is a price, matching the branch in OnClick.
        usable = price <= 0 || Wallet::CanAfford(price);
    }
    button->setInteractable(usable);
}

bool VEKO_UI_Upgrade::CallBound(const std::string& call, int /*argument*/) {
    if (call != "OnClick") return false;
    OnClick();
    return true;
}

PLATFORM_REGISTER_STRUCT(VEKO_UI_UpgradePrice) {
    t.field("car", &VEKO_UI_UpgradePrice::car);
    t.field("perLevel", &VEKO_UI_UpgradePrice::perLevel);
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_Upgrade, VEKO_UIComponent) {
    t.field("upgradeClass", &VEKO_UI_Upgrade::upgradeClass);
    t.field("levelText", &VEKO_UI_Upgrade::levelText);
    t.field("prices", &VEKO_UI_Upgrade::prices);
}

PLATFORM_REGISTER_ENUM(VEKO_UI_Upgrade::UpgradeClass, "Engine", "Handling", "Brake", "Speed");
