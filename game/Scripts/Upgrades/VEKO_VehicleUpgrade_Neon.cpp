/*
 * Swaps the shared material on this object's mesh renderer; a null material keeps the present one,
 * and without a renderer nothing happens.
 */
#include "Upgrades/VEKO_VehicleUpgrade_Neon.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"

void VEKO_VehicleUpgrade_Neon::SetNeonMaterial(platform::Material* material) {
    if (!material) return;
    if (auto* renderer = object().getComponent<platform::MeshRenderer>()) renderer->setSharedMaterial(material);
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Neon, VEKO_Component) {}
