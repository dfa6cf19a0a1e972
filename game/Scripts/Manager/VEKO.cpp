/*
 * Turns static calls into work on the scene manager, on one car or on one of its modules, and
 * keeps no state of its own. Spawning checks a car template completely before copying it, then
 * sets control, registers the player and switches the engine, in that order. Player registration,
 * camera and transport calls pass straight to the scene manager. Calls for a single car set a flag
 * or call a module, and mostly do nothing when the car or module is absent. Behaviour presets can
 * be chosen by index or by name, and both ways end in the same range check.
 */
#include "Manager/VEKO.h"

#include "Base/VEKO_Singleton.h"
#include "Data Assets/MobileController.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_SkidmarksManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

#include <cctype>
#include <cmath>
#include <string>
#include <typeindex>

using namespace platform;

namespace {

// The first physical field of a car template that no body could simulate
// ("" when all are sound): a rejected mass, or a wheel size, mass or
// suspension value that is not a finite number in its range.
std::string PhysicalFieldProblem(const Object& tree) {
    // Names the object at fault: a part on the root gives just the template name, another part
    // gives "root/part" without the levels in between.
    auto where = [&tree](const platform::Component& c) {
        return c.object().name() == tree.name() ? tree.name() : tree.name() + "/" + c.object().name();
    };
    // Bodies are checked before wheels, and the first problem found is returned, so a template
    // with several bad fields reports them one at a time.
    for (const platform::Rigidbody* body : tree.getComponentsInChildren<platform::Rigidbody>(true))
        if (body->massRejected()) return "field 'mass' of the Rigidbody on " + where(*body) + " is out of range";
    for (const platform::WheelCollider* w : tree.getComponentsInChildren<platform::WheelCollider>(true)) {
        // The flag separates values that must be above 0 from those that may be 0: a radius of 0
        // is rejected, a suspensionDistance of 0 is accepted.
        const struct {
            const char* name;
            float value;
            bool positive; // above 0, else at least 0
        } fields[] = {{"radius", w->radius, true},
                      {"mass", w->mass, true},
                      {"suspensionDistance", w->suspensionDistance, false},
                      {"suspensionSpring.spring", w->suspensionSpring.spring, false},
                      {"suspensionSpring.damper", w->suspensionSpring.damper, false},
                      {"suspensionSpring.targetPosition", w->suspensionSpring.targetPosition, false}};
        // The finite test is needed besides the range test, because every comparison with NaN is
        // false and NaN would otherwise pass as a valid value.
        for (const auto& f : fields)
            if (!std::isfinite(f.value) || (f.positive ? f.value <= 0.0f : f.value < 0.0f))
                return std::string("field '") + f.name + "' of the WheelCollider on " + where(*w) + " is " +
                       std::to_string(f.value);
    }
    return "";
}

// Asked from the singleton on every call, so no pointer to a scene's manager is kept between
// calls.
VEKO_SceneManager* SceneManager() { return VEKO_Singleton<VEKO_SceneManager>::Instance(); }

// Ordinal comparison ignoring letter case.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    // Equal lengths also make b[i] valid for every index of a in the loop below. The cast to
    // unsigned char there is required, as std::tolower is undefined for negative char values.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Uses the enum value as an index into the registered names, so the names must be registered in
// value order starting from 0. A value past the list, or an enum that is not registered, is
// printed as its number; a negative value turns into a huge index and takes the same way out.
std::string MobileControllerName(MobileController value) {
    if (const EnumInfo* info = TypeRegistry::instance().findEnum(typeid(MobileController))) {
        const size_t index = static_cast<size_t>(value);
        if (index < info->names.size()) return info->names[index];
    }
    return std::to_string(static_cast<int>(value));
}

} // namespace

// ---- spawn ------------------------------------------------------------------

VEKO_CarController* VEKO::SpawnVKO(const VEKO_CarController* vehiclePrefab, const Vec3& position,
                                   const Quat& rotation, bool registerAsPlayerVehicle, bool isControllable,
                                   bool isEngineRunning) {
    if (!vehiclePrefab) {
        Log::error("SpawnVKO: the vehicle template is missing");
        return nullptr;
    }
    // The remaining checks are made in the overload for root objects, so both kinds of template
    // pass the same tests.
    return SpawnVKO(&vehiclePrefab->object(), position, rotation, registerAsPlayerVehicle, isControllable,
                    isEngineRunning);
}

