/*
 * Drives one wheel of a car on top of a physics wheel collider. Torque requests add up between
 * physics steps; onPhysicsStep trims them, writes them to the collider and clears them. The step's
 * order matters: wheel speed feeds the drive limits, the ground index picks the friction entry,
 * and the damping reads the drive torque just written. RPM and slip come from filters that move a
 * little on every read, so the physics step and the frame update share that state. The frame
 * update poses the wheel model through a pivot made at start. Flat, detached and repaired wheels
 * are handled by changing the collider's radius and enabled state.
 */
#include "Vehicle/VEKO_WheelCollider.h"

#include "Base/VEKO_GetBounds.h"
#include "Data Assets/VEKO_GroundMaterials.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_SkidmarksManager.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/core/Layers.h"
#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace math = platform::math;
using platform::Quat;
using platform::Vec3;

namespace {
// The rate is per read, not per second, so how fast a filter settles depends on how often its
// getter is called.
constexpr float kFilterRate = 0.15f;          // share of the distance the filters move per read
constexpr float kMinBrakeTorque = 5.0f;       // N·m; a smaller request releases the brake
constexpr float kMinMotorTorque = 1.0f;       // N·m; less is dropped
constexpr float kReverseSpinSpeed = 50.0f;    // km/h; drive torque against a wheel this fast is dropped
constexpr float kGearSpeedMargin = 1.02f;     // overtorque above this share of the gear's target speed
constexpr float kFullHandbrakeTorque = 1000.0f; // N·m that count as a full handbrake
constexpr float kNoDampingTorque = 100.0f;    // N·m of drive from which the wheel spins undamped
constexpr float kMinTyreTemp = 20.0f;         // °C
constexpr float kMaxTyreTemp = 125.0f;        // °C

// Fixed-wheel set-up: spin mass share of the body and the sub-stepping.
constexpr float kBodyMassPerWheelMass = 25.0f;
constexpr float kSubstepSpeed = 5.0f;         // m/s
constexpr int kSubstepsBelow = 4;
constexpr int kSubstepsAbove = 3;

// Sideways jolt of a deflating tyre, m/s² per unit of the random side.
constexpr float kDeflateJolt = 25.0f;

} // namespace

// ---- readings ---------------------------------------------------------------

platform::WheelCollider* VEKO_WheelCollider::WheelCollider() {
    // Looked up again on each call while the reference is missing. The result can still be null,
    // so callers check it or go through PhysicsWheelEnabled first.
    if (_wheelCollider.missing()) _wheelCollider = getComponent<platform::WheelCollider>();
    return _wheelCollider.get();
}

// Gate for the request methods: true means WheelCollider() is not null, which is why they
// dereference it without another test.
bool VEKO_WheelCollider::PhysicsWheelEnabled() {
    platform::WheelCollider* wheel = WheelCollider();
    return wheel && wheel->enabled();
}

// Each call on the ground moves the stored value 15 % of the way to the collider's RPM: from 0
// toward 100, successive reads give 15, 27.75 and about 38.6. In the air the value is frozen. An
// extra call therefore changes what later callers see.
float VEKO_WheelCollider::WheelRPM() {
    platform::WheelCollider* wheel = WheelCollider();
    if (!wheel) return 0.0f;
    if (wheel->isGrounded()) _filteredRpm += (wheel->rpm() - _filteredRpm) * kFilterRate;
    return _filteredRpm;
}

// Unlike the RPM, slip does not freeze in the air: its target becomes 0, so 0.4 fades to 0.34 and
// then 0.289 on the next reads.
float VEKO_WheelCollider::ForwardSlip() {
    platform::WheelCollider* wheel = WheelCollider();
    if (!wheel) return 0.0f;
    platform::WheelHit hit;
    const float target = wheel->getGroundHit(hit) ? hit.forwardSlip : 0.0f;
    _filteredForwardSlip += (target - _filteredForwardSlip) * kFilterRate;
    return _filteredForwardSlip;
}

// Same filter as ForwardSlip with its own stored value, so reading one slip does not move the
// other.
float VEKO_WheelCollider::SidewaysSlip() {
    platform::WheelCollider* wheel = WheelCollider();
    if (!wheel) return 0.0f;
    platform::WheelHit hit;
    const float target = wheel->getGroundHit(hit) ? hit.sidewaysSlip : 0.0f;
    _filteredSidewaysSlip += (target - _filteredSidewaysSlip) * kFilterRate;
    return _filteredSidewaysSlip;
}

// ---- requests -----------------------------------------------------------------

bool VEKO_WheelCollider::AcceptTorque(float torque, const char* kind) {
    // A missing or disabled collider refuses silently; the warning is kept for bad numbers.
    if (!PhysicsWheelEnabled()) return false;
    // Infinities are refused as well as NaN. Once added, a NaN would turn the whole sum for the
    // step into NaN.
    if (std::isfinite(torque)) return true;
    platform::Log::warning(std::string("Wheel ") + object().name() + " rejected a " + kind + " torque that is not a number.");
    return false;
}

