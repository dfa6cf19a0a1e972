#pragma once
// A body painter: recolours every per-renderer instance of one body
// material across the car. The shared material keeps its authored values,
// which the paint manager records as the car's factory colour.

#include "Base/VEKO_Component.h"

#include "platform/math/Color.h"
#include "platform/render/Material.h"

#include <string>
#include <vector>

class VEKO_VehicleUpgrade_Paint : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Paint)
public:
    void Reload() {}
    // Collects the instances of paintMaterial (new renderers too) and sets
    // colour, metallic and smoothness on them. Without a material: logged,
    // the painter disables itself.
    void UpdatePaint(const platform::Color& color, float metallic, float smoothness);

    platform::Material* paintMaterial = nullptr; // shared, authored
    std::string id = "_DiffuseColor";
    std::string metallicId = "_Metallic";
    std::string smoothnessId = "_Smoothness";
    std::vector<platform::Ref<platform::Material>> instanceMaterials;
};