VEKO_CarController* VEKO::SpawnVKO(const Object* vehiclePrefab, const Vec3& position, const Quat& rotation,
                                   bool registerAsPlayerVehicle, bool isControllable, bool isEngineRunning) {
    if (!vehiclePrefab) {
        Log::error("SpawnVKO: the vehicle template is missing");
        return nullptr;
    }
    // Looks on the root only: a car controller placed on a child does not make the object a valid
    // template.
    if (!vehiclePrefab->getComponent<VEKO_CarController>()) {
        Log::error("SpawnVKO: " + vehiclePrefab->name() + " has no VEKO_CarController on its root");
        return nullptr;
    }

    // Comes before the copy is made, so a rejected template leaves no half-built car in the scene.
    if (const std::string problem = PhysicalFieldProblem(*vehiclePrefab); !problem.empty()) {
        // The resource path goes into the message to help find the asset; without a known path the
        // template's name stands in for it.
        const std::string file = platform::Resources::pathOf(vehiclePrefab->name()).value_or(vehiclePrefab->name());
        Log::error("SpawnVKO: car template " + vehiclePrefab->name() + " (" + file + ") is rejected: " + problem);
        return nullptr;
    }

    Object* copy = instantiate(*vehiclePrefab, position, rotation);
    if (!copy) return nullptr;
    // The copy is switched on explicitly, so a template kept inactive still gives an active car.
    copy->setActive(true);
    // The controller is fetched from the copy, because the one on the template must stay unchanged
    // for later spawns.
    VEKO_CarController* car = copy->getComponent<VEKO_CarController>();
    if (!car) return nullptr;

    car->canControl = isControllable;
    // The overload taking just the car leaves canControl alone, so the value set above survives
    // the registration.
    if (registerAsPlayerVehicle) SceneManager()->RegisterPlayer(car);
    if (isEngineRunning)
        car->StartEngine();
    else
        car->KillEngine();
    return car;
}

// ---- player car -------------------------------------------------------------

void VEKO::RegisterPlayerVehicle(VEKO_CarController* vehicle) { SceneManager()->RegisterPlayer(vehicle); }

void VEKO::RegisterPlayerVehicle(VEKO_CarController* vehicle, bool isControllable) {
    SceneManager()->RegisterPlayer(vehicle, isControllable);
}

void VEKO::RegisterPlayerVehicle(VEKO_CarController* vehicle, bool isControllable, bool engineState) {
    SceneManager()->RegisterPlayer(vehicle, isControllable, engineState);
}

void VEKO::DeRegisterPlayerVehicle() { SceneManager()->DeRegisterPlayer(); }

// ---- one car ----------------------------------------------------------------

void VEKO::SetControl(VEKO_CarController* vehicle, bool isControllable) {
    if (!vehicle) {
        Log::error("SetControl: no vehicle given");
        return;
    }
    vehicle->canControl = isControllable;
}

void VEKO::SetExternalControl(VEKO_CarController* vehicle, bool isExternal) {
    // Does nothing without a car and logs nothing, unlike SetControl.
    if (vehicle) vehicle->externalControl = isExternal;
}

void VEKO::SetEngine(VEKO_CarController* vehicle, bool engineState) {
    if (!vehicle) {
        Log::error("SetEngine: no vehicle given");
        return;
    }
    if (engineState)
        vehicle->StartEngine();
    else
        vehicle->KillEngine();
}

void VEKO::SetAutomaticGear(VEKO_CarController* vehicle, bool state) {
    // Only maps the flag to the enum; the null checks are in the overload below.
    SetAutomaticGear(vehicle, state ? VEKO_Gearbox::TransmissionType::Automatic : VEKO_Gearbox::TransmissionType::Manual);
}

void VEKO::SetAutomaticGear(VEKO_CarController* vehicle, VEKO_Gearbox::TransmissionType transmissionType) {
    if (!vehicle) return;
    if (VEKO_Gearbox* gearbox = vehicle->Gearbox()) gearbox->transmissionType = transmissionType;
}

void VEKO::Repair(VEKO_CarController* carController) {
    if (!carController) return;
    // Raises a request flag on the damage module; no repair work is done in this call.
    if (VEKO_Damage* damage = carController->Damage()) damage->repairNow = true;
}

void VEKO::Repair() {
    VEKO_SceneManager* manager = SceneManager();
    // Tests the reference first, so the call has no effect while no player car is registered or
    // after it was destroyed.
    if (VEKO_CarController* player = manager->activePlayerVehicle.get()) Repair(player);
}

// ---- settings choices -------------------------------------------------------

void VEKO::SetMobileController(MobileController mobileController) {
    SceneManager()->SetMobileController(mobileController);
    Log::info("Mobile Controller has been changed to " + MobileControllerName(mobileController));
}

