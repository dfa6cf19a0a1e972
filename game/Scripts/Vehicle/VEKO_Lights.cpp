/*
 * Holds a car's lamps and works out the switches they follow. Lamps enter the list one at a time
 * through RegisterLight or all together through GetAllLights, and the role getters filter that
 * list into new ones. The frame step first drops lamps that are gone, then takes brake and reverse
 * from the car, and last moves the blink clock.
 */
#include "Vehicle/VEKO_Lights.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Light.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <initializer_list>

namespace {
// Skips refs whose lamp is gone, so the result holds no null pointers even between two frame
// clean-ups.
std::vector<VEKO_Light*> ofTypes(const std::vector<platform::Ref<VEKO_Light>>& lights,
                                 std::initializer_list<VEKO_Light::LightType> types) {
    std::vector<VEKO_Light*> out;
    for (const platform::Ref<VEKO_Light>& ref : lights)
        if (VEKO_Light* light = ref.get())
            if (std::find(types.begin(), types.end(), light->lightType) != types.end()) out.push_back(light);
    return out;
}
} // namespace

void VEKO_Lights::RegisterLight(VEKO_Light* light) {
    if (!light) return;
    // A lamp that registers twice is listed once. The flags below are still updated for a lamp
    // already listed, so a lamp whose type changed can register again to be counted.
    if (std::find(lights.begin(), lights.end(), platform::Ref<VEKO_Light>(light)) == lights.end())
        lights.emplace_back(light);
    if (light->lightType == VEKO_Light::LightType::Headlight_HighBeam) highBeamLightFound = true;
    if (light->lightType == VEKO_Light::LightType::Taillight) tailLightFound = true;
}

void VEKO_Lights::GetAllLights() {
    lights.clear();
    for (VEKO_Light* light : object().getComponentsInChildren<VEKO_Light>(true)) lights.emplace_back(light);
}

std::vector<VEKO_Light*> VEKO_Lights::Headlights() const {
    return ofTypes(lights, {VEKO_Light::LightType::Headlight_LowBeam, VEKO_Light::LightType::Headlight_HighBeam});
}

std::vector<VEKO_Light*> VEKO_Lights::Brakelights() const {
    return ofTypes(lights, {VEKO_Light::LightType::Brakelight, VEKO_Light::LightType::Taillight});
}

std::vector<VEKO_Light*> VEKO_Lights::Reverselights() const {
    return ofTypes(lights, {VEKO_Light::LightType::Reverselight});
}

std::vector<VEKO_Light*> VEKO_Lights::Indicatorlights() const {
    return ofTypes(lights, {VEKO_Light::LightType::IndicatorLeftLight, VEKO_Light::LightType::IndicatorRightLight});
}

void VEKO_Lights::AdvanceIndicatorTimer(float frameSeconds) {
    if (!indicatorsLeft && !indicatorsRight && !indicatorsAll) {
        indicatorTimer = 0.0f;
        return;
    }
    indicatorTimer += std::max(0.0f, frameSeconds);
    // Restarts from 0 instead of carrying the excess over: 0.98 s plus a 0.04 s frame gives 0, not
    // 0.02. However long the frame, the clock stays below BLINK_PERIOD.
    if (indicatorTimer >= BLINK_PERIOD) indicatorTimer = 0.0f;
}

void VEKO_Lights::onFrame() {
    std::erase_if(lights, [](const platform::Ref<VEKO_Light>& light) { return light.missing(); });
    // Without a car both flags keep their last values, while the blink clock below still runs.
    if (const VEKO_CarController* car = CarController()) {
        brakeLights = car->brakeInput_V >= BRAKE_LIGHT_INPUT;
        reverseLights = car->reversingNow;
    }
    AdvanceIndicatorTimer(platform::Time::deltaTime());
}

PLATFORM_REGISTER_COMPONENT(VEKO_Lights, VEKO_Component) {
    t.field("lights", &VEKO_Lights::lights);
    t.field("lowBeamHeadlights", &VEKO_Lights::lowBeamHeadlights);
    t.field("highBeamHeadlights", &VEKO_Lights::highBeamHeadlights);
    t.field("indicatorsLeft", &VEKO_Lights::indicatorsLeft);
    t.field("indicatorsRight", &VEKO_Lights::indicatorsRight);
    t.field("indicatorsAll", &VEKO_Lights::indicatorsAll);
    t.field("highBeamWithLowBeamOnly", &VEKO_Lights::highBeamWithLowBeamOnly);
}
