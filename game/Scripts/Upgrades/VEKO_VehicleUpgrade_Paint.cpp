/*
 * Paints the car's body in two passes: the first gathers material instances from the renderers
 * under the car's root, the second writes colour, metallic and smoothness to them.
 * instanceMaterials is kept between calls and only grows, so slots found earlier are painted again
 * although they no longer hold the shared material.
 */
#include "Upgrades/VEKO_VehicleUpgrade_Paint.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"

#include <algorithm>

void VEKO_VehicleUpgrade_Paint::UpdatePaint(const platform::Color& color, float metallic, float smoothness) {
    if (!HasMaterial("Body material is not selected for this painter, disabling this painter!")) return;
    // A renderer's slot is collected once: taking its instance replaces the shared material. A slot
    // whose instance someone else took first (the garage's wrap picture) is collected by that name.
    const std::string instanceName = paintMaterial->name() + platform::Material::kInstanceSuffix;
    for (platform::MeshRenderer* renderer : CarRoot().getComponentsInChildren<platform::MeshRenderer>(true)) {
        const std::vector<platform::Material*> shared = renderer->sharedMaterials();
        for (int slot = 0; slot < static_cast<int>(shared.size()); ++slot) {
            platform::Material* m = shared[static_cast<size_t>(slot)];
            if (m == paintMaterial) {
                // materialAt puts an instance in the slot, so on the next call this slot fails the
                // pointer test and is not added twice.
                instanceMaterials.emplace_back(renderer->materialAt(slot));
            } else if (m && renderer->hasInstance(slot) && m->name() == instanceName &&
                       std::none_of(instanceMaterials.begin(), instanceMaterials.end(),
                                    [m](const platform::Ref<platform::Material>& known) { return known.get() == m; })) {
                instanceMaterials.emplace_back(m);
            }
        }
    }
    // An instance may be gone since it was collected; its handle then gives null and is skipped.
    for (const platform::Ref<platform::Material>& instance : instanceMaterials)
        if (platform::Material* m = instance.get()) {
            m->setColor(id, color);
            m->setFloat(metallicId, metallic);
            m->setFloat(smoothnessId, smoothness);
        }
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Paint, VEKO_VehicleUpgrade_Painter) {}
