#pragma once
// Options-panel dropdown of the behaviour preset; an index outside the
// preset list is logged and ignored by VEKO::SetBehavior.

#include "Base/VEKO_UIComponent.h"

class VEKO_UI_SetBehaviorType : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_SetBehaviorType)
public:
    void SetBehaviorType(int index); // the dropdown's handler

protected:
    void onCreate() override;
    void onEnable() override;
    void onDestroy() override;
};