// Callers may add several shares per step; ApplyMotorTorque uses the sum and sets it back to 0. A
// negative torque drives backward.
void VEKO_WheelCollider::AddMotorTorque(float torque) {
    if (AcceptTorque(torque, "motor")) motorTorque += torque;
}

void VEKO_WheelCollider::AddBrakeTorque(float torque) {
    if (AcceptTorque(torque, "brake")) brakeTorque += torque;
}

// Counts twice: as ordinary brake torque, and as a handbrake share that lowers sideways grip in
// UpdateFriction. 500 N·m adds a share of 0.5. Each call adds at most 1, but the sum of several
// calls is not capped here.
void VEKO_WheelCollider::AddHandbrakeTorque(float torque) {
    if (!AcceptTorque(torque, "handbrake")) return;
    brakeTorque += torque;
    handbrakeInput += math::clamp01(torque / kFullHandbrakeTorque);
}

// The sum is held within 0..1 and lasts until the end of the next physics step.
void VEKO_WheelCollider::AddNegativeFeedback(float intensity) {
    if (PhysicsWheelEnabled()) negativeFeedbackIntensity = math::clamp01(negativeFeedbackIntensity + intensity);
}

// Takes the steering angle of the car in degrees, positive to the right, and gives this wheel its
// own angle. With a wheelbase of 2.5 m, a track of 1.5 m and an angle of 30°, the turn radius is
// 4.33 m; the inner wheel gets about 34.9° and the outer one about 26.2°.
void VEKO_WheelCollider::ApplySteering(float angle) {
    if (!PhysicsWheelEnabled()) return;
    float steer = 0.0f;
    // Straight ahead has no turning centre; skipping it avoids dividing by tan(0).
    if (angle != 0.0f) {
        // Both wheels aim at one turning centre on the rear axle line; the
        // inner wheel turns more. atan2 keeps the inner wheel continuous past
        // 90° at extreme locks.
        const float turnRadius = wheelbase / std::tan(std::abs(angle) * math::DEG2RAD);
        const float halfTrack = trackWidth * 0.5f;
        const bool left = !OnRightSide();
        const bool inner = (angle > 0.0f) != left; // turning right: the right wheel is inside
        const float radius = inner ? turnRadius - halfTrack : turnRadius + halfTrack;
        steer = std::atan2(wheelbase, radius) * math::RAD2DEG * (angle > 0.0f ? 1.0f : -1.0f);
    }
    WheelCollider()->steerAngle = steer;
}

// Replaces the shape of the curve but keeps its stiffness, which UpdateFriction writes from the
// ground surface.
void VEKO_WheelCollider::SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                  float asymptoteValue) {
    if (!PhysicsWheelEnabled()) return;
    platform::WheelFrictionCurve& curve = WheelCollider()->forwardFriction;
    // The braced value is built before the assignment, so curve.stiffness still reads the old
    // stiffness.
    curve = {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, curve.stiffness};
}

void VEKO_WheelCollider::SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                   float asymptoteValue) {
    if (!PhysicsWheelEnabled()) return;
    platform::WheelFrictionCurve& curve = WheelCollider()->sidewaysFriction;
    curve = {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, curve.stiffness};
}

// ---- life cycle -------------------------------------------------------------------

void VEKO_WheelCollider::OnCreate() {
    VEKO_Component::OnCreate();
    // Seeded from the instance id, so each wheel has its own random sequence for the jolt in
    // Deflate.
    m_random.seed(static_cast<uint32_t>(instanceId()));
    // Returning here also skips the layer and the ground materials, so a wheel without a model is
    // left without a surface table.
    if (wheelModel.missing()) {
        platform::Log::error("Wheel model is not selected for " + object().name() + ". Disabling this wheelcollider.");
        setEnabled(false);
        return;
    }
    // Layer and wheel options come from the loaded settings asset.
    VEKO_Settings* settings = VEKO_Settings::Instance();
    if (!settings) settings = VEKOSettings();
    if (settings) {
        const int layer = platform::Layers::nameToLayer(settings->VEKOWheelColliderLayer);
        if (layer >= 0)
            object().setLayer(layer);
        else
            platform::Log::warning("Layer \"" + settings->VEKOWheelColliderLayer + "\" for wheels is not defined; " +
                                   object().name() + " keeps its layer.");
    }
    cachedGroundMaterials = VEKO_GroundMaterials::Instance();
    if (cachedGroundMaterials.missing()) cachedGroundMaterials = VEKOGroundMaterials();
    // Marks go to the scene's skid-mark manager when the scene has one; a
    // manager made after this wheel is picked up at the first mark.
    cachedSkidmarksManager = VEKO_SkidmarksManager::Registered();
}

