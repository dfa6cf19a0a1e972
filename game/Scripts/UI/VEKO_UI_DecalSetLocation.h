#pragma once
// A decal-slot button of the in-game panel: points every decal button of the
// scene, hidden ones included, at its slot.

#include "Base/VEKO_UIComponent.h"
#include "IButtonCallTarget.h"

class VEKO_UI_DecalSetLocation : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_DecalSetLocation)
public:
    void Upgrade();
    void SetLocation(int newLocation) { location = newLocation; }
    bool CallBound(const std::string& call, int argument) override;

    int location = 0;
};
