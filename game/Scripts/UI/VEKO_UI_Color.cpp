/*
 * Turns a tap on a colour swatch into a paid repaint. CallBound leads to OnClick, which sets
 * selectedColor, and ApplyColor then finds the active car's paint manager and pays through
 * Wallet::Spend. Separately, onFrame enables the button when the colour is already worn or the
 * price is covered. The car is looked up again on each call, so a car change needs no handling
 * here.
 */
#include "UI/VEKO_UI_Color.h"

#include "UI/VEKO_UI_Customizer.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_PaintManager.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Wallet.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"

#include <cstdio>

using platform::Color;

namespace {
std::string Describe(const Color& c) {
    char text[96];
    // Components within 0..1 give 32 characters, as in "RGBA(1.000, 0.500, 0.000, 1.000)";
    // snprintf cuts longer text at the buffer's end.
    std::snprintf(text, sizeof text, "RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    return text;
}
} // namespace

Color VEKO_UI_Color::ColorOf(PickedColor picked) {
    switch (picked) {
    case PickedColor::Orange: return Color(1, 0.5f, 0, 1); // red plus half of green; the alphas' sum capped at 1
    case PickedColor::Red: return Color(1, 0, 0, 1);
    case PickedColor::Green: return Color(0, 1, 0, 1);
    case PickedColor::Blue: return Color(0, 0, 1, 1);
    case PickedColor::Black: return Color(0, 0, 0, 1);
    case PickedColor::White: return Color(1, 1, 1, 1);
    case PickedColor::Cyan: return Color(0, 1, 1, 1);
    case PickedColor::Magenta: return Color(1, 0, 1, 1);
    case PickedColor::Pink: return Color(1, 0, 0.5f, 1);
    }
    // Reached when the value matches no enumerator, for instance one cast from a bad number; red
    // is also the default pick.
    return Color(1, 0, 0, 1);
}

void VEKO_UI_Color::OnClick() {
    const Color picked = ColorOf(_pickedColor);
    if (_pickedColor == PickedColor::Orange) buyColor = picked;
    platform::Log::info("cularea selectata este: " + Describe(picked));
    platform::Log::info("valoarea lui buyColor: " + Describe(buyColor));
    selectedColor = picked;
    ApplyColor();
}

bool VEKO_UI_Color::ApplyColor() {
    platform::Log::info(Describe(buyColor));
    VEKO_Customizer* customizer = VEKO_UI_Customizer::ActiveCustomizer(*this);
    // The cast gives null for an empty slot as well as for a manager of another type, and the
    // method then leaves before any coins are involved.
    auto* paint = customizer ? dynamic_cast<VEKO_VehicleUpgrade_PaintManager*>(
                                   customizer->Manager(VEKO_UpgradeComponent::Slot::Paint))
                             : nullptr;
    if (!paint) return false;
    const VEKO_CustomizationLoadout& l = customizer->GetLoadout();
    // Tested before the wallet is reached, so tapping the colour the car already wears succeeds
    // without a charge. All three values must match: the same colour with another metallic value
    // is a new purchase.
    if (l.paint == selectedColor && l.metallic == kMetallic && l.smoothness == kSmoothness) return true;
    return Wallet::Spend(price, [&] {
        // The callback's result tells the wallet whether the paint took; the loadout is saved only
        // after it did.
        if (!paint->Paint(selectedColor, kMetallic, kSmoothness)) return false;
        customizer->Save();
        return true;
    });
}

void VEKO_UI_Color::onFrame() {
    auto* button = getComponent<platform::ui::Button>();
    if (!button) return;
    VEKO_Customizer* customizer = VEKO_UI_Customizer::ActiveCustomizer(*this);
    bool usable = customizer && customizer->Manager(VEKO_UpgradeComponent::Slot::Paint);
    if (usable) {
        const VEKO_CustomizationLoadout& l = customizer->GetLoadout();
        // Compares with ColorOf rather than selectedColor, which does not follow _pickedColor
        // until the first tap.
        const bool hasIt = l.paint == ColorOf(_pickedColor) && l.metallic == kMetallic && l.smoothness == kSmoothness;
        usable = hasIt || Wallet::CanAfford(price);
    }
    button->setInteractable(usable);
}

// True means the call name was known, not that the purchase went through: OnClick drops
// ApplyColor's result.
bool VEKO_UI_Color::CallBound(const std::string& call, int /*argument*/) {
    if (call != "OnClick") return false;
    OnClick();
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_Color, VEKO_UIComponent) {
    t.field("_pickedColor", &VEKO_UI_Color::_pickedColor);
    t.field("selectedColor", &VEKO_UI_Color::selectedColor);
    t.field("price", &VEKO_UI_Color::price);
}
PLATFORM_REGISTER_ENUM(VEKO_UI_Color::PickedColor, "Orange", "Red", "Green", "Blue", "Black", "White", "Cyan", "Magenta",
                       "Pink");
