#pragma once
// Full-screen transparent panel of the driving HUD: a drag on it orbits the
// player camera, while a press over a button under it is handed to that
// button (down, then up and click on release) and never orbits.

#include "Base/VEKO_UIComponent.h"

#include "platform/ui/Button.h"
#include "platform/ui/EventData.h"

class VEKO_UI_Drag : public VEKO_UIComponent,
                     public platform::ui::IPointerDownHandler,
                     public platform::ui::IPointerUpHandler,
                     public platform::ui::IDragHandler,
                     public platform::ui::IEndDragHandler {
    PLATFORM_COMPONENT(VEKO_UI_Drag)
public:
    bool canDrag = false;
    platform::Ref<platform::ui::Button> targetButton; // found under the pointer at the press

    void onPointerDown(platform::ui::PointerEventData& data) override;
    void onPointerUp(platform::ui::PointerEventData& data) override;
    void onDrag(platform::ui::PointerEventData& data) override;
    void onEndDrag(platform::ui::PointerEventData& data) override;
};
