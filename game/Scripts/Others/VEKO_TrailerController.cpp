#include "Others/VEKO_TrailerController.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_TrailerController, VEKO_GenericComponent) {
    t.field("attached", &VEKO_TrailerController::attached);
}
