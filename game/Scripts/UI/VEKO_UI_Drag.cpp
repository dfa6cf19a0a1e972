/*
 * Decides at the press whether the gesture belongs to a button or to the camera, and holds that
 * decision in canDrag and targetButton until release or the end of the drag. A press over a button
 * is forwarded by hand, because this panel receives the pointer events itself. Otherwise drag
 * deltas go to the active player camera.
 */
#include "UI/VEKO_UI_Drag.h"

#include "Camera/VEKO_Camera.h"
#include "Manager/VEKO_SceneManager.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/EventSystem.h"

using platform::ui::UIEventType;

void VEKO_UI_Drag::onPointerDown(platform::ui::PointerEventData& data) {
    targetButton = nullptr;
    if (platform::ui::EventSystem* events = data.eventSystem ? data.eventSystem : platform::ui::EventSystem::current()) {
        for (const platform::ui::RaycastResult& hit : events->raycastAll(data.position)) {
            platform::Object* element = hit.object.get();
            // The panel is itself among the possible hits, so it is skipped to reach what lies
            // beneath.
            if (!element || element == &object()) continue;
            // The hit may be a label or icon inside a button, hence the search through its
            // parents.
            if (auto* button = element->getComponentInParent<platform::ui::Button>()) {
                targetButton = button;
                break;
            }
        }
    }
    if (platform::ui::Button* button = targetButton.get()) {
        canDrag = false;
        data.pointerPress = &button->object();
        platform::ui::execute(&button->object(), UIEventType::PointerDown, data);
    } else {
        canDrag = true;
    }
}

void VEKO_UI_Drag::onDrag(platform::ui::PointerEventData& data) {
    VEKO_SceneManager* scene = VEKOSceneManager();
    VEKO_Camera* camera = scene ? scene->activePlayerCamera.get() : nullptr;
    // A press that went to a button leaves canDrag false, so sliding off that button does not turn
    // the camera.
    if (!canDrag || !camera) return;
    camera->OnDrag(data.delta);
    camera->orbitHolding = true;
}

void VEKO_UI_Drag::onPointerUp(platform::ui::PointerEventData& data) {
    platform::ui::Button* button = targetButton.get();
    if (canDrag || !button) return;
    platform::ui::execute(&button->object(), UIEventType::PointerUp, data);
    platform::ui::execute(&button->object(), UIEventType::PointerClick, data);
    // Cleared so that one press can give at most one click.
    targetButton = nullptr;
}

void VEKO_UI_Drag::onEndDrag(platform::ui::PointerEventData&) {
    canDrag = false;
    targetButton = nullptr;
    VEKO_SceneManager* scene = VEKOSceneManager();
    if (VEKO_Camera* camera = scene ? scene->activePlayerCamera.get() : nullptr) camera->orbitHolding = false;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_Drag, VEKO_UIComponent) {}
