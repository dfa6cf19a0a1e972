/*
 * Loads the global settings asset, picks the active behaviour preset from it and registers its
 * fields. Instance() gives the loaded asset, while car modules work on the copy made from it by
 * VEKO_RuntimeSettings. That copy is a separate object: changing behaviorSelectedIndex on one does
 * not change what SelectedBehaviorType() returns on the other. Nested types such as the lamp
 * defaults and the controller enumeration are registered in their own source files.
 */
#include "Data Assets/VEKO_Settings.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/physics/PhysicsMaterial.h"

// Tries the load again on each call for as long as the reference is missing; callers must expect
// null.
VEKO_Settings* VEKO_Settings::Instance() {
    if (instance.missing()) instance = platform::Resources::load<VEKO_Settings>("VEKO_Settings");
    return instance.get();
}

// Reads the list of the object it is called on, so the result is null for an empty list even at
// the default index 0. With three presets, indexes 0 to 2 give a preset, while -1 and 3 give null.
BehaviorType* VEKO_Settings::SelectedBehaviorType() {
    // Null here means that no preset applies; the selected index keeps its value for when the
    // override is switched on again.
    if (!overrideBehavior) return nullptr;
    // The game only selects existing presets; an index outside the list gives none.
    if (behaviorSelectedIndex < 0 || behaviorSelectedIndex >= static_cast<int>(behaviorTypes.size())) return nullptr;
    // Points into the vector, not to a copy: edits change the stored preset, and adding or
    // removing presets can leave the pointer dangling.
    return &behaviorTypes[static_cast<size_t>(behaviorSelectedIndex)];
}

