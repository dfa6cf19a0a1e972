/*
 * Collects the tailpipes below the object at creation and answers from the first one whether it
 * pops.
 */
#include "Vehicle/VEKO_Exhausts.h"

#include "Vehicle/VEKO_Exhaust.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

void VEKO_Exhausts::OnCreate() {
    VEKO_Component::OnCreate();
    // The list is rebuilt from empty, so a repeated creation leaves no duplicates.
    exhausts.clear();
    for (VEKO_Exhaust* e : object().getComponentsInChildren<VEKO_Exhaust>(true)) exhausts.emplace_back(e);
}

int VEKO_Exhausts::FirstExhaustPopping() const {
    if (exhausts.empty()) return -1;
    const VEKO_Exhaust* first = exhausts.front().get();
    if (!first) return -1;
    return first->popping ? 1 : 0;
}

PLATFORM_REGISTER_COMPONENT(VEKO_Exhausts, VEKO_Component) {}