void VEKO_WheelCollider::OnStart() {
    VEKO_Component::OnStart();
    // Runs before the early return below, so the model gets its pivot even when the fixed-wheel
    // settings are off.
    CreatePivot();
    VEKO_Settings* settings = VEKO_Settings::Instance();
    if (!settings) settings = VEKOSettings();
    platform::WheelCollider* wheel = WheelCollider();
    if (!wheel || !settings || !settings->useFixedWheelColliders) return;
    // A 1500 kg body gives each wheel 60 kg. Without a car or a body the collider keeps its own
    // mass.
    if (VEKO_CarController* car = CarController())
        if (platform::Rigidbody* body = car->Rigid()) wheel->mass = body->mass() / kBodyMassPerWheelMass;
    wheel->configureVehicleSubsteps(kSubstepSpeed, kSubstepsBelow, kSubstepsAbove);
}

// Puts a new object between the model and its parent and makes it the wheel model. Everything
// after this, such as AlignWheel and DetachWheel, works on the pivot; a second call would wrap the
// pivot in another one.
void VEKO_WheelCollider::CreatePivot() {
    platform::Object* model = wheelModel.get();
    if (!model) return;
    // The model turns about the centre of what it shows; a model with
    // nothing to measure turns about its own origin.
    platform::Bounds box;
    const Vec3 centre = VEKO_GetBounds::GetBounds(*model, box) ? box.center : model->position();
    platform::Object* pivot = platform::Runtime::current().createObject("Pivot_" + model->name());
    // The pivot takes the wheel's rotation, not the model's. AlignWheel later overwrites the
    // pivot's rotation, while the model keeps its own turn relative to it.
    pivot->setPositionAndRotation(centre, transform().rotation());
    // The pivot must join the model's parent before the model moves under the pivot; after that
    // move, model->parent() would be the pivot itself. Both moves keep the world pose.
    pivot->setParent(model->parent(), true);
    model->setParent(pivot, true);
    wheelModel = pivot;
}

// Clears pending requests, assist cuts, spin angle and bump values. The filtered RPM and slips,
// the tyre temperature and the flat state are kept.
void VEKO_WheelCollider::Reload() {
    motorTorque = brakeTorque = steerInput = handbrakeInput = 0.0f;
    negativeFeedbackIntensity = 0.0f;
    wheelRotation = 0.0f;
    cutTractionESP = cutTractionTCS = cutBrakeABS = 0.0f;
    bumpForce = oldForce = 0.0f;
    skidVolume = 0.0f;
    // -1 means no strip to continue, so the next skid mark starts a new one.
    lastSkidmark = -1;
    // A flat tyre keeps the radius it goes back to when inflated.
    if (!deflated) defRadius = -1.0f;
}

// ---- physics step -------------------------------------------------------------------

void VEKO_WheelCollider::onPhysicsStep() {
    platform::WheelCollider* wheel = WheelCollider();
    // A disabled wheel skips the whole step, including the clearing. Requests are refused
    // meanwhile, but a sum gathered just before disabling waits until the wheel is enabled again
    // or Reload runs.
    if (!wheel || !wheel->enabled()) return;
    // Must come first: OverTorque and the reverse-spin test in ApplyMotorTorque use this step's
    // speed.
    UpdateWheelSpeed();
    ApplyMotorTorque(*wheel);
    ApplyBrakeTorque(*wheel);
    // Sets groundIndex and wheelHit, which friction, skid marks and the bump value below all read.
    UpdateGroundMaterial(*wheel);
    UpdateFriction(*wheel);
    UpdateSkidmarks();
    UpdateTyreTemperature(platform::Time::deltaTime());
    UpdateSkidSound();
    // Cleared after ApplyMotorTorque has used it, so engine braking has to be requested again for
    // each step.
    negativeFeedbackIntensity = 0.0f;
}

// Gives a signed speed at the tread in km/h. With a radius of 0.35 m and a filtered 800 RPM it is
// 0.35 · 2π · 800 · 0.06, about 105.6 km/h. On the ground, the test and the formula each advance
// the RPM filter.
void VEKO_WheelCollider::UpdateWheelSpeed() {
    platform::WheelCollider* wheel = WheelCollider();
    if (std::abs(WheelRPM()) > 0.01f)
        wheelRPM2Speed = wheel->radius * 2.0f * math::PI * WheelRPM() * 0.06f; // m/min → km/h
    else
        wheelRPM2Speed = 0.0f;
}

// True means the wheel gets no drive. A wheel without a car, or with the engine off, counts as
// over the limit; without a gearbox only the engine and the car's top speed are checked.
bool VEKO_WheelCollider::OverTorque() {
    VEKO_CarController* car = CarController();
    if (!car) return true;
    if (!car->engineRunning) return true;
    if (car->absoluteSpeed() > car->maximumSpeed) return true;
    if (VEKO_Gearbox* gearbox = car->Gearbox()) {
        // Reverse runs on first gear's ratio, which alone would let a car
        // back up at first gear's top speed.
        if (gearbox->currentGearState.gearState == VEKO_Gearbox::GearState::InReverseGear &&
            std::abs(wheelRPM2Speed) > gearbox->maximumReverseSpeed)
            return true;
        // The limit follows this wheel's own speed, so a spinning wheel loses drive even when the
        // car is slow. With a gear target of 60 km/h, drive stops above 61.2 km/h. A gear outside
        // the table has no such limit.
        const std::vector<float>& targets = gearbox->TargetSpeeds();
        const int gear = gearbox->currentGear;
        if (gear >= 0 && gear < static_cast<int>(targets.size()) &&
            std::abs(wheelRPM2Speed) > kGearSpeedMargin * targets[static_cast<size_t>(gear)])
            return true;
    }
    return false;
}

