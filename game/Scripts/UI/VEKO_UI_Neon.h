#pragma once
// A neon button of the in-game panel: gives the active player car's
// underglow this material (none hides it) and saves the choice.

#include "Base/VEKO_UIComponent.h"
#include "IButtonCallTarget.h"

namespace platform {
class Material;
}

class VEKO_UI_Neon : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_Neon)
public:
    void Upgrade();
    bool CallBound(const std::string& call, int argument) override;

    platform::Material* material = nullptr;
};
