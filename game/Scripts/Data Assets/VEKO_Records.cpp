/*
 * Loads the clip list on first use and shares it. droppedClips is not registered, so it starts
 * from its initialiser, 0.
 */
#include "Data Assets/VEKO_Records.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

VEKO_Records* VEKO_Records::Instance() {
    if (instance.missing()) instance = platform::Resources::load<VEKO_Records>("VEKO_Records");
    return instance.get();
}

PLATFORM_REGISTER_ASSET(VEKO_Records, platform::Asset) {
    t.field("instanceId", &VEKO_Records::instanceId);
    t.field("records", &VEKO_Records::records);
}
