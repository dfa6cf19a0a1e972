#pragma once
// Red and blue police strobes with their siren. Game time is cut into
// 1/20 s slots and the lamps are lit in one slot of three: red in even
// seconds, blue in odd ones. Lamps move towards their target at 50 × the
// frame time per frame.

#include "Upgrades/VEKO_LightBar.h"

enum class SirenMode { Off, On };

class VEKO_PoliceLights : public VEKO_LightBar {
    PLATFORM_COMPONENT(VEKO_PoliceLights)
public:
    static constexpr const char* RPC_SET_SIREN_STATE = "RPC_SetSirenState";
    static constexpr float kFadeRate = 50.0f; // fraction of the way per second

    enum class Strobe { Red, Blue, Dark };
    // Which colour is lit at game time t (s).
    static Strobe StrobeAt(double t);

    void SetSiren(SirenMode state);
    bool GetSiren() const { return sirenMode == SirenMode::On; }

    SirenMode sirenMode = SirenMode::Off;
    std::vector<platform::Ref<platform::Light>> redLights, blueLights;
    std::vector<platform::Ref<platform::Renderer>> redMaterials, blueMaterials;

protected:
    const char* Method() const override { return RPC_SET_SIREN_STATE; }
    void OnRemoteMode(int mode) override;
    bool SirenWanted() const override { return sirenMode == SirenMode::On; }
    void SwitchSiren(VEKO_Audio& audio, bool on) override;
    void onFrame() override;
};
