#pragma once
// The tuning part of a car's loadout: suspension per axle, camber, and the
// driving-aid and colour choices the garage carries for the car. Lengths in
// m, spring forces in N/m, dampers in N·s/m, camber in degrees; a target is
// the ride height 0..1 (the wheels' spring target is 1 minus it).

#include "platform/data/JsonRecord.h"
#include "platform/math/Color.h"

namespace platform {
// A colour in a stored record is {"r","g","b","a"}.
PLATFORM_JSON_RECORD(Color, r, g, b, a)
} // namespace platform

struct VEKO_CustomizationData {
    VEKO_CustomizationData() = default;
    VEKO_CustomizationData(bool initialized, bool counterSteering, bool steeringLimiter, bool ABS, bool ESP, bool TCS,
                           bool SH, float suspensionDistanceFront, float suspensionDistanceRear,
                           float suspensionSpringForceFront, float suspensionSpringForceRear,
                           float suspensionDamperFront, float suspensionDamperRear, float suspensionTargetFront,
                           float suspensionTargetRear, float cambersFront, float cambersRear,
                           float gearShiftingThreshold, float clutchThreshold, bool NOS, bool revLimiter,
                           bool automaticTransmission, platform::Color headlightColor,
                           platform::Color wheelSmokeColor);

    bool initialized = false;                  // holds values taken from or applied to a car
    float suspensionDistanceFront = 0.2f;      // m of travel
    float suspensionDistanceRear = 0.2f;       // m
    float suspensionSpringForceFront = 55000;  // N/m
    float suspensionSpringForceRear = 55000;   // N/m
    float suspensionDamperFront = 3500;        // N·s/m
    float suspensionDamperRear = 3500;         // N·s/m
    float suspensionTargetFront = 0.5f;        // ride height 0..1
    float suspensionTargetRear = 0.5f;         // ride height 0..1
    float cambersFront = 0;                    // degrees
    float cambersRear = 0;                     // degrees
    float gearShiftingThreshold = 0.8f;        // carried for the gearbox
    float clutchThreshold = 0.1f;              // carried for the clutch
    bool counterSteering = true;
    bool steeringLimiter = true;
    bool ABS = false;
    bool ESP = false;
    bool TCS = false;
    bool SH = false;
    bool NOS = false;
    bool revLimiter = false;
    bool automaticTransmission = false;
    platform::Color headlightColor{1, 1, 1, 1};
    platform::Color wheelSmokeColor{1, 1, 1, 1};

    bool operator==(const VEKO_CustomizationData&) const = default;
};

PLATFORM_JSON_RECORD(VEKO_CustomizationData, initialized, suspensionDistanceFront, suspensionDistanceRear,
                     suspensionSpringForceFront, suspensionSpringForceRear, suspensionDamperFront,
                     suspensionDamperRear, suspensionTargetFront, suspensionTargetRear, cambersFront, cambersRear,
                     gearShiftingThreshold, clutchThreshold, counterSteering, steeringLimiter, ABS, ESP, TCS, SH, NOS,
                     revLimiter, automaticTransmission, headlightColor, wheelSmokeColor)
