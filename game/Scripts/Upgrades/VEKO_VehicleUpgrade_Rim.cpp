/*
 * Paints the car's rims by matching material names rather than pointers, then writes to whichever
 * known properties each match has. The list of instances is rebuilt on every call, so it holds
 * just the slots that match now.
 */
#include "Upgrades/VEKO_VehicleUpgrade_Rim.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"

void VEKO_VehicleUpgrade_Rim::UpdatePaint(const platform::Color& color, float metallic, float smoothness) {
    if (!HasMaterial("Rim material is not selected, disabling component!")) return;
    instanceMaterials.clear();
    const std::string& wanted = paintMaterial->name();
    for (platform::MeshRenderer* renderer : CarRoot().getComponentsInChildren<platform::MeshRenderer>(true)) {
        const std::vector<platform::Material*> shared = renderer->sharedMaterials();
        for (int slot = 0; slot < static_cast<int>(shared.size()); ++slot) {
            const platform::Material* m = shared[static_cast<size_t>(slot)];
            // An empty name would be found in every material's name and paint the whole car, hence
            // the test. Slots painted before still match, as the instance name contains the wanted
            // one.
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
        // Every colour property present is written, not just the first; a material with both
        // _BaseColor and _Color gets the colour in both.
        for (const char* property : kColorProperties)
            if (m->hasProperty(property)) m->setColor(property, color);
        if (m->hasProperty("_Metallic")) m->setFloat("_Metallic", metallic);
        for (const char* property : kSmoothnessProperties)
            if (m->hasProperty(property)) m->setFloat(property, smoothness);
    }
}

bool VEKO_VehicleUpgrade_Rim::FactoryPaint(platform::Color& color, float& metallic, float& smoothness) const {
    if (!paintMaterial) return false;
    // The first property present wins, in array order: with both _BaseColor and _Color, the colour
    // comes from _BaseColor. With none present, color keeps the caller's value.
    for (const char* property : kColorProperties)
        if (paintMaterial->hasProperty(property)) {
            color = paintMaterial->getColor(property);
            break;
        }
    metallic = paintMaterial->getFloat("_Metallic");
    for (const char* property : kSmoothnessProperties)
        if (paintMaterial->hasProperty(property)) {
            smoothness = paintMaterial->getFloat(property);
            break;
        }
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Rim, VEKO_VehicleUpgrade_Painter) {}
