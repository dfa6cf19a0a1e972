#pragma once
// One spoiler of the car, painted on one material slot of its renderer.

#include "Base/VEKO_Component.h"

#include "platform/math/Color.h"
#include "platform/render/MeshRenderer.h"

#include <string>

class VEKO_VehicleUpgrade_Spoiler : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Spoiler)
public:
    void Reload() {}
    // Sets colour property id of slot index; nothing for index -1.
    void UpdatePaint(const platform::Color& color);

    platform::Ref<platform::MeshRenderer> bodyRenderer;
    int index = -1; // material slot painted
    std::string id = "_BaseColor";
};
