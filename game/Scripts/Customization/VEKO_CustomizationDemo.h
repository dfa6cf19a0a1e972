#pragma once
// Showroom pose of the in-game customisation: the car is set down on the
// showroom spot without the player's control, the showroom camera replaces
// the driving camera, and the customisation canvas replaces the driving HUD
// (its on-screen controls must not drive a posed car); in a room the chat
// button hides too. DisableCustomization undoes all of it and leaves the car
// on the spot, free to drive off.

#include "Base/VEKO_GenericComponent.h"
#include "IButtonCallTarget.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"

namespace platform::ui {
class Canvas;
}

class VEKO_CarController;
class VEKO_Camera;
class VEKO_ShowroomCamera;

class VEKO_CustomizationDemo : public VEKO_GenericComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_CustomizationDemo)
public:
    // The first demo controller in the scene, looked up once and cached.
    static VEKO_CustomizationDemo* Instance();

    void EnableCustomization(VEKO_CarController* car);
    void DisableCustomization();
    bool IsPosing() const { return vehicle.get() != nullptr; }
    // ButtonCall "DisableCustomization" (the showroom's way back to driving).
    bool CallBound(const std::string& call, int argument) override;

    platform::Ref<VEKO_CarController> vehicle;
    platform::Ref<VEKO_ShowroomCamera> showroomCamera;
    // The driving camera; when not set, the scene's player camera.
    platform::Ref<VEKO_Camera> VKOCamera;
    platform::Ref<platform::Object> modificationCanvas;
    platform::Ref<platform::Object> location; // the showroom pose

private:
    VEKO_Camera* DrivingCamera();

    platform::Ref<platform::ui::Canvas> m_hiddenHud; // the HUD canvas switched off by the pose
    bool m_hidChat = false;                          // the room's chat button was hidden by the pose
    static inline platform::Ref<VEKO_CustomizationDemo> m_Instance;
};
