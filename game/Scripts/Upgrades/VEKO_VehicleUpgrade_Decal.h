#pragma once
// One decal slot of the body. The material given is drawn by the slot's
// own renderer, when it has one.

#include "Base/VEKO_Component.h"

#include "platform/render/Material.h"

class VEKO_VehicleUpgrade_Decal : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Decal)
public:
    void Reload() {}
    void SetDecal(platform::Material* material);
};
