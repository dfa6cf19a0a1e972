/*
 * Drives the lamps and glow from girofarMode every frame, so a new mode shows on the next frame
 * without further calls. SetGirofar also switches the siren and shares the mode, while
 * OnRemoteMode applies a received mode without sending it on.
 */
#include "Upgrades/VEKO_Girofar.h"

#include "Vehicle/VEKO_Audio.h"

#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

#include <cmath>

float VEKO_Girofar::Pulse(double t) {
    // At t = 0.125 the fmod gives 0.5, which lies 0.5 from 1, so the result is 0.5; at t = 0.5 it
    // wraps to 0 and so does the result.
    return static_cast<float>(1.0 - std::fabs(std::fmod(4.0 * t, 2.0) - 1.0));
}

void VEKO_Girofar::SetGirofar(GirofarMode state) {
    girofarMode = state;
    Siren(state != GirofarMode::Off);
    Share(static_cast<int>(state));
}

void VEKO_Girofar::OnRemoteMode(int mode) {
    girofarMode = static_cast<GirofarMode>(mode);
    Siren(mode == 1);
}

void VEKO_Girofar::SwitchSiren(VEKO_Audio& audio, bool on) {
    if (on)
        audio.GirofarSirenAudio();
    else
        audio.StopGirofarSirenAudio();
}

void VEKO_Girofar::onFrame() {
    float target = 0.0f;
    if (girofarMode == GirofarMode::On)
        target = Pulse(platform::Time::time());
    else if (girofarMode != GirofarMode::Off)
        return;
    MoveLights(girofarLights, target, platform::Time::deltaTime() * kFadeRate);
    // The glow takes the target directly, while the lamps trail behind it.
    SetEmission(girofarMaterials, platform::Color(0, 0, 1, 1) * target, target > 0.0f);
}

PLATFORM_REGISTER_ENUM(GirofarMode, "Off", "On");
PLATFORM_REGISTER_COMPONENT(VEKO_Girofar, VEKO_LightBar) {
    t.field("girofarMode", &VEKO_Girofar::girofarMode);
    t.field("girofarLights", &VEKO_Girofar::girofarLights);
    t.field("girofarMaterials", &VEKO_Girofar::girofarMaterials);
}
