#pragma once
// A spoiler button of the in-game panel: shows the spoiler at index (-1 none)
// on the active player car and saves the choice.

#include "Base/VEKO_UIComponent.h"
#include "IButtonCallTarget.h"

class VEKO_UI_Spoiler : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_Spoiler)
public:
    void OnClick();
    bool CallBound(const std::string& call, int argument) override;

    int index = -1;
};
