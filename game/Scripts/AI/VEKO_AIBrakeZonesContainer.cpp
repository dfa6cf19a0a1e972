/*
 * Moves the listed zones to the ignore-raycast layer once, on creation, and skips empty
 * references; GetAllBrakeZones only refills the list and changes no layers, so a zone it adds
 * later keeps the layer it has.
 */
#include "AI/VEKO_AIBrakeZonesContainer.h"

#include "AI/VEKO_AIBrakeZone.h"

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

void VEKO_AIBrakeZonesContainer::onCreate() {
    for (const platform::Ref<VEKO_AIBrakeZone>& zone : brakeZones)
        if (VEKO_AIBrakeZone* z = zone.get()) z->object().setLayer(platform::Layers::kIgnoreRaycast);
}

void VEKO_AIBrakeZonesContainer::GetAllBrakeZones() {
    brakeZones.clear();
    for (VEKO_AIBrakeZone* zone : object().getComponentsInChildren<VEKO_AIBrakeZone>(true)) brakeZones.emplace_back(zone);
}

PLATFORM_REGISTER_COMPONENT(VEKO_AIBrakeZonesContainer, VEKO_GenericComponent) {
    t.field("brakeZones", &VEKO_AIBrakeZonesContainer::brakeZones);
}
