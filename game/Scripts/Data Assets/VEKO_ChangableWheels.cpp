/*
 * Loads the rim catalogue on first use and shares that one object with each later caller.
 * VEKO_RuntimeSettings copies it for use in play, so a change made to the loaded asset after that
 * copy does not reach it.
 */
#include "Data Assets/VEKO_ChangableWheels.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

VEKO_ChangableWheels* VEKO_ChangableWheels::Instance() {
    if (instance.missing()) instance = platform::Resources::load<VEKO_ChangableWheels>("VEKO_ChangableWheels");
    return instance.get();
}

PLATFORM_REGISTER_STRUCT(VEKO_ChangableWheels::ChangableWheels) {
    t.field("wheel", &VEKO_ChangableWheels::ChangableWheels::wheel);
}

PLATFORM_REGISTER_ASSET(VEKO_ChangableWheels, platform::Asset) {
    t.field("instanceId", &VEKO_ChangableWheels::instanceId);
    t.field("wheels", &VEKO_ChangableWheels::wheels);
}
