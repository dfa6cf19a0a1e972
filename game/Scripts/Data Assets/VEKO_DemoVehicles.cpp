/*
 * Loads the shared list of car templates on first use. The list order is the catalogue order, so
 * inserting a car shifts the index of those after it.
 */
#include "Data Assets/VEKO_DemoVehicles.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

VEKO_DemoVehicles* VEKO_DemoVehicles::Instance() {
    if (instance.missing()) instance = platform::Resources::load<VEKO_DemoVehicles>("VEKO_DemoVehicles");
    return instance.get();
}

PLATFORM_REGISTER_ASSET(VEKO_DemoVehicles, platform::Asset) {
    t.field("instanceId", &VEKO_DemoVehicles::instanceId);
    t.field("vehicles", &VEKO_DemoVehicles::vehicles);
}