// Takes the summed request through the assist cuts, the overtorque limit and engine braking, in
// that order, then writes it to the collider. The cuts shrink the torque toward 0 and cannot
// change its sign.
void VEKO_WheelCollider::ApplyMotorTorque(platform::WheelCollider& wheel) {
    float torque = motorTorque;
    if (torque >= 0.0f) {
        // Applies to forward drive alone. With 400 N·m, a sideways slip of 0.5 and a cut of 0.5,
        // 100 N·m go and 300 remain. The inner max keeps a negative cut from adding torque.
        if (cutTractionESP != 0.0f)
            torque = std::max(0.0f, torque - std::max(0.0f, torque * std::abs(SidewaysSlip()) * cutTractionESP));
        // Acts when the wheel turns the way it is driven and slips by more than 0.05.
        if (cutTractionTCS != 0.0f && std::abs(ForwardSlip()) > 0.05f && WheelRPM() >= 0.0f)
            torque = std::max(0.0f, torque - std::max(0.0f, torque * std::abs(ForwardSlip()) * cutTractionTCS));
    } else {
        // Mirror of the forward case: -400 N·m with a slip of 0.5 and a cut of 0.5 becomes -300,
        // and the min stops it from passing 0.
        if (cutTractionTCS != 0.0f && std::abs(ForwardSlip()) > 0.05f && WheelRPM() < 0.0f)
            torque = std::min(0.0f, torque + std::max(0.0f, -torque * std::abs(ForwardSlip()) * cutTractionTCS));
    }

    // Engine braking: the feedback blends the drive toward a reverse torque
    // of half the request.
    const bool over = OverTorque();
    // With 400 N·m asked for, feedback 0 leaves 400, feedback 0.5 gives 400 + (-200 - 400) · 0.5 =
    // 100, and feedback 1 gives -200. Over the limit the base is 0, so feedback 0.5 gives -100.
    // Without a request there is nothing to reverse, and the result is 0.
    const float feedback = math::clamp01(negativeFeedbackIntensity);
    const float base = (over || std::abs(torque) < kMinMotorTorque) ? 0.0f : torque;
    float result = base + (-0.5f * torque - base) * feedback;

    // Never drive against a wheel that already spins fast the other way.
    if ((motorTorque >= 0.0f && wheelRPM2Speed < -kReverseSpinSpeed) ||
        (motorTorque < 0.0f && wheelRPM2Speed > kReverseSpinSpeed))
        result = 0.0f;

    wheel.motorTorque = result;
    // Cleared last because the direction test above reads the raw request, not the trimmed torque.
    // The cuts also hold for one step and must be set again.
    motorTorque = 0.0f;
    cutTractionESP = 0.0f;
    cutTractionTCS = 0.0f;
}

// The ABS cut is a share of the request: 0.25 turns 2000 N·m into 1500, and 1 or more releases the
// brake. A negative cut adds nothing.
void VEKO_WheelCollider::ApplyBrakeTorque(platform::WheelCollider& wheel) {
    float torque = brakeTorque;
    if (cutBrakeABS != 0.0f) torque = std::max(0.0f, torque - std::max(0.0f, torque * cutBrakeABS));
    wheel.brakeTorque = torque < kMinBrakeTorque ? 0.0f : torque;
    cutBrakeABS = 0.0f;
    brakeTorque = 0.0f;
}

// Finds the entry of the friction table under the wheel: first by the contact's own material, then
// through the terrain tables. Entry 0 is the default, used in the air or when there is nothing to
// look up.
void VEKO_WheelCollider::UpdateGroundMaterial(platform::WheelCollider& wheel) {
    wheelHit = platform::WheelHit{}; // stays zero while airborne
    isGrounded = wheel.getGroundHit(wheelHit);
    const VEKO_GroundMaterials* materials = cachedGroundMaterials.get();
    if (!isGrounded || wheelHit.point == Vec3::zero() || !wheelHit.collider || !materials ||
        materials->frictions.empty()) {
        groundIndex = 0;
        return;
    }
    const platform::PhysicsMaterial* material = wheelHit.collider->sharedMaterial();
    // The first match wins, so when a material is listed twice the later entry is not reached.
    for (size_t i = 0; i < materials->frictions.size(); ++i) {
        if (materials->frictions[i].groundMaterial == material) {
            groundIndex = static_cast<int>(i);
            return;
        }
    }
    UpdateTerrainGroundIndex(material);
}

