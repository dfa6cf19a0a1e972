#pragma once
// A performance button of the in-game panel: shows the active player car's
// level of its class and raises it by one. Levels the garage sells (engine,
// top speed, brakes) cost what the garage charges, the next level times the
// car's coins per level, through the one wallet; handling is free.

#include "Base/VEKO_UIComponent.h"
#include "IButtonCallTarget.h"

#include "platform/base/Ref.h"

#include <string>
#include <vector>

namespace platform::ui {
class Text;
}

struct VEKO_UI_UpgradePrice {
    std::string car;     // clean name
    int perLevel = 0;    // coins per level
};

class VEKO_UI_Upgrade : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_Upgrade)
public:
    enum class UpgradeClass { Engine, Handling, Brake, Speed };
    static constexpr int kMaxLevel = 5;
    static constexpr int kFallbackPerLevel = 3000; // coins per level for a car without a price entry, as the garage

    int Level();
    // Coins for the next level of the active car; 0 when it is free.
    int NextPrice();
    void OnClick();
    bool CallBound(const std::string& call, int argument) override;

    UpgradeClass upgradeClass = UpgradeClass::Engine;
    platform::Ref<platform::ui::Text> levelText;
    std::vector<VEKO_UI_UpgradePrice> prices; // the garage's catalogue

protected:
    void onEnable() override;
    // The button is greyed out while a tap would do nothing: no car, the
    // last level reached, or a price the coins do not cover.
    void onFrame() override;

private:
    void ShowLevel();
};
