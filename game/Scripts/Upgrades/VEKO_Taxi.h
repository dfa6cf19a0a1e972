#pragma once
// A taxi roof sign: green while free (Off), red while taken (On). The lamps
// switch at once when the mode changes. In the main menu the sign keeps its
// authored look until the mode first changes.

#include "Upgrades/VEKO_LightBar.h"

enum class TaxiMode { Off, On };

class VEKO_Taxi : public VEKO_LightBar {
    PLATFORM_COMPONENT(VEKO_Taxi)
public:
    static constexpr const char* RPC_SET_TAXI_STATE = "RPC_SetTaxiState";
    static constexpr float kLitIntensity = 0.8f;

    void SetTaxi(TaxiMode state);
    bool GetTaxi() const { return taxiMode == TaxiMode::On; }

    TaxiMode taxiMode = TaxiMode::Off;
    std::vector<platform::Ref<platform::Light>> greenTaxiLights, redTaxiLights;
    std::vector<platform::Ref<platform::Renderer>> greenTaxiMaterials, redTaxiMaterials;
    TaxiMode lastTaxiMode = TaxiMode::Off;

protected:
    const char* Method() const override { return RPC_SET_TAXI_STATE; }
    void OnRemoteMode(int mode) override { taxiMode = static_cast<TaxiMode>(mode); }
    void onStart() override;
    void onFrame() override;

private:
    void Apply();
};
