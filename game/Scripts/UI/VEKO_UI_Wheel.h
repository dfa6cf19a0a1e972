#pragma once
// A wheel button of the in-game panel: fits the wheels at wheelIndex of the
// scene's changeable-wheels list (-1 the car's own) on the active player car
// and saves the choice.

#include "Base/VEKO_UIComponent.h"
#include "IButtonCallTarget.h"

class VEKO_UI_Wheel : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_Wheel)
public:
    void OnClick();
    bool CallBound(const std::string& call, int argument) override;

    int wheelIndex = -1;
};
