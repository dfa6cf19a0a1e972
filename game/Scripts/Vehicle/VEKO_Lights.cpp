#include "Vehicle/VEKO_Lights.h"

#include "Vehicle/VEKO_Light.h"

#include "platform/core/TypeRegistry.h"

#include <algorithm>

void VEKO_Lights::RegisterLight(VEKO_Light* light) {
    if (!light) return;
    if (std::find(lights.begin(), lights.end(), platform::Ref<VEKO_Light>(light)) == lights.end())
        lights.emplace_back(light);
}

PLATFORM_REGISTER_COMPONENT(VEKO_Lights, VEKO_Component) {
    t.field("lights", &VEKO_Lights::lights);
    t.field("lowBeamHeadlights", &VEKO_Lights::lowBeamHeadlights);
    t.field("highBeamHeadlights", &VEKO_Lights::highBeamHeadlights);
    t.field("indicatorsLeft", &VEKO_Lights::indicatorsLeft);
    t.field("indicatorsRight", &VEKO_Lights::indicatorsRight);
    t.field("indicatorsAll", &VEKO_Lights::indicatorsAll);
}
