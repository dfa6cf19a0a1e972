#pragma once
// Nitrous add-on: while the player holds the nitrous input with the throttle
// down, the engine torque is multiplied; the bottle empties over
// durationTime seconds of use and refills at regenerateRate seconds of use
// per second, starting regenerateTime seconds after the last use.
//
// The bottle is kept every frame; the boost is handed to the engine once per
// physics step (the engine's multiplier holds for one torque computation),
// so it is the same at any frame rate.

#include "Base/VEKO_Component.h"

class VEKO_Nos : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Nos)
public:
    // Reset on enabling or disabling: a full bottle, not in use.
    void Reload();

    bool nosInUse = false;        // nitrous is being used this frame
    float torqueMultiplier = 2.5f; // engine torque factor while in use
    float amount = 1.0f;          // fill level 0..1, shown by the HUD
    float durationTime = 3.0f;    // s of use in a full bottle
    float timer = 3.0f;           // s of use left
    float regenerateTime = 2.0f;  // s after use before refilling starts
    float regenerateTimer = 1.0f; // s since the last use
    float regenerateRate = 1.0f;  // s of use regained per second of refilling

protected:
    void onFrame() override;
    void onPhysicsStep() override;
};
