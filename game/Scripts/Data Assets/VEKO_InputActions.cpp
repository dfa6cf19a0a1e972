/*
 * Loads the asset that points to the driving bindings and shares it. Instance() and inputActions
 * can each be null, so a caller has to check both.
 */
#include "Data Assets/VEKO_InputActions.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/input/InputActionAsset.h"

VEKO_InputActions* VEKO_InputActions::Instance() {
    if (instance.missing()) instance = platform::Resources::load<VEKO_InputActions>("VEKO_InputActions");
    return instance.get();
}

PLATFORM_REGISTER_ASSET(VEKO_InputActions, platform::Asset) {
    t.field("instanceId", &VEKO_InputActions::instanceId);
    t.field("inputActions", &VEKO_InputActions::inputActions);
}
