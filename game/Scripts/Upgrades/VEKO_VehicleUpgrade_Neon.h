#pragma once
// The underglow of the car. The material given is drawn by its own
// renderer, when it has one.

#include "Base/VEKO_Component.h"

#include "platform/render/Material.h"

class VEKO_VehicleUpgrade_Neon : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Neon)
public:
    void Reload() {}
    void SetNeonMaterial(platform::Material* material);
};
