#pragma once
// The driver input record of one frame. Producers (the input manager, the AI
// driver, the replay, the online sync) each own one and hand it on by
// shared pointer, so a reader always sees the owner's latest values and a
// record outlives whichever holder drops it last.

#include "platform/math/Vec2.h"

#include <memory>

struct VEKO_Inputs {
    float throttleInput = 0.0f;  // accelerator pedal, 0..1
    float brakeInput = 0.0f;     // brake pedal, 0..1
    float steerInput = 0.0f;     // steering, -1..1, negative to the left
    float handbrakeInput = 0.0f; // 0..1
    float clutchInput = 0.0f;    // clutch pedal, 0..1
    float nosInput = 0.0f;       // nitrous button, 0..1
    platform::Vec2 mouseInput;   // camera look delta, device units

    VEKO_Inputs() = default;
    VEKO_Inputs(float throttle, float brake, float steer, float handbrake, float clutch, float nos,
                platform::Vec2 mouse);

    // Every float to 0, mouseInput to (0, 0).
    void Clear();
    // Every value that is not a finite number to 0; true when one was.
    bool Sanitize();
};

using VEKO_InputsPtr = std::shared_ptr<VEKO_Inputs>;
