#pragma once
// Keeps a world-space label facing the camera: its rotation follows the main camera's.

#include "Base/VEKO_UIComponent.h"

class VEKO_UI_3DText : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_3DText)

protected:
    void onFrame() override;
};
