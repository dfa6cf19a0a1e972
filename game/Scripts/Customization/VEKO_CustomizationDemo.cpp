/*
 * Puts one car on show and later hands it back to the player, swapping cameras, canvases and chat
 * on the way in and out. The vehicle reference marks an active pose, while m_hiddenHud and
 * m_hidChat record what the pose itself switched off, so that leaving restores only that. A button
 * reaches DisableCustomization through CallBound.
 */
#include "Customization/VEKO_CustomizationDemo.h"

#include "game/Addons/Online/VEKO_PhotonManager.h"

#include "Camera/VEKO_Camera.h"
#include "Camera/VEKO_ShowroomCamera.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UIManager.h"
#include "UI/VEKO_UIShow.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"

using veko_ui::SetShown;

VEKO_CustomizationDemo* VEKO_CustomizationDemo::Instance() { return veko_ui::CachedOrFirst(m_Instance); }

VEKO_Camera* VEKO_CustomizationDemo::DrivingCamera() {
    // The scene is asked only while VKOCamera is unset, and the answer is kept in that field;
    // without a scene manager the lookup is tried again on the next call.
    if (!VKOCamera)
        if (VEKO_SceneManager* scene = VEKOSceneManager()) VKOCamera = scene->activePlayerCamera.get();
    return VKOCamera.get();
}

void VEKO_CustomizationDemo::EnableCustomization(VEKO_CarController* car) {
    if (!car) return;
    // When one posed car replaces another, the first gets its control back here, because vehicle
    // is about to be overwritten and leaving the pose frees only the car it holds.
    if (VEKO_CarController* posed = vehicle.get(); posed && posed != car) VEKO::SetControl(posed, true);
    vehicle = car;
    if (VEKO_Camera* driving = DrivingCamera()) SetShown(&driving->object(), false);
    if (VEKO_ShowroomCamera* showroom = showroomCamera.get()) SetShown(&showroom->object(), true);
    SetShown(modificationCanvas.get(), true);
    // The HUD keeps running (odometer, car change) but neither draws nor takes presses.
    VEKO_SceneManager* scene = VEKOSceneManager();
    if (VEKO_UIManager* hud = scene ? scene->activePlayerCanvas.get() : nullptr)
        if (auto* canvas = hud->getComponent<platform::ui::Canvas>(); canvas && canvas->enabled()) {
            // Only a canvas that was enabled is remembered. If a second car is posed before
            // leaving, the canvas is already off, this block is skipped and m_hiddenHud keeps its
            // earlier value.
            canvas->setEnabled(false);
            m_hiddenHud = canvas;
        }
    // In a room the chat button sits over the showroom's title, and an open chat over the car.
    if (VEKO_PhotonManager* online = VEKO_PhotonManager::Instance(); online && online->chatButtonShown) {
        online->HideChat();
        online->HideChatButton();
        m_hidChat = true;
    }
    if (const platform::Object* spot = location.get()) {
        if (scene) scene->Transport(car, spot->position(), spot->rotation());
    } else {
        platform::Log::warning("VEKO_CustomizationDemo has no showroom location; the car stays where it is.");
    }
    // Runs whether or not the car was moved, so a scene without a location still gets a posed car.
    VEKO::SetControl(car, false);
}

void VEKO_CustomizationDemo::DisableCustomization() {
    if (VEKO_Camera* driving = DrivingCamera()) SetShown(&driving->object(), true);
    if (VEKO_ShowroomCamera* showroom = showroomCamera.get()) SetShown(&showroom->object(), false);
    SetShown(modificationCanvas.get(), false);
    if (platform::ui::Canvas* canvas = m_hiddenHud.get()) canvas->setEnabled(true);
    // Forgotten once restored, so that a repeated call cannot switch on a HUD canvas that
    // something else has disabled since.
    m_hiddenHud = nullptr;
    if (VEKO_PhotonManager* online = VEKO_PhotonManager::Instance(); online && m_hidChat) online->ShowChatInfo();
    m_hidChat = false;
    if (VEKO_CarController* car = vehicle.get()) VEKO::SetControl(car, true);
    vehicle = nullptr;
}

bool VEKO_CustomizationDemo::CallBound(const std::string& call, int) {
    // An unknown call name returns false and leaves the pose untouched; the integer argument is
    // ignored.
    if (call != "DisableCustomization") return false;
    DisableCustomization();
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_CustomizationDemo, VEKO_GenericComponent) {
    t.field("showroomCamera", &VEKO_CustomizationDemo::showroomCamera);
    t.field("VKOCamera", &VEKO_CustomizationDemo::VKOCamera);
    t.field("modificationCanvas", &VEKO_CustomizationDemo::modificationCanvas);
    t.field("location", &VEKO_CustomizationDemo::location);
}
