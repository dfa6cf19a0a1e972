#pragma once
// Orange marker lights: while on they flash for blinkOnTime once every
// blinkOnTime + blinkOffTime (0.1 s every 1.1 s by default), the first
// flash at once.

#include "Upgrades/VEKO_LightBar.h"

enum class GabaritMode { Off, On };

class VEKO_Gabarit : public VEKO_LightBar {
    PLATFORM_COMPONENT(VEKO_Gabarit)
public:
    static constexpr const char* RPC_SET_GABARIT_STATE = "RPC_SetGabaritState";
    static constexpr float kLitIntensity = 0.5f;

    void SetGabarit(GabaritMode state);
    bool GetGabarit() const { return gabaritMode == GabaritMode::On; }

    GabaritMode gabaritMode = GabaritMode::Off;
    std::vector<platform::Ref<platform::Light>> leftGabaritLights, rightGabaritLights;
    std::vector<platform::Ref<platform::Renderer>> gabaritMaterials;
    float blinkOnTime = 0.1f;  // s lit
    float blinkOffTime = 1.0f; // s dark between flashes
    float timer = 0.0f;        // s into the current flash cycle

protected:
    const char* Method() const override { return RPC_SET_GABARIT_STATE; }
    void OnRemoteMode(int mode) override;
    void onFrame() override;

private:
    void Show(bool lit);
};
