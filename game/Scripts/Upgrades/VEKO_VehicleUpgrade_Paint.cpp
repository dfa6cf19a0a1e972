#include "Upgrades/VEKO_VehicleUpgrade_Paint.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"

void VEKO_VehicleUpgrade_Paint::UpdatePaint(const platform::Color& color, float metallic, float smoothness) {
    if (!HasMaterial("Body material is not selected for this painter, disabling this painter!")) return;
    // A renderer's slot is collected once: taking its instance replaces the shared material.
    for (platform::MeshRenderer* renderer : CarRoot().getComponentsInChildren<platform::MeshRenderer>(true)) {
        const std::vector<platform::Material*> shared = renderer->sharedMaterials();
        for (int slot = 0; slot < static_cast<int>(shared.size()); ++slot)
            if (shared[static_cast<size_t>(slot)] == paintMaterial)
                instanceMaterials.emplace_back(renderer->materialAt(slot));
    }
    for (const platform::Ref<platform::Material>& instance : instanceMaterials)
        if (platform::Material* m = instance.get()) {
            m->setColor(id, color);
            m->setFloat(metallicId, metallic);
            m->setFloat(smoothnessId, smoothness);
        }
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Paint, VEKO_VehicleUpgrade_Painter) {}
