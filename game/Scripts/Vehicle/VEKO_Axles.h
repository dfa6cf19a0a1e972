#pragma once
// The container that lists the car's axles.

#include "Base/VEKO_Component.h"

#include <vector>

class VEKO_Axle;

class VEKO_Axles : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Axles)
public:
    int executionPriority() const override { return -5; }

    // The list; rebuilt from every axle below the container (inactive ones
    // included) when it is empty or holds only destroyed axles.
    std::vector<platform::Ref<VEKO_Axle>>& Axles();
    void SetAxles(std::vector<platform::Ref<VEKO_Axle>> axles) { _axles = std::move(axles); }

    // First set-up of a new container with an empty list: a steered, braked
    // "VEKO_Axle_Front" and a braked, handbraked "VEKO_Axle_Rear".
    void CreateDefaultAxles();

    std::vector<platform::Ref<VEKO_Axle>> _axles;
};