// The quoted names are what the registry knows the fields by, so they have to stay the same when a
// C++ member is renamed.
PLATFORM_REGISTER_ASSET(VEKO_Settings, platform::Asset) {
    t.field("instanceId", &VEKO_Settings::instanceId);
    t.field("multithreading", &VEKO_Settings::multithreading);
    t.field("behaviorSelectedIndex", &VEKO_Settings::behaviorSelectedIndex);
    t.field("overrideFPS", &VEKO_Settings::overrideFPS);
    t.field("overrideFixedTimeStep", &VEKO_Settings::overrideFixedTimeStep);
    // In seconds per step: the default 0.02 makes 50 physics steps a second.
    t.field("fixedTimeStep", &VEKO_Settings::fixedTimeStep);
    // In radians per second, unlike driftMaxAngularVelocity in the presets, which is in degrees.
    // The default 6 is about 344 degrees per second.
    t.field("maxAngularVelocity", &VEKO_Settings::maxAngularVelocity);
    t.field("maxFPS", &VEKO_Settings::maxFPS);
    t.field("overrideBehavior", &VEKO_Settings::overrideBehavior);
    // Empty unless the data fills it, so settings built from the defaults have no preset to select
    // although overrideBehavior starts as true.
    t.field("behaviorTypes", &VEKO_Settings::behaviorTypes);
    t.field("useFixedWheelColliders", &VEKO_Settings::useFixedWheelColliders);
    t.field("autoReset", &VEKO_Settings::autoReset);
    t.field("useTelemetry", &VEKO_Settings::useTelemetry);
    t.field("useInputDebugger", &VEKO_Settings::useInputDebugger);
    t.field("useMPH", &VEKO_Settings::useMPH);
    t.field("autoSaveLoadInputRebind", &VEKO_Settings::autoSaveLoadInputRebind);
    t.field("mobileController", &VEKO_Settings::mobileController);
    t.field("mobileControllerEnabled", &VEKO_Settings::mobileControllerEnabled);
    t.field("gyroSensitivity", &VEKO_Settings::gyroSensitivity);
    t.field("setLayers", &VEKO_Settings::setLayers);
    // Layers are held by name, not by number.
    t.field("VEKOLayer", &VEKO_Settings::VEKOLayer);
    t.field("VEKOWheelColliderLayer", &VEKO_Settings::VEKOWheelColliderLayer);
    t.field("VEKODetachablePartLayer", &VEKO_Settings::VEKODetachablePartLayer);
    t.field("VEKOPropLayer", &VEKO_Settings::VEKOPropLayer);
    t.field("VEKOObstacleLayer", &VEKO_Settings::VEKOObstacleLayer);
    t.field("useHeadLightsAsVertexLights", &VEKO_Settings::useHeadLightsAsVertexLights);
    t.field("useBrakeLightsAsVertexLights", &VEKO_Settings::useBrakeLightsAsVertexLights);
    t.field("useReverseLightsAsVertexLights", &VEKO_Settings::useReverseLightsAsVertexLights);
    t.field("useIndicatorLightsAsVertexLights", &VEKO_Settings::useIndicatorLightsAsVertexLights);
    t.field("useOtherLightsAsVertexLights", &VEKO_Settings::useOtherLightsAsVertexLights);
    // A struct held by value, so a copy of the settings has its own lamp defaults.
    t.field("lightsSetupData", &VEKO_Settings::lightsSetupData);
    t.field("lightBox", &VEKO_Settings::lightBox);
    t.field("VEKOMainCamera", &VEKO_Settings::VEKOMainCamera);
    t.field("VEKOHoodCamera", &VEKO_Settings::VEKOHoodCamera);
    t.field("VEKOWheelCamera", &VEKO_Settings::VEKOWheelCamera);
    t.field("VEKOCinematicCamera", &VEKO_Settings::VEKOCinematicCamera);
    t.field("VEKOFixedCamera", &VEKO_Settings::VEKOFixedCamera);
    t.field("VEKOCanvas", &VEKO_Settings::VEKOCanvas);
    t.field("VEKOTelemetry", &VEKO_Settings::VEKOTelemetry);
    t.field("audioMixer", &VEKO_Settings::audioMixer);
    t.field("engineLowClipOn", &VEKO_Settings::engineLowClipOn);
    t.field("engineLowClipOff", &VEKO_Settings::engineLowClipOff);
    t.field("engineMedClipOn", &VEKO_Settings::engineMedClipOn);
    t.field("engineMedClipOff", &VEKO_Settings::engineMedClipOff);
    t.field("engineHighClipOn", &VEKO_Settings::engineHighClipOn);
    t.field("engineHighClipOff", &VEKO_Settings::engineHighClipOff);
    t.field("engineIdleClipOn", &VEKO_Settings::engineIdleClipOn);
    t.field("engineIdleClipOff", &VEKO_Settings::engineIdleClipOff);
    t.field("engineStartClip", &VEKO_Settings::engineStartClip);
    t.field("reversingClip", &VEKO_Settings::reversingClip);
    t.field("windClip", &VEKO_Settings::windClip);
    t.field("brakeClip", &VEKO_Settings::brakeClip);
    t.field("wheelDeflateClip", &VEKO_Settings::wheelDeflateClip);
    t.field("wheelInflateClip", &VEKO_Settings::wheelInflateClip);
    t.field("wheelFlatClip", &VEKO_Settings::wheelFlatClip);
    t.field("indicatorClip", &VEKO_Settings::indicatorClip);
    t.field("bumpClip", &VEKO_Settings::bumpClip);
    t.field("NOSClip", &VEKO_Settings::NOSClip);
    t.field("turboClip", &VEKO_Settings::turboClip);
    // The gear, crash, blowout and exhaust-flame sounds are lists of names and may be empty; the
    // other sounds are single names.
    t.field("gearClips", &VEKO_Settings::gearClips);
    t.field("crashClips", &VEKO_Settings::crashClips);
    t.field("blowoutClip", &VEKO_Settings::blowoutClip);
    t.field("exhaustFlameClips", &VEKO_Settings::exhaustFlameClips);
    t.field("contactParticles", &VEKO_Settings::contactParticles);
    t.field("scratchParticles", &VEKO_Settings::scratchParticles);
    t.field("wheelSparkleParticles", &VEKO_Settings::wheelSparkleParticles);
    t.field("exhaustGas", &VEKO_Settings::exhaustGas);
    t.field("skidmarksManager", &VEKO_Settings::skidmarksManager);
    t.field("wheelBlur", &VEKO_Settings::wheelBlur);
    t.field("lensFlareData", &VEKO_Settings::lensFlareData);
    // Separate from the field of the same name inside lightsSetupData; setting one leaves the
    // other alone.
    t.field("flare", &VEKO_Settings::flare);
    t.field("flarePrefab", &VEKO_Settings::flarePrefab);
    t.field("volumeProfile", &VEKO_Settings::volumeProfile);
    t.field("defaultDecalMaterial", &VEKO_Settings::defaultDecalMaterial);
    t.field("defaultNeonMaterial", &VEKO_Settings::defaultNeonMaterial);
    // A plain pointer that starts as null, so it stays unset unless the data names a material.
    t.field("vehicleColliderMaterial", &VEKO_Settings::vehicleColliderMaterial);
    t.field("foldGeneralSettings", &VEKO_Settings::foldGeneralSettings);
    t.field("foldBehaviorSettings", &VEKO_Settings::foldBehaviorSettings);
    t.field("foldControllerSettings", &VEKO_Settings::foldControllerSettings);
    t.field("foldUISettings", &VEKO_Settings::foldUISettings);
    t.field("foldWheelPhysics", &VEKO_Settings::foldWheelPhysics);
    t.field("foldOptimization", &VEKO_Settings::foldOptimization);
    t.field("foldTagsAndLayers", &VEKO_Settings::foldTagsAndLayers);
    t.field("foldExtensions", &VEKO_Settings::foldExtensions);
    t.field("resourcesSettings", &VEKO_Settings::resourcesSettings);
}
