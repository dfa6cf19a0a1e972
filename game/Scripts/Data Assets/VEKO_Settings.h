#pragma once
// Global vehicle settings with the behaviour presets. Car modules read the
// shared runtime copy (VEKO_RuntimeSettings), never this loaded asset,
// except where noted by the reader.
//
// Sounds, materials, flares and the mixer have no engine type yet: they
// are kept as resource names. Object templates are template references
// ("@Name").

#include "Data Assets/BehaviorType.h"
#include "Data Assets/MobileController.h"
#include "Data Assets/VEKO_LightSetupData.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/data/Asset.h"

#include <string>
#include <vector>

namespace platform {
class PhysicsMaterial;
}

class VEKO_Settings : public platform::Asset {
    PLATFORM_ASSET(VEKO_Settings)
public:
    using BehaviorType = ::BehaviorType;
    using MobileController = ::MobileController;
    using TemplateRef = platform::Ref<platform::Object>;

    // The loaded asset "VEKO_Settings"; none when missing.
    static VEKO_Settings* Instance();
    // behaviorTypes[behaviorSelectedIndex] while overrideBehavior is set;
    // none otherwise or when the index is outside the list.
    BehaviorType* SelectedBehaviorType();

    static inline platform::Ref<VEKO_Settings> instance;
    int instanceId = 0;

    bool multithreading = true;
    int behaviorSelectedIndex = 0;
    bool overrideFPS = true;
    bool overrideFixedTimeStep = true;
    float fixedTimeStep = 0.02f;          // physics step, s
    float maxAngularVelocity = 6.0f;      // rad/s
    int maxFPS = 120;
    bool overrideBehavior = true;
    std::vector<BehaviorType> behaviorTypes;
    bool useFixedWheelColliders = true;
    bool autoReset = true;
    bool useTelemetry = false;
    bool useInputDebugger = false;
    bool useMPH = false;
    bool autoSaveLoadInputRebind = true;
    MobileController mobileController = MobileController::TouchScreen;
    bool mobileControllerEnabled = false;
    float gyroSensitivity = 2.5f;
    bool setLayers = true;
    std::string VEKOLayer = "VEKO_Vehicle";
    std::string VEKOWheelColliderLayer = "VEKO_WheelCollider";
    std::string VEKODetachablePartLayer = "VEKO_DetachablePart";
    std::string VEKOPropLayer = "VEKO_Prop";
    std::string VEKOObstacleLayer = "VEKO_Obstacle";
    bool useHeadLightsAsVertexLights = false;
    bool useBrakeLightsAsVertexLights = true;
    bool useReverseLightsAsVertexLights = true;
    bool useIndicatorLightsAsVertexLights = true;
    bool useOtherLightsAsVertexLights = true;
    VEKO_LightSetupData lightsSetupData;
    TemplateRef lightBox;
    TemplateRef VEKOMainCamera;
    TemplateRef VEKOHoodCamera;
    TemplateRef VEKOWheelCamera;
    TemplateRef VEKOCinematicCamera;
    TemplateRef VEKOFixedCamera;
    TemplateRef VEKOCanvas;
    TemplateRef VEKOTelemetry;
    std::string audioMixer;               // mixer group name
    std::string engineLowClipOn;          // sound names
    std::string engineLowClipOff;
    std::string engineMedClipOn;
    std::string engineMedClipOff;
    std::string engineHighClipOn;
    std::string engineHighClipOff;
    std::string engineIdleClipOn;
    std::string engineIdleClipOff;
    std::string engineStartClip;
    std::string reversingClip;
    std::string windClip;
    std::string brakeClip;
    std::string wheelDeflateClip;
    std::string wheelInflateClip;
    std::string wheelFlatClip;
    std::string indicatorClip;
    std::string bumpClip;
    std::string NOSClip;
    std::string turboClip;
    std::vector<std::string> gearClips;
    std::vector<std::string> crashClips;
    std::vector<std::string> blowoutClip;
    std::vector<std::string> exhaustFlameClips;
    TemplateRef contactParticles;
    TemplateRef scratchParticles;
    TemplateRef wheelSparkleParticles;
    TemplateRef exhaustGas;
    TemplateRef skidmarksManager;
    TemplateRef wheelBlur;
    std::string lensFlareData;            // flare asset name
    std::string flare;
    TemplateRef flarePrefab;
    TemplateRef volumeProfile;            // rendering-volume profile template
    std::string defaultDecalMaterial;     // material names
    std::string defaultNeonMaterial;
    platform::PhysicsMaterial* vehicleColliderMaterial = nullptr; // of car bodies
    // Authoring-tool display flags; no run-time effect.
    bool foldGeneralSettings = false;
    bool foldBehaviorSettings = false;
    bool foldControllerSettings = false;
    bool foldUISettings = false;
    bool foldWheelPhysics = false;
    bool foldOptimization = false;
    bool foldTagsAndLayers = false;
    bool foldExtensions = false;
    bool resourcesSettings = false;
};