// Turns the wheel's place on a terrain into a friction entry by reading the heaviest painted layer
// there. The caller has already checked that the ground materials exist.
void VEKO_WheelCollider::UpdateTerrainGroundIndex(const platform::PhysicsMaterial* material) {
    const VEKO_GroundMaterials& materials = *cachedGroundMaterials.get();
    const TerrainFrictions* entry = nullptr;
    for (const TerrainFrictions& candidate : materials.terrainFrictions) {
        if (candidate.groundMaterial == material) {
            entry = &candidate;
            break;
        }
    }
    // The scene manager is only asked about a terrain material.
    const VEKO_SceneManager::Terrains* record = nullptr;
    const VEKO_SceneManager* manager = entry ? VEKOSceneManager() : nullptr;
    // Until the manager has its terrain data, no record is found and the default surface is used.
    if (manager && manager->terrainsInitialized) {
        for (const VEKO_SceneManager::Terrains& candidate : manager->terrains) {
            if (candidate.terrainCollider == entry->groundMaterial) {
                record = &candidate;
                break;
            }
        }
    }
    // A surface that is in neither table, or no terrain of this scene, is
    // the default surface.
    if (!record) {
        groundIndex = 0;
        return;
    }
    const platform::TerrainCollider* terrain = record->terrain.get();
    // Without layer data or a real size, the last surface is kept. The size test also protects the
    // divisions below.
    if (!terrain || record->mSplatmapData.empty() || terrain->size.x <= 0.0f || terrain->size.z <= 0.0f) return;

    const Vec3 position = transform().position();
    const Vec3 corner = terrain->terrainPosition();
    // Scales metres from the terrain's corner to map cells: 125 m along a 500 m side with 512
    // cells gives cell 128.
    const float x = (position.x - corner.x) / terrain->size.x * static_cast<float>(record->alphamapWidth);
    const float z = (position.z - corner.z) / terrain->size.z * static_cast<float>(record->alphamapHeight);
    // Written as a negated range test so that a NaN position also leaves here, before it is cast
    // to an index.
    if (!(x >= 0.0f && x < static_cast<float>(record->alphamapWidth) && z >= 0.0f &&
          z < static_cast<float>(record->alphamapHeight)))
        return; // off the map: the surface of the last step stays

    // The layer with the largest weight; a bare cell has none.
    int layer = -1;
    // Starting at 0 with a strict comparison means a weight of 0 never wins and a tie goes to the
    // lower layer. Weights of 0.2, 0.5 and 0.3 pick layer 1.
    float heaviest = 0.0f;
    const int layers = static_cast<int>(record->mNumTextures);
    for (int j = 0; j < layers; ++j) {
        // The row from z comes first, then the column from x. The casts cut off the fraction,
        // which stays in range because both were checked above.
        const float weight = record->SplatWeight(static_cast<int>(z), static_cast<int>(x), j);
        if (weight > heaviest) {
            heaviest = weight;
            layer = j;
        }
    }
    // Only a layer found now is mapped; a bare cell keeps the last surface.
    if (layer < 0) return;
    // A layer without a mapping is used as the friction index itself. It may lie beyond the
    // friction table, so the methods that use groundIndex check its range.
    groundIndex = layer < static_cast<int>(entry->splatmapIndexes.size())
                      ? entry->splatmapIndexes[static_cast<size_t>(layer)].index
                      : layer;
}

// Works out both stiffness values afresh from the surface entry at each step, so the deflated,
// drift and handbrake factors do not pile up from step to step.
void VEKO_WheelCollider::UpdateFriction(platform::WheelCollider& wheel) {
    const VEKO_GroundMaterials* materials = cachedGroundMaterials.get();
    if (!materials || materials->frictions.empty() || groundIndex < 0 ||
        groundIndex >= static_cast<int>(materials->frictions.size())) {
        // The handbrake share is per step even when there is nothing to scale.
        handbrakeInput = 0.0f;
        return;
    }
    const GroundMaterialFrictions& surface = materials->frictions[static_cast<size_t>(groundIndex)];
    // UpdateTyreTemperature reads this flag. When the method returns early above, the flag of the
    // last step stays.
    isSkidding = TotalSlip() >= surface.slip;

    const VEKO_Axle* axle = connectedAxle.get();
    const float tractionHelp = axle ? axle->tractionHelpedSidewaysStiffness : 1.0f;
    // A full handbrake takes 20 % of the sideways grip; never below none.
    const float handbrakeFactor = std::max(0.0f, 1.0f - handbrakeInput / 5.0f);
    // With a grip and surface stiffness of 1, a traction help of 0.9 and a full handbrake, the
    // sideways value is 0.9 · 0.8 = 0.72. The handbrake and the axle's help leave the forward
    // value alone.
    float forward = surface.forwardStiffness * grip;
    float sideways = tractionHelp * grip * surface.sidewaysStiffness * handbrakeFactor;
    if (deflated) {
        forward *= deflatedStiffnessMultiplier;
        sideways *= deflatedStiffnessMultiplier;
    }
    // Both states can hold at once; a flat tyre in drift mode gets both multipliers.
    if (driftMode) {
        forward *= driftForwardStiffnessMultiplier;
        sideways *= driftSidewaysStiffnessMultiplier;
    }
    wheel.forwardFriction.stiffness = forward;
    wheel.sidewaysFriction.stiffness = sideways;
    // Cleared once used, so the grip returns in the next step unless the handbrake is requested
    // again.
    handbrakeInput = 0.0f;

    // A driven wheel spins freely; a rolling one is damped by the surface.
    wheel.wheelDampingRate = std::abs(wheel.motorTorque) >= kNoDampingTorque ? 0.0f : surface.damp;
}

