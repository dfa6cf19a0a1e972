#pragma once
// A rim painter: recolours every material of the car whose name contains
// the rim material's name (earlier instances carry the same name plus the
// instance suffix), on whichever colour and gloss properties it has.

#include "Base/VEKO_Component.h"

#include "platform/math/Color.h"
#include "platform/render/Material.h"

#include <string>
#include <vector>

class VEKO_VehicleUpgrade_Rim : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Rim)
public:
    void Reload() {}
    void UpdatePaint(const platform::Color& color, float metallic, float smoothness);

    platform::Material* paintMaterial = nullptr; // shared, authored
    std::string id = "_DiffuseColor";
    std::string metallicId = "_Metallic";
    std::string smoothnessId = "_Smoothness";
    std::vector<platform::Ref<platform::Material>> instanceMaterials;
};