void VEKO::SetBehavior(int behaviorIndex) {
    // An index outside the preset list would leave the cars without a
    // preset: the current one stays.
    const VEKO_Settings* settings = VEKO_RuntimeSettings::VEKOSettingsInstance();
    // With three presets the valid indices are 0 to 2. Missing settings are handled in the same
    // way as a bad index: a warning, and no change.
    if (!settings || behaviorIndex < 0 || behaviorIndex >= static_cast<int>(settings->behaviorTypes.size())) {
        Log::warning("Behavior preset index " + std::to_string(behaviorIndex) +
                     " is outside the preset list; the current preset stays.");
        return;
    }
    SceneManager()->SetBehavior(behaviorIndex);
    Log::info("Behavior has been changed to " + std::to_string(behaviorIndex));
}

void VEKO::SetBehavior(const std::string& behaviorName) {
    const int index = GetBehaviorIndexByName(behaviorName);
    if (index < 0) {
        Log::warning("Behavior preset '" + behaviorName + "' not found.");
        return;
    }
    // The name was looked up in VEKO_Settings::Instance(), while the index overload checks the
    // range against the runtime settings, so the index is tested again before it is used.
    SetBehavior(index);
}

int VEKO::GetBehaviorIndexByName(const std::string& behaviorName) {
    // An empty name matches nothing, even if a preset has been left without a name.
    if (behaviorName.empty()) return -1;
    const VEKO_Settings* settings = VEKO_Settings::Instance();
    if (!settings) return -1;
    // The first match wins, so of two presets whose names differ only in letter case the later one
    // cannot be reached by name.
    for (size_t i = 0; i < settings->behaviorTypes.size(); ++i)
        if (EqualsIgnoreCase(settings->behaviorTypes[i].behaviorName, behaviorName)) return static_cast<int>(i);
    return -1;
}

BehaviorType* VEKO::GetBehaviorByName(const std::string& behaviorName) {
    const int index = GetBehaviorIndexByName(behaviorName);
    if (index < 0) return nullptr;
    // Points into the settings' own list and is not a copy: a write through it changes the preset
    // itself, and the pointer should not be kept across changes to the list.
    return &VEKO_Settings::Instance()->behaviorTypes[static_cast<size_t>(index)];
}

// ---- camera and moving cars -------------------------------------------------

void VEKO::ChangeCamera() { SceneManager()->ChangeCamera(); }

// Names no car: the scene manager moves the registered player car.
void VEKO::Transport(const Vec3& position, const Quat& rotation) { SceneManager()->Transport(position, rotation); }

void VEKO::Transport(VEKO_CarController* vehicle, const Vec3& position, const Quat& rotation) {
    SceneManager()->Transport(vehicle, position, rotation);
}

// The scene manager moves just the car in this variant; the one without resetVelocity also brings
// a connected trailer along.
void VEKO::Transport(VEKO_CarController* vehicle, const Vec3& position, const Quat& rotation, bool resetVelocity) {
    SceneManager()->Transport(vehicle, position, rotation, resetVelocity);
}

// ---- recorder and skid marks -----------------------------------------------------

namespace {
// Walks from the car to its add-on registry and on to the recorder, giving null as soon as one of
// them is absent. The record and replay calls below rely on that as their only check.
VEKO_Recorder* RecorderOf(VEKO_CarController* vehicle) {
    VEKO_OtherAddons* registry = vehicle ? vehicle->OtherAddonsManager() : nullptr;
    return registry ? registry->Recorder() : nullptr;
}
} // namespace

void VEKO::StartStopRecord(VEKO_CarController* vehicle) {
    if (VEKO_Recorder* recorder = RecorderOf(vehicle)) recorder->Record();
}

void VEKO::StartStopReplay(VEKO_CarController* vehicle) {
    if (VEKO_Recorder* recorder = RecorderOf(vehicle)) recorder->Play();
}

void VEKO::StartStopReplay(VEKO_CarController* vehicle, const VEKO_Recorder::RecordedClip& recordedClip) {
    if (VEKO_Recorder* recorder = RecorderOf(vehicle)) recorder->Play(recordedClip);
}

void VEKO::StopRecordReplay(VEKO_CarController* vehicle) {
    if (VEKO_Recorder* recorder = RecorderOf(vehicle)) recorder->Stop();
}

void VEKO::CleanSkidmarks() { VEKO_SkidmarksManager::Instance()->CleanSkidmarks(); }

void VEKO::CleanSkidmarks(int index) { VEKO_SkidmarksManager::Instance()->CleanSkidmarks(index); }