// Adds one mark per step while the slip is above the surface's limit, joined to the last mark
// through lastSkidmark.
void VEKO_WheelCollider::UpdateSkidmarks() {
    const VEKO_GroundMaterials* materials = cachedGroundMaterials.get();
    if (!drawSkid || !materials || groundIndex < 0 || groundIndex >= static_cast<int>(materials->frictions.size()))
        return;
    const GroundMaterialFrictions& surface = materials->frictions[static_cast<size_t>(groundIndex)];
    const float slip = TotalSlip();
    // Not sliding: the next mark starts a new strip.
    if (slip <= surface.slip) {
        lastSkidmark = -1;
        return;
    }
    VEKO_CarController* car = CarController();
    const platform::Rigidbody* body = car ? car->Rigid() : nullptr;
    const Vec3 velocity = body ? body->velocity() : Vec3::zero();
    // Moves the contact ahead by one step of the body's motion: at 30 m/s and a 0.02 s step, 0.6
    // m. Without a car or body the velocity is zero, and the speed test below then refuses the
    // mark.
    const Vec3 point = wheelHit.point + velocity * platform::Time::deltaTime();
    if (velocity.magnitude() > 0.1f && isGrounded && wheelHit.normal != Vec3::zero() && wheelHit.point != Vec3::zero() &&
        point != Vec3::zero() && point.magnitude() >= 0.1f) {
        // Without a manager the strip index stays as it is.
        if (cachedSkidmarksManager.missing()) cachedSkidmarksManager = VEKO_SkidmarksManager::Registered();
        // The strength passed is the slip above the surface's limit. The returned index goes back
        // in with the next mark, which is what links the strip.
        if (VEKO_SkidmarksManager* manager = cachedSkidmarksManager.get())
            lastSkidmark = manager->AddSkidMark(point, wheelHit.normal, slip - surface.slip, width, lastSkidmark,
                                                groundIndex, this);
        return;
    }
    // Sliding without a usable contact, or almost at rest, breaks the strip, so marks are not
    // joined across a jump.
    lastSkidmark = -1;
}

// Skidding heats by 10 °C per second per unit of slip, while cooling takes 1.5 °C per second at
// all times. At a slip of 0.5 the net gain is 3.5 °C per second, so going from 20 to 125 °C takes
// 30 s.
void VEKO_WheelCollider::UpdateTyreTemperature(float dt) {
    if (isSkidding) totalWheelTemp += dt * 10.0f * TotalSlip();
    totalWheelTemp -= 1.5f * dt;
    totalWheelTemp = math::clamp(totalWheelTemp, kMinTyreTemp, kMaxTyreTemp);
}

// Keeps the change in contact force since the last step. In the air the hit is zero, so landing
// with a force of 4000 gives a bump of 4000, and a following 4200 gives 200.
void VEKO_WheelCollider::UpdateSkidSound() {
    const VEKO_GroundMaterials* materials = cachedGroundMaterials.get();
    if (!materials || groundIndex < 0 || groundIndex >= static_cast<int>(materials->frictions.size())) return;
    // No skid sound source exists without an audio engine; only the bump
    // value is kept.
    bumpForce = wheelHit.force - oldForce;
    oldForce = wheelHit.force;
}

// ---- visual model -------------------------------------------------------------------

void VEKO_WheelCollider::onFrame() {
    // With alignWheels off the model is neither moved nor shown or hidden here.
    if (alignWheels) AlignWheel(platform::Time::deltaTime());
}

