#include "Upgrades/VEKO_VehicleUpgrade_Rim.h"

#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"

void VEKO_VehicleUpgrade_Rim::UpdatePaint(const platform::Color& color, float metallic, float smoothness) {
    if (!paintMaterial) {
        platform::Log::error("Rim material is not selected, disabling component!");
        setEnabled(false);
        return;
    }
    instanceMaterials.clear();
    const std::string& wanted = paintMaterial->name();
    VEKO_CarController* car = CarController();
    platform::Object& root = car ? car->object() : object();
    for (platform::MeshRenderer* renderer : root.getComponentsInChildren<platform::MeshRenderer>(true)) {
        const std::vector<platform::Material*> shared = renderer->sharedMaterials();
        for (int slot = 0; slot < static_cast<int>(shared.size()); ++slot) {
            const platform::Material* m = shared[static_cast<size_t>(slot)];
            if (m && !wanted.empty() && m->name().find(wanted) != std::string::npos)
                instanceMaterials.emplace_back(renderer->materialAt(slot));
        }
    }
    if (instanceMaterials.empty()) {
        platform::Log::warning("[UI Rim] Materialul \"" + wanted +
                               "\" tot nu a fost găsit: mașina spawnată trebuie să aibă un mesh renderer cu un "
                               "material al cărui nume conține numele dat.");
        return;
    }
    for (const platform::Ref<platform::Material>& instance : instanceMaterials) {
        platform::Material* m = instance.get();
        if (!m) continue;
        for (const char* property : {"_BaseColor", "_Color", "_DiffuseColor", "_MainColor"})
            if (m->hasProperty(property)) m->setColor(property, color);
        if (m->hasProperty("_Metallic")) m->setFloat("_Metallic", metallic);
        for (const char* property : {"_Smoothness", "_Glossiness"})
            if (m->hasProperty(property)) m->setFloat(property, smoothness);
    }
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Rim, VEKO_Component) {
    t.field("paintMaterial", &VEKO_VehicleUpgrade_Rim::paintMaterial);
    t.field("id", &VEKO_VehicleUpgrade_Rim::id);
    t.field("metallicId", &VEKO_VehicleUpgrade_Rim::metallicId);
    t.field("smoothnessId", &VEKO_VehicleUpgrade_Rim::smoothnessId);
}
