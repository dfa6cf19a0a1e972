#pragma once
// On-screen joystick: a drag from the background's centre gives inputVector
// (each axis -1..1): the offset over the radius (half the background's
// width on screen), normalised past the rim. The handle follows. Lifting,
// enabling and disabling re-centre it.

#include "Base/VEKO_UIComponent.h"

#include "platform/math/Vec2.h"
#include "platform/ui/EventData.h"
#include "platform/ui/RectTransform.h"

class VEKO_UI_Joystick : public VEKO_UIComponent,
                         public platform::ui::IDragHandler,
                         public platform::ui::IPointerDownHandler,
                         public platform::ui::IPointerUpHandler {
    PLATFORM_COMPONENT(VEKO_UI_Joystick)
public:
    platform::Ref<platform::ui::RectTransform> backgroundSprite;
    platform::Ref<platform::ui::RectTransform> handleSprite;
    platform::Vec2 inputVector;      // -1..1 per axis
    platform::Vec2 joystickPosition; // pixels, the background's centre

    float inputHorizontal() const { return inputVector.x; }
    float inputVertical() const { return inputVector.y; }

    void onDrag(platform::ui::PointerEventData& data) override;
    void onPointerDown(platform::ui::PointerEventData&) override {}
    void onPointerUp(platform::ui::PointerEventData&) override { Recentre(); }

protected:
    void onStart() override;
    void onEnable() override { Recentre(); }
    void onDisable() override { Recentre(); }

private:
    void Recentre();
};
