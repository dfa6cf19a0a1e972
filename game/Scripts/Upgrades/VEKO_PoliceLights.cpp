/*
 * Picks the lit colour from game time each frame and moves the red and blue sets towards it while
 * sirenMode is On. StrobeAt depends on nothing but the time, so no strobe state is kept between
 * frames. SetSiren and OnRemoteMode both store the mode and switch the siren, but only the first
 * shares it.
 */
#include "Upgrades/VEKO_PoliceLights.h"

#include "Vehicle/VEKO_Audio.h"

#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

#include <cmath>

namespace {
const platform::Color kRed(1, 0, 0, 1);
const platform::Color kBlue(0, 0, 1, 1);
const platform::Color kDark(0, 0, 0, 0);
} // namespace

VEKO_PoliceLights::Strobe VEKO_PoliceLights::StrobeAt(double t) {
    // At t = 0.16 the slot is 3 % 3 = 0 in second 0, so red; at 1.07 it is 21 % 3 = 0 in second 1,
    // so blue; at 0.07 slot 1 is dark.
    const long long slot = static_cast<long long>(std::floor(20.0 * t)) % 3;
    const long long second = static_cast<long long>(std::floor(t)) % 2;
    if (slot != 0) return Strobe::Dark;
    return second == 0 ? Strobe::Red : Strobe::Blue;
}

void VEKO_PoliceLights::SetSiren(SirenMode state) {
    sirenMode = state;
    Siren(state != SirenMode::Off);
    Share(static_cast<int>(state));
}

void VEKO_PoliceLights::OnRemoteMode(int mode) {
    sirenMode = static_cast<SirenMode>(mode);
    Siren(mode == 1);
}

void VEKO_PoliceLights::SwitchSiren(VEKO_Audio& audio, bool on) {
    if (on)
        audio.PoliceSirenAudio();
    else
        audio.StopPoliceSirenAudio();
}

void VEKO_PoliceLights::onFrame() {
    // A 0.01 s frame covers half the remaining gap; from 0.02 s up the lamps reach their target in
    // one frame.
    const float fraction = platform::Time::deltaTime() * kFadeRate;
    if (sirenMode == SirenMode::Off) {
        MoveLights(redLights, 0.0f, fraction);
        MoveLights(blueLights, 0.0f, fraction);
        SetEmission(redMaterials, kDark, false);
        SetEmission(blueMaterials, kDark, false);
        return;
    }
    // A value outside the enum leaves lamps and materials as they are.
    if (sirenMode != SirenMode::On) return;
    const Strobe strobe = StrobeAt(platform::Time::time());
    if (strobe == Strobe::Red) {
        // The blue set keeps what it had.
        MoveLights(redLights, 1.0f, fraction);
        SetEmission(redMaterials, kRed, true);
        return;
    }
    // Reached in blue and dark slots alike, so red goes out in both.
    MoveLights(redLights, 0.0f, fraction);
    SetEmission(redMaterials, kDark, false);
    const bool blue = strobe == Strobe::Blue;
    MoveLights(blueLights, blue ? 1.0f : 0.0f, fraction);
    SetEmission(blueMaterials, blue ? kBlue : kDark, blue);
}

PLATFORM_REGISTER_ENUM(SirenMode, "Off", "On");
PLATFORM_REGISTER_COMPONENT(VEKO_PoliceLights, VEKO_LightBar) {
    t.field("sirenMode", &VEKO_PoliceLights::sirenMode);
    t.field("redLights", &VEKO_PoliceLights::redLights);
    t.field("blueLights", &VEKO_PoliceLights::blueLights);
    t.field("redMaterials", &VEKO_PoliceLights::redMaterials);
    t.field("blueMaterials", &VEKO_PoliceLights::blueMaterials);
}
