/*
 * Builds, resets and repairs one input record, and registers its seven fields by name with the
 * type registry. Clear and Sanitize change the record in place, so holders of the same shared
 * record see the result.
 */
#include "Inputs/VEKO_Inputs.h"

#include <cmath>

#include "platform/core/TypeRegistry.h"

VEKO_Inputs::VEKO_Inputs(float throttle, float brake, float steer, float handbrake, float clutch, float nos,
                         platform::Vec2 mouse)
    : throttleInput(throttle), brakeInput(brake), steerInput(steer), handbrakeInput(handbrake),
      clutchInput(clutch), nosInput(nos), mouseInput(mouse) {}

void VEKO_Inputs::Clear() {
    throttleInput = brakeInput = steerInput = handbrakeInput = clutchInput = nosInput = 0.0f;
    mouseInput = platform::Vec2::zero();
}

PLATFORM_REGISTER_STRUCT(VEKO_Inputs) {
    t.field("throttleInput", &VEKO_Inputs::throttleInput);
    t.field("brakeInput", &VEKO_Inputs::brakeInput);
    t.field("steerInput", &VEKO_Inputs::steerInput);
    t.field("handbrakeInput", &VEKO_Inputs::handbrakeInput);
    t.field("clutchInput", &VEKO_Inputs::clutchInput);
    t.field("nosInput", &VEKO_Inputs::nosInput);
    t.field("mouseInput", &VEKO_Inputs::mouseInput);
}

bool VEKO_Inputs::Sanitize() {
    bool changed = false;
    // Only NaN and the infinities are replaced: a steerInput of 3 is finite and stays 3. The mouse
    // vector is checked per axis, so a bad x leaves y alone.
    for (float* v : {&throttleInput, &brakeInput, &steerInput, &handbrakeInput, &clutchInput, &nosInput, &mouseInput.x,
                     &mouseInput.y}) {
        if (!std::isfinite(*v)) {
            *v = 0.0f;
            changed = true;
        }
    }
    return changed;
}
