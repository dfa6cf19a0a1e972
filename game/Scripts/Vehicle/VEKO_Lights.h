#pragma once
// The car's lamps and their switches. The beam and indicator flags are
// written by the input module (player car) or the online sync (remote
// cars); brake and reverse are derived here every frame from the car.
//
// indicatorTimer is the one blink clock of the car: the lamps and the HUD's
// indicator and hazard lamps read it. It runs only while an indicator or
// the hazard is on (0 otherwise), so every new blink starts lit, and wraps
// at 1 s; the lit phase is its first half.

#include "Base/VEKO_Component.h"

#include <vector>

class VEKO_Light;

class VEKO_Lights : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Lights)
public:
    int executionPriority() const override { return -5; }

    // Reset on enabling or disabling: the blink clock restarts.
    void Reload() { indicatorTimer = 0.0f; }
    // Adds a lamp that registered with the car, once.
    void RegisterLight(VEKO_Light* light);
    // Replaces the list with every lamp below this module, inactive ones included.
    void GetAllLights();
    // New lists of the registered lamps by role, in list order.
    std::vector<VEKO_Light*> Headlights() const;   // low and high beams
    std::vector<VEKO_Light*> Brakelights() const;  // brake and tail lamps
    std::vector<VEKO_Light*> Reverselights() const;
    std::vector<VEKO_Light*> Indicatorlights() const; // left and right

    // Advances the blink clock by frameSeconds (see above).
    void AdvanceIndicatorTimer(float frameSeconds);

    static constexpr float BRAKE_LIGHT_INPUT = 0.1f; // applied brake input that lights the brake lamps
    static constexpr float BLINK_PERIOD = 1.0f;      // s per indicator blink

    std::vector<platform::Ref<VEKO_Light>> lights;
    bool lowBeamHeadlights = false;
    bool highBeamHeadlights = false;
    bool brakeLights = false;   // the car's applied brake input >= BRAKE_LIGHT_INPUT
    bool reverseLights = false; // the car is reversing
    bool indicatorsLeft = false;
    bool indicatorsRight = false;
    bool indicatorsAll = false; // hazard
    float indicatorTimer = 0.0f; // s into the current blink, 0 <= t < BLINK_PERIOD
    bool tailLightFound = false;     // a tail lamp registered
    bool highBeamLightFound = false; // a high-beam lamp registered
    bool highBeamWithLowBeamOnly = false; // high beams light only together with low beams

protected:
    void onFrame() override;
};
