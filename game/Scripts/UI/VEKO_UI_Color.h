#pragma once
// A colour button of the in-game panel: paints the active player car's body
// in its picked colour (metallic and smoothness 0.35) for what the garage
// charges for a body colour, through the one wallet.

#include "Base/VEKO_UIComponent.h"
#include "IButtonCallTarget.h"

#include "platform/math/Color.h"

class VEKO_UI_Color : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_Color)
public:
    enum class PickedColor { Orange, Red, Green, Blue, Black, White, Cyan, Magenta, Pink };
    static constexpr float kMetallic = 0.35f, kSmoothness = 0.35f;

    // The picked colour with every component within 0..1.
    static platform::Color ColorOf(PickedColor picked);
    void OnClick();
    // True when the car now shows selectedColor and the coins were paid (a
    // colour it already has costs nothing).
    bool ApplyColor();
    bool CallBound(const std::string& call, int argument) override;

    PickedColor _pickedColor = PickedColor::Red;
    platform::Color buyColor{0, 0, 0, 0};
    platform::Color selectedColor{1, 0, 0, 1};
    int price = 2200; // coins, the garage's body-colour price

protected:
    // The swatch is greyed out while a tap would do nothing: no car to paint,
    // or a new colour the coins do not cover.
    void onFrame() override;
};