void VEKO_WheelCollider::AlignWheel(float dt) {
    platform::Object* model = wheelModel.get();
    if (!model) return;
    platform::WheelCollider* wheel = WheelCollider();
    const bool shown = wheel && wheel->enabled();
    // The model follows the collider's enabled state, so a detached wheel stays hidden until
    // OnRepair.
    if (model->activeSelf() != shown) model->setActive(shown);
    if (!shown) return;

    // One turn per minute is 360° in 60 s, or 6° per second: 600 RPM over 0.02 s adds 72°.
    wheelRotation += WheelRPM() * 6.0f * dt; // RPM → degrees per second
    Vec3 position = wheel->worldCenter();
    const platform::Object& self = transform();
    // The steering turn is built again only when the angle changes, and reused in the frames
    // between.
    if (wheel->steerAngle != m_steerTurnAngle) {
        m_steerTurnAngle = wheel->steerAngle;
        m_steerTurn = Quat::angleAxis(m_steerTurnAngle, Vec3::up());
    }
    // Read from right to left: the wheel spins about its axle, is steered about the up axis, then
    // takes the rotation of its object. With spin and steering swapped, a steered wheel would
    // tumble about the unsteered axle.
    Quat rotation = self.rotation() * m_steerTurn * Quat::angleAxis(wheelRotation, Vec3::right());
    const bool right = OnRightSide();
    const float side = right ? 1.0f : -1.0f;
    // The side sign mirrors the shift: a positive offset moves a right wheel to the left and a
    // left wheel to the right, both toward the middle of the car.
    if (offset != 0.0f) position += self.right() * (-side * offset);
    // Most wheels are set straight: no turns to build for them every frame.
    if (camber != 0.0f) rotation = Quat::angleAxis(side * camber, self.forward()) * rotation;
    // Multiplied from the left, so it turns the already cambered wheel about the object's own
    // right axis. The side sign mirrors it between left and right.
    if (caster != 0.0f) rotation = Quat::angleAxis(side * caster, self.right()) * rotation;
    model->setPositionAndRotation(position, rotation);
}

// ---- tyre state -----------------------------------------------------------------------

void VEKO_WheelCollider::Deflate() {
    // A wheel that is already flat is left alone, so a repeated call gives no second jolt or
    // notice to the car.
    if (!PhysicsWheelEnabled() || deflated) return;
    platform::WheelCollider* wheel = WheelCollider();
    deflated = true;
    // -1 marks that no radius is stored. Saving the full radius before shrinking it lets Inflate
    // restore it exactly: with 0.35 m and a multiplier of 0.8 the wheel runs at 0.28 m and returns
    // to 0.35.
    if (defRadius == -1.0f) defRadius = wheel->radius;
    wheel->radius = defRadius * deflatedRadiusMultiplier;
    if (VEKO_CarController* car = CarController()) {
        if (platform::Rigidbody* body = car->Rigid()) {
            // The random side gives up to 25 m/s² to the left or right. It is applied at the
            // wheel, not the body's centre, so it can also turn the car.
            const float side = m_random.range(-1.0f, 1.0f);
            body->addForceAtPosition(transform().right() * (kDeflateJolt * side), transform().position(),
                                     platform::ForceMode::Acceleration);
            car->OnWheelDeflated();
        }
        if (VEKO_Damage* damage = car->Damage()) damage->repaired = false;
    }
}

// Needs an enabled collider, so a detached wheel has to be enabled first, as OnRepair does.
void VEKO_WheelCollider::Inflate() {
    if (!PhysicsWheelEnabled() || !deflated) return;
    deflated = false;
    if (defRadius != -1.0f) WheelCollider()->radius = defRadius;
    if (VEKO_CarController* car = CarController()) car->OnWheelInflated();
}

namespace {
// Sets the layer on the object and on everything below it.
void SetLayerRecursively(platform::Object& object, int layer) {
    object.setLayer(layer);
    for (size_t i = 0; i < object.childCount(); ++i) SetLayerRecursively(*object.child(i), layer);
}
} // namespace

// Leaves a loose copy of the model with its own body and shape, while the original is hidden and
// kept for OnRepair. A hidden model or disabled collider means there is nothing to detach, so a
// second call makes no second copy.
void VEKO_WheelCollider::DetachWheel() {
    platform::Object* model = wheelModel.get();
    if (!PhysicsWheelEnabled() || !model || !model->activeSelf()) return;
    model->setActive(false);
    platform::Object* loose = platform::instantiate(*model, model->position(), model->rotation());
    if (!loose) return;
    // The original was hidden before it was copied, so the copy is switched on explicitly.
    loose->setActive(true);
    // Drawn between physics steps like the car it fell off.
    loose->addComponent<platform::Rigidbody>()->setInterpolation(platform::RigidbodyInterpolation::Interpolate);
    platform::Object* shape = platform::Runtime::current().createObject("MeshCollider");
    shape->setParent(loose, false);
    // Set after parenting, so the shape sits at the world centre of what the copy shows rather
    // than at its origin.
    shape->setPosition(VEKO_GetBounds::GetBoundsCenter(*loose));
    // Searched before the new shape has a mesh collider of its own, so the shape cannot find
    // itself.
    if (const platform::MeshCollider* biggest = VEKO_GetBounds::GetBiggestMesh(*loose)) {
        auto* mesh = shape->addComponent<platform::MeshCollider>();
        mesh->convex = true;
        mesh->vertices = biggest->vertices;
        mesh->triangles = biggest->triangles;
        // Called after both arrays are filled, so the collider is told about the complete mesh.
        mesh->markMeshChanged();
    } else {
        // A model without a mesh still needs a shape to land on.
        shape->addComponent<platform::SphereCollider>()->radius = WheelCollider()->radius;
    }
    VEKO_Settings* settings = VEKOSettings();
    const int layer = settings ? platform::Layers::nameToLayer(settings->VEKODetachablePartLayer) : -1;
    // Without settings or a defined layer, the copy keeps the layers it has.
    if (layer >= 0) SetLayerRecursively(*loose, layer);
    // From here on requests are refused and the physics step is skipped until OnRepair enables the
    // collider.
    WheelCollider()->setEnabled(false);
}

