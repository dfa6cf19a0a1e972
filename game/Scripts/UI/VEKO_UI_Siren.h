#pragma once
// A light-bar button of the in-game panel: fits the bar at index (-1 none) on
// the active player car and stores the choice even when the car does not
// save on its own.

#include "Base/VEKO_UIComponent.h"
#include "IButtonCallTarget.h"

class VEKO_UI_Siren : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_Siren)
public:
    void Upgrade();
    bool CallBound(const std::string& call, int argument) override;

    int index = -1;
};
