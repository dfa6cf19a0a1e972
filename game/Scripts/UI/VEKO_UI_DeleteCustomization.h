#pragma once
// The in-game panel's reset: puts the active player car's free looks and
// tuning back to the factory's, keeping what was paid for (performance
// levels and the body colour) and the mileage history (odometer, rolled-back
// total, owners).

#include "Base/VEKO_UIComponent.h"
#include "IButtonCallTarget.h"

class VEKO_UI_DeleteCustomization : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_DeleteCustomization)
public:
    void OnClick();
    bool CallBound(const std::string& call, int argument) override;
};
