#pragma once
// The player's driving camera. Follows one car in one of seven modes and
// runs after the cars (priority 5).
//
// The rig has three levels: this component's object (moved and turned by the
// modes), a child "Pivot" (collision shake; pushed back in the top view) and
// the render camera under the pivot. The hood, wheel, fixed and cinematic
// views parent this object to a rig that carries it.
//
// Angles in degrees, distances in metres, speeds in km/h, times in seconds.

#include "Base/VEKO_GenericComponent.h"
#include "Inputs/VEKO_Inputs.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"
#include "platform/time/Routine.h"

namespace platform {
class Camera;
}

class VEKO_CarController;
class VEKO_HoodCamera;
class VEKO_WheelCamera;
class VEKO_FixedCamera;
class VEKO_CinematicCamera;

class VEKO_Camera : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_Camera)
public:
    enum class CameraMode { TPS, FPS, WHEEL, FIXED, CINEMATIC, TOP, TRUCKTRAILER };
    enum class TPSMode { TPS1, TPS2 };
    static constexpr int kModeCount = 7;

    // The followed car and its lazily found mounts.
    struct CameraTarget {
        platform::Ref<VEKO_CarController> playerVehicle;
        VEKO_HoodCamera* HoodCamera();   // first hood mount under the car, cached
        VEKO_WheelCamera* WheelCamera(); // first wheel mount under the car, cached
    private:
        platform::Ref<VEKO_HoodCamera> _hoodCamera;
        platform::Ref<VEKO_WheelCamera> _wheelCamera;
    };

    int executionPriority() const override { return 5; }

    // ---- operations ------------------------------------------------------
    void SetTarget(VEKO_CarController* player);
    void RemoveTarget();
    void ResetCamera();
    void ChangeCamera();                  // next allowed mode of the cycle
    void ChangeCamera(CameraMode mode);   // takes effect in the next update
    void ToggleCamera(bool state) { isRendering = state; }
    // Orbit by a drag of delta pixels (only with useOrbitOnlyHolding).
    void OnDrag(const platform::Vec2& delta);
    bool IsCameraActive() const;

    platform::Vec3 GetPlayerPosition();
    platform::Quat GetPlayerRotation() const;
    VEKO_FixedCamera* FixedCamera() const;
    VEKO_CinematicCamera* CinematicCamera() const;
    VEKO_CarController* TargetCar() const { return cameraTarget.playerVehicle.get(); }

    // Occlusion from the player position to pos: the first hit (not a trigger,
    // not the target car) plus its normal x 0.2; zero when nothing is in between.
    platform::Vec3 Occluding(const platform::Vec3& from, const platform::Vec3& pos);

    // ---- rig ---------------------------------------------------------------
    CameraTarget cameraTarget;
    bool isRendering = true;                       // the render camera's object is shown
    platform::Ref<platform::Camera> actualCamera;  // first camera among the children
    platform::Ref<platform::Object> pivot;         // child "Pivot"
    VEKO_InputsPtr inputs;                         // the input manager's record, read each frame
    bool calculateCenterPosition = true;           // follow the car's centre instead of its origin

    // ---- mode ----------------------------------------------------------------
    CameraMode cameraMode = CameraMode::TPS;
    CameraMode lastCameraMode = CameraMode::TPS;
    TPSMode tPSMode = TPSMode::TPS2;
    bool useTopCameraMode = false;
    bool useHoodCameraMode = true;
    bool useWheelCameraMode = true;
    bool useFixedCameraMode = true;
    bool useCinematicCameraMode = true;
    bool useAutoChangeCamera = false;
    float autoChangeCameraTimer = 0.0f; // s
    int cameraSwitchCount = 0;          // position in the cycle

    // ---- chase -----------------------------------------------------------------
    float TPSDistance = 6.5f;          // m behind the focus point
    float TPSHeight = 1.5f;            // m above it
    float TPSRotationDamping = 0.5f;   // turn smoothing
    float TPSTiltMaximum = 15.0f;      // degrees
    float TPSTiltMultiplier = 1.0f;
    float TPSTiltAngle = 0.0f;         // degrees, last roll from lateral speed
    float TPSYaw = 0.0f;               // extra roll, degrees
    float TPSPitch = 7.5f;             // extra pitch, degrees
    bool TPSLockX = true;              // follow the car's pitch
    bool TPSLockY = true;              // yaw
    bool TPSLockZ = false;             // roll
    bool TPSFreeFall = true;           // freeze turning while airborne
    bool TPSDynamic = false;           // acceleration lag
    bool TPSAutoFocus = true;          // fit distance and height to the car
    bool TPSAutoReverse = true;        // look along the direction of travel
    bool TPSShake = true;
    platform::Vec3 TPSOffset{0.0f, 0.0f, 0.2f}; // focus offset in car space, m
    platform::Vec3 _TPSOffset;                   // its smoothed value, m
    platform::Vec3 TPSStartRotation;             // one-shot initial orbit (x pitch, y yaw), degrees
    platform::Quat TPSLastRotation;
    platform::Ref<platform::Object> TPSAccelerationPoint;
    platform::Vec3 acceleration;         // lag state, m/s per step, car axes
    platform::Vec3 lastVelocity;         // m/s, car axes
    platform::Vec3 acceleration_Smoothed;
    platform::Vec3 accelerationVelocity;
    float xVelocity = 0.0f, yVelocity = 0.0f, zVelocity = 0.0f; // TPS1 smoothing state, degrees/s
    int direction = 1;                   // last car direction seen by TPS1

    // ---- field of view ---------------------------------------------------------
    float targetFieldOfView = 60.0f; // degrees (the top view: orthographic size, m)
    float TPSMinimumFOV = 40.0f;     // at standstill
    float TPSMaximumFOV = 60.0f;     // at 260 km/h
    float hoodCameraFOV = 60.0f;
    float wheelCameraFOV = 60.0f;
    float minimumOrtSize = 10.0f;    // m, top view at standstill
    float maximumOrtSize = 20.0f;    // m, at 100 km/h

    // ---- top -------------------------------------------------------------------
    bool useOrthoForTopCamera = false;
    platform::Vec3 topCameraAngle{45.0f, 45.0f, 0.0f}; // degrees
    float topCameraDistance = 100.0f;                   // m
    float maximumZDistanceOffset = 10.0f;               // m of look-ahead at speed
    float topCameraDistanceOffset = 0.0f;               // m
    platform::Vec3 targetPosition;

    // ---- occlusion -------------------------------------------------------------
    bool useOcclusion = true;
    uint32_t occlusionLayerMask = 0xFFFFFFFFu;
    platform::Vec3 occluded; // last occlusion position; zero: none

    // ---- collision -------------------------------------------------------------
    platform::Vec3 collisionDirection;
    platform::Vec3 collisionPos;
    platform::Quat collisionRot;

    // ---- orbit -----------------------------------------------------------------
    float orbitX = 0.0f, orbitY = 0.0f;                   // degrees
    float orbitX_Smoothed = 0.0f, orbitY_Smoothed = 0.0f; // degrees
    float minOrbitY = -15.0f, maxOrbitY = 70.0f;          // degrees
    float orbitXSpeed = 100.0f, orbitYSpeed = 100.0f;     // degrees per 1000 px of drag
    float orbitSmooth = 25.0f;
    bool useOrbitInTPSCameraMode = true;
    bool useOrbitInHoodCameraMode = true;
    bool useOrbitOnlyHolding = true;  // pointer movement orbits only while orbitHolding
    bool orbitHolding = false;
    bool orbitReset = true;           // swing back behind the car after orbitResetTime
    float orbitResetTimer = 0.0f;     // s
    float oldOrbitX = 0.0f, oldOrbitY = 0.0f;
    bool lookBackNow = false;
    float zoomScroll = 0.0f, zoomScrollMultiplier = 5.0f, minimumScroll = 0.0f, maximumScroll = 5.0f; // m

    static constexpr float kOrbitResetTime = 2.0f;     // s after the last orbit move
    static constexpr float kOrbitResetSpeed = 10.0f;   // km/h needed to swing back
    static constexpr float kOcclusionRadius = 0.2f;    // m, sphere cast and wall clearance
    static constexpr float kAutoChangeInterval = 10.0f; // s

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;
    void onPhysicsStep() override;
    void onLateFrame() override;

private:
    void ORBIT();
    void TPS1();
    void TPS2();
    void FPS();
    void WHEEL();
    void FIXED();
    void CINEMATIC();
    void TOP();
    void TRUCKTRAILER();
    // Shared tail of the chase views: collision rest, last rotation, tilt and
    // pitch turn, shake. q: extra pitch from the acceleration lag.
    void CollisionRest(float decayRate);
    void ChaseTurnAndShake(float q);
    // Acceleration lag applied to a chase position; returns the extra pitch.
    float AccelerationLag(platform::Vec3& position, float pitchFactor);
    bool TrailerShown();
    // A shown trailer switches the chase views to the trailer view; true when it did.
    bool EnterTrailerView();
    bool FreeFalling();
    platform::Routine AutoFocus(float duration, platform::Object* first, platform::Object* second);
    void StartAutoFocus(float duration, platform::Object* first, platform::Object* second = nullptr);
    void AttachToRig(platform::Object* rig);

    platform::RoutineId _autoFocus = 0;
};
