/*
 * Keeps the list of a car's axles, refilling it from the hierarchy when no live entry is left, and
 * builds a default front and rear pair.
 */
#include "Vehicle/VEKO_Axles.h"

#include "Vehicle/VEKO_Axle.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"

#include <algorithm>

std::vector<platform::Ref<VEKO_Axle>>& VEKO_Axles::Axles() {
    // One live axle is enough to keep the list as it is, so it can still hold dead references and
    // callers must check each entry.
    const bool anyAlive = std::any_of(_axles.begin(), _axles.end(), [](const auto& a) { return !a.missing(); });
    if (!anyAlive) {
        _axles.clear();
        for (VEKO_Axle* axle : object().getComponentsInChildren<VEKO_Axle>(true)) _axles.emplace_back(axle);
    }
    return _axles;
}

void VEKO_Axles::CreateDefaultAxles() {
    // Even a list of dead references counts as filled here.
    if (!_axles.empty()) return;
    platform::Runtime& runtime = platform::Runtime::current();
    const auto makeAxle = [&](const char* name) {
        platform::Object* child = runtime.createObject(name);
        child->setParent(&object(), false);
        VEKO_Axle* axle = child->addComponent<VEKO_Axle>();
        // Registration with the car may have listed it already.
        if (std::find(_axles.begin(), _axles.end(), platform::Ref<VEKO_Axle>(axle)) == _axles.end())
            _axles.emplace_back(axle);
        return axle;
    };
    VEKO_Axle* front = makeAxle("VEKO_Axle_Front");
    front->isSteer = true;
    front->isBrake = true;
    VEKO_Axle* rear = makeAxle("VEKO_Axle_Rear");
    rear->isBrake = true;
    rear->isHandbrake = true;
    // The rear brakes get 65 % of the front's torque at equal settings.
    rear->brakeMultiplier = 0.65f;
}

PLATFORM_REGISTER_COMPONENT(VEKO_Axles, VEKO_Component) {
    t.field("_axles", &VEKO_Axles::_axles);
}
