#pragma once
// Torque handed from one drivetrain stage to the next. One record per
// producing stage, owned by it and reused every step.

struct VEKO_Output {
    float NM = 0.0f;  // torque for the next stage, N·m, signed
    float RPM = 0.0f; // carried along; no stage writes or reads it
};
