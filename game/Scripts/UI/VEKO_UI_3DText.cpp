/*
 * Copies the main camera's whole rotation each frame; while there is no main camera the last
 * rotation stays.
 */
#include "UI/VEKO_UI_3DText.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"

void VEKO_UI_3DText::onFrame() {
    if (platform::Camera* camera = platform::Camera::main()) transform().setRotation(camera->transform().rotation());
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_3DText, VEKO_UIComponent) {}
