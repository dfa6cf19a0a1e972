#pragma once
// A pulsing blue beacon with its siren: while on the lamps follow a
// triangle wave from 0 up to 1 and back every 0.5 s of game time; off they
// fade to dark at 20 × the frame time per frame and the siren stops at once.

#include "Upgrades/VEKO_LightBar.h"

enum class GirofarMode { Off, On };

class VEKO_Girofar : public VEKO_LightBar {
    PLATFORM_COMPONENT(VEKO_Girofar)
public:
    static constexpr const char* RPC_SET_GIROFAR_STATE = "RPC_SetGirofarState";
    static constexpr float kFadeRate = 20.0f; // fraction of the way per second

    // The wave's value at game time t (s): 0 at t = 0, 1 at 0.25 s.
    static float Pulse(double t);

    void SetGirofar(GirofarMode state);
    bool GetGirofar() const { return girofarMode == GirofarMode::On; }

    GirofarMode girofarMode = GirofarMode::Off;
    std::vector<platform::Ref<platform::Light>> girofarLights;
    std::vector<platform::Ref<platform::Renderer>> girofarMaterials;

protected:
    const char* Method() const override { return RPC_SET_GIROFAR_STATE; }
    void OnRemoteMode(int mode) override;
    bool SirenWanted() const override { return girofarMode == GirofarMode::On; }
    void SwitchSiren(VEKO_Audio& audio, bool on) override;
    void onFrame() override;
};
