#pragma once
// Base of the body and rim painters: the shared material a painter
// recolours (its authored values are the factory paint), the names of its
// colour, metallic and smoothness properties, and the per-renderer
// instances it last painted.

#include "Base/VEKO_Component.h"

#include "platform/math/Color.h"
#include "platform/render/Material.h"

#include <string>
#include <vector>

class VEKO_VehicleUpgrade_Painter : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Painter)
public:
    void Reload() {}
    virtual void UpdatePaint(const platform::Color& color, float metallic, float smoothness) = 0;
    // The material's authored colour, metallic and smoothness, read from the
    // properties UpdatePaint writes; false without a material.
    virtual bool FactoryPaint(platform::Color& color, float& metallic, float& smoothness) const;

    platform::Material* paintMaterial = nullptr; // shared, authored
    std::string id = "_DiffuseColor";
    std::string metallicId = "_Metallic";
    std::string smoothnessId = "_Smoothness";
    std::vector<platform::Ref<platform::Material>> instanceMaterials;

protected:
    // Without a material: logs message, disables the painter and returns false.
    bool HasMaterial(const char* message);
    // The car's object (this painter's own tree without a car).
    platform::Object& CarRoot();
};
