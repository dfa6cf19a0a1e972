/*
 * Builds a tuning record from explicit values for every member, replacing all the defaults in the
 * header; values are stored as given, without range checks.
 */
#include "Customization/VEKO_CustomizationData.h"

// The parameter order differs from the member order: the driving-aid flags follow initialized
// here, but come after clutchThreshold in the struct and its JSON. Since bool and float convert to
// each other implicitly, a misplaced argument can still compile: 0.2f passed second becomes
// counterSteering = true, not a suspension distance.
VEKO_CustomizationData::VEKO_CustomizationData(
    bool initialized_, bool counterSteering_, bool steeringLimiter_, bool ABS_, bool ESP_, bool TCS_, bool SH_,
    float suspensionDistanceFront_, float suspensionDistanceRear_, float suspensionSpringForceFront_,
    float suspensionSpringForceRear_, float suspensionDamperFront_, float suspensionDamperRear_,
    float suspensionTargetFront_, float suspensionTargetRear_, float cambersFront_, float cambersRear_,
    float gearShiftingThreshold_, float clutchThreshold_, bool NOS_, bool revLimiter_, bool automaticTransmission_,
    platform::Color headlightColor_, platform::Color wheelSmokeColor_)
    : initialized(initialized_), suspensionDistanceFront(suspensionDistanceFront_),
      suspensionDistanceRear(suspensionDistanceRear_), suspensionSpringForceFront(suspensionSpringForceFront_),
      suspensionSpringForceRear(suspensionSpringForceRear_), suspensionDamperFront(suspensionDamperFront_),
      suspensionDamperRear(suspensionDamperRear_), suspensionTargetFront(suspensionTargetFront_),
      suspensionTargetRear(suspensionTargetRear_), cambersFront(cambersFront_), cambersRear(cambersRear_),
      gearShiftingThreshold(gearShiftingThreshold_), clutchThreshold(clutchThreshold_),
      counterSteering(counterSteering_), steeringLimiter(steeringLimiter_), ABS(ABS_), ESP(ESP_), TCS(TCS_), SH(SH_),
      NOS(NOS_), revLimiter(revLimiter_), automaticTransmission(automaticTransmission_),
      headlightColor(headlightColor_), wheelSmokeColor(wheelSmokeColor_) {}
