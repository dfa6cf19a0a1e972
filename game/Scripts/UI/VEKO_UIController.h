#pragma once
// A pedal-like on-screen button: while a pointer holds it, input rises by
// sensitivity per second, otherwise falls by gravity per second, kept in
// 0..1, like an analogue axis. A button that is not interactable reads 0,
// and so does a hidden control.

#include "Base/VEKO_UIComponent.h"

#include "platform/ui/Button.h"
#include "platform/ui/EventData.h"

class VEKO_UIController : public VEKO_UIComponent,
                          public platform::ui::IPointerDownHandler,
                          public platform::ui::IPointerUpHandler {
    PLATFORM_COMPONENT(VEKO_UIController)
public:
    platform::Ref<platform::ui::Button> button; // own button, taken at creation
    float input = 0.0f;       // 0..1
    float sensitivity = 5.0f; // rise per second while pressed
    float gravity = 5.0f;     // fall per second while released
    bool isPressing = false;

    void onPointerDown(platform::ui::PointerEventData&) override { isPressing = true; }
    void onPointerUp(platform::ui::PointerEventData&) override { isPressing = false; }

protected:
    void onCreate() override;
    void onEnable() override { Release(); }
    void onDisable() override { Release(); }
    void onFrame() override;

private:
    void Release() {
        input = 0.0f;
        isPressing = false;
    }
};
