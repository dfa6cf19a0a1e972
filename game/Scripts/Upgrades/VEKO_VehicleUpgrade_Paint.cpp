#include "Upgrades/VEKO_VehicleUpgrade_Paint.h"

#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"

void VEKO_VehicleUpgrade_Paint::UpdatePaint(const platform::Color& color, float metallic, float smoothness) {
    if (!paintMaterial) {
        platform::Log::error("Body material is not selected for this painter, disabling this painter!");
        setEnabled(false);
        return;
    }
    VEKO_CarController* car = CarController();
    platform::Object& root = car ? car->object() : object();
    for (platform::MeshRenderer* renderer : root.getComponentsInChildren<platform::MeshRenderer>(true)) {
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

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Paint, VEKO_Component) {
    t.field("paintMaterial", &VEKO_VehicleUpgrade_Paint::paintMaterial);
    t.field("id", &VEKO_VehicleUpgrade_Paint::id);
    t.field("metallicId", &VEKO_VehicleUpgrade_Paint::metallicId);
    t.field("smoothnessId", &VEKO_VehicleUpgrade_Paint::smoothnessId);
}
