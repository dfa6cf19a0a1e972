/*
 * Flashes the marker lights from a timer that advances per frame while the mode is on. SetGabarit
 * changes the mode locally and shares it, OnRemoteMode takes over a received one, and onFrame
 * turns mode and timer into light through Show.
 */
#include "Upgrades/VEKO_Gabarit.h"

#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

namespace {
const platform::Color kOrange(1.0f, 0.647f, 0.0f, 1.0f);
}

void VEKO_Gabarit::SetGabarit(GabaritMode state) {
    // A marker switched on flashes at once, whatever the last cycle left.
    if (state != gabaritMode) timer = 0.0f;
    gabaritMode = state;
    Share(static_cast<int>(state));
}

// Sets the same state as SetGabarit but does not call Share, so a received mode is not sent out
// again.
void VEKO_Gabarit::OnRemoteMode(int mode) {
    const auto state = static_cast<GabaritMode>(mode);
    if (state != gabaritMode) timer = 0.0f;
    gabaritMode = state;
}

void VEKO_Gabarit::onFrame() {
    if (gabaritMode != GabaritMode::Off) {
        timer += platform::Time::deltaTime();
        if (timer <= blinkOnTime) {
            Show(true);
            return;
        }
        // With 0.1 s lit and 1.0 s dark, a timer of 0.08 is lit, 0.12 is dark and 1.12 starts
        // over. The frame that resets leaves the lights as they were, and the flash begins on the
        // next one.
        if (timer > blinkOnTime + blinkOffTime) {
            timer = 0.0f;
            return;
        }
    }
    // Reached in the dark part of the cycle and on each frame while the mode is off, so switching
    // off needs no call of its own.
    Show(false);
}

void VEKO_Gabarit::Show(bool lit) {
    SetLights(leftGabaritLights, lit ? kLitIntensity : 0.0f);
    SetLights(rightGabaritLights, lit ? kLitIntensity : 0.0f);
    SetEmission(gabaritMaterials, lit ? kOrange : platform::Color(0, 0, 0, 0), lit);
}

PLATFORM_REGISTER_ENUM(GabaritMode, "Off", "On");
PLATFORM_REGISTER_COMPONENT(VEKO_Gabarit, VEKO_LightBar) {
    t.field("gabaritMode", &VEKO_Gabarit::gabaritMode);
    t.field("leftGabaritLights", &VEKO_Gabarit::leftGabaritLights);
    t.field("rightGabaritLights", &VEKO_Gabarit::rightGabaritLights);
    t.field("gabaritMaterials", &VEKO_Gabarit::gabaritMaterials);
    t.field("blinkOnTime", &VEKO_Gabarit::blinkOnTime);
    t.field("blinkOffTime", &VEKO_Gabarit::blinkOffTime);
}