// Brings back a wheel whose collider is disabled. A flat tyre on an enabled wheel is not inflated
// here, and the loose copy from DetachWheel is not removed.
void VEKO_WheelCollider::OnRepair() {
    platform::WheelCollider* wheel = WheelCollider();
    if (!wheel || wheel->enabled()) return;
    wheel->setEnabled(true);
    if (platform::Object* model = wheelModel.get()) model->setActive(true);
    // Must follow the enabling above, because Inflate refuses a disabled wheel. It does nothing
    // when the tyre was not flat.
    Inflate();
}

// ---- data ---------------------------------------------------------------------------------

PLATFORM_REGISTER_COMPONENT(VEKO_WheelCollider, VEKO_Component) {
    // Lists the fields known to the type registry by name. Working state such as wheelHit, the
    // cached steering turn and the ground materials is left out; the wheel sets these up again as
    // it runs.
    t.field("_wheelCollider", &VEKO_WheelCollider::_wheelCollider);
    t.field("connectedAxle", &VEKO_WheelCollider::connectedAxle);
    t.field("alignWheels", &VEKO_WheelCollider::alignWheels);
    t.field("isGrounded", &VEKO_WheelCollider::isGrounded);
    t.field("isSkidding", &VEKO_WheelCollider::isSkidding);
    t.field("groundIndex", &VEKO_WheelCollider::groundIndex);
    t.field("motorTorque", &VEKO_WheelCollider::motorTorque);
    t.field("brakeTorque", &VEKO_WheelCollider::brakeTorque);
    t.field("steerInput", &VEKO_WheelCollider::steerInput);
    t.field("handbrakeInput", &VEKO_WheelCollider::handbrakeInput);
    t.field("negativeFeedbackIntensity", &VEKO_WheelCollider::negativeFeedbackIntensity);
    t.field("wheelModel", &VEKO_WheelCollider::wheelModel);
    t.field("wheelRPM2Speed", &VEKO_WheelCollider::wheelRPM2Speed);
    t.field("_filteredRpm", &VEKO_WheelCollider::_filteredRpm);
    t.field("width", &VEKO_WheelCollider::width);
    t.field("wheelRotation", &VEKO_WheelCollider::wheelRotation);
    t.field("camber", &VEKO_WheelCollider::camber);
    t.field("caster", &VEKO_WheelCollider::caster);
    t.field("offset", &VEKO_WheelCollider::offset);
    t.field("grip", &VEKO_WheelCollider::grip);
    t.field("totalWheelTemp", &VEKO_WheelCollider::totalWheelTemp);
    t.field("_filteredForwardSlip", &VEKO_WheelCollider::_filteredForwardSlip);
    t.field("_filteredSidewaysSlip", &VEKO_WheelCollider::_filteredSidewaysSlip);
    t.field("bumpForce", &VEKO_WheelCollider::bumpForce);
    t.field("oldForce", &VEKO_WheelCollider::oldForce);
    t.field("drawSkid", &VEKO_WheelCollider::drawSkid);
    t.field("lastSkidmark", &VEKO_WheelCollider::lastSkidmark);
    t.field("cutTractionESP", &VEKO_WheelCollider::cutTractionESP);
    t.field("cutTractionTCS", &VEKO_WheelCollider::cutTractionTCS);
    t.field("cutBrakeABS", &VEKO_WheelCollider::cutBrakeABS);
    t.field("skidAudioSource", &VEKO_WheelCollider::skidAudioSource);
    t.field("skidClip", &VEKO_WheelCollider::skidClip);
    t.field("skidVolume", &VEKO_WheelCollider::skidVolume);
    t.field("deflated", &VEKO_WheelCollider::deflated);
    t.field("deflatedRadiusMultiplier", &VEKO_WheelCollider::deflatedRadiusMultiplier);
    t.field("deflatedStiffnessMultiplier", &VEKO_WheelCollider::deflatedStiffnessMultiplier);
    t.field("defRadius", &VEKO_WheelCollider::defRadius);
    t.field("driftMode", &VEKO_WheelCollider::driftMode);
    t.field("driftForwardStiffnessMultiplier", &VEKO_WheelCollider::driftForwardStiffnessMultiplier);
    t.field("driftSidewaysStiffnessMultiplier", &VEKO_WheelCollider::driftSidewaysStiffnessMultiplier);
    t.field("wheelbase", &VEKO_WheelCollider::wheelbase);
    t.field("trackWidth", &VEKO_WheelCollider::trackWidth);
    t.field("cachedSkidmarksManager", &VEKO_WheelCollider::cachedSkidmarksManager);
}
