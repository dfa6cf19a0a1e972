#pragma once
// A decal button of the in-game panel: puts this material on the active
// player car's decal slot location (0 front, 1 back, 2 left, 3 right) and
// saves it. The slot is chosen by the panel's slot buttons.

#include "Base/VEKO_UIComponent.h"
#include "IButtonCallTarget.h"

namespace platform {
class Material;
}

class VEKO_UI_Decal : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_Decal)
public:
    void Upgrade();
    void SetLocation(int newLocation) { location = newLocation; }
    bool CallBound(const std::string& call, int argument) override;

    int location = 0;
    platform::Material* material = nullptr;
};
