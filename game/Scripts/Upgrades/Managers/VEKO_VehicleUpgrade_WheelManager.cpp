/*
 * Swaps the car's wheel models for copies of a template from the changeable-wheels list and undoes
 * the swap again. An index runs through WheelTemplate to ChangeWheels, which hides the model's own
 * parts, inserts a copy and adjusts either the physics radius or the copy's scale. Restore
 * reverses this with the help of authoredRadii, which must be recorded before the first radius is
 * changed. The copies are owned here and tracked in instantiatedWheels, so they can be removed
 * before the next swap and on destruction.
 */
#include "Upgrades/Managers/VEKO_VehicleUpgrade_WheelManager.h"

#include "Base/VEKO_GetBounds.h"
#include "Data Assets/VEKO_ChangableWheels.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

#include <algorithm>

using platform::Object;

namespace {
// With onlyActive set, children that are already off are not touched; without it, all direct
// children get the new state.
void SetChildrenActive(Object& model, bool active, bool onlyActive) {
    for (size_t i = 0; i < model.childCount(); ++i) {
        Object* child = model.child(i);
        if (!onlyActive || child->activeSelf()) child->setActive(active);
    }
}

// Half the height of a wheel template as drawn (its own mesh, the tyre), m; 0 without one.
float DrawnRadius(const Object& wheel) {
    const auto* filter = wheel.getComponent<platform::MeshFilter>();
    const platform::Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
    if (!mesh) return 0.0f;
    const platform::Vec3 e = mesh->bounds().extents;
    // Extents are half sizes, and x is taken as the axle, so the larger of y and z is the radius.
    // Extents of (0.1, 0.35, 0.34) give 0.35.
    return std::max(e.y, e.z);
}

} // namespace

Object* VEKO_VehicleUpgrade_WheelManager::DefaultWheelObj() {
    if (defaultWheelObj.missing()) {
        VEKO_CarController* car = CarController();
        if (!car) return nullptr;
        for (const auto& w : car->AllWheelColliders()) {
            VEKO_WheelCollider* wheel = w.get();
            // Wheels that are gone or inactive in the hierarchy are passed over.
            if (!wheel || !wheel->object().activeInHierarchy()) continue;
            if (Object* model = wheel->wheelModel.get()) {
                Object* copy = platform::instantiate(*model, &object());
                copy->setLocalPosition(platform::Vec3());
                // The copy sits under this manager with a neutral pose and scale, so nothing of
                // the wheel's own placement remains in it.
                copy->setLocalRotation(platform::Quat::identity());
                copy->setLocalScale(platform::Vec3::one());
                copy->setActive(false);
                defaultWheelObj = copy;
            }
            // The search ends at the first active wheel even if it has no model. The reference
            // then stays missing and the next call tries again.
            break;
        }
    }
    return defaultWheelObj.get();
}

void VEKO_VehicleUpgrade_WheelManager::Initialize() {
    // Done before any swap, because a copy made later would also contain the replacement put
    // inside the wheel model.
    if (Object* copy = DefaultWheelObj()) copy->setActive(false);
    defaultWheelIndex = -1;
    const VEKO_CustomizationLoadout* l = Loadout();
    wheelIndex = l ? l->wheel : -1;
    if (wheelIndex == -1) {
        // Restore sets wheelIndex from defaultWheelIndex, which is why that is set to -1 above.
        Restore();
        return;
    }
    const Object* wheel = WheelTemplate(wheelIndex);
    if (!wheel) {
        wheelIndex = -1;
        Restore();
        return;
    }
    ChangeWheels(wheel, true);
}

// Here -1 is an error like any other index outside the list, so callers deal with the car's own
// wheels before asking for a template.
const Object* VEKO_VehicleUpgrade_WheelManager::WheelTemplate(int index) {
    const VEKO_ChangableWheels* list = VEKOChangableWheels();
    if (!list || index < 0 || index >= static_cast<int>(list->wheels.size())) {
        platform::Log::error("VEKO_ChangableWheels doesn't have wheelIndex " + std::to_string(index));
        return nullptr;
    }
    const Object* wheel = list->wheels[static_cast<size_t>(index)].wheel.get();
    if (!wheel) platform::Log::error("VEKO_ChangableWheels wheel at index " + std::to_string(index) + " is null");
    return wheel;
}

void VEKO_VehicleUpgrade_WheelManager::UpdateWheelWithoutSave(int index) {
    wheelIndex = index;
    if (index == -1) {
        Restore();
        return;
    }
    if (const Object* wheel = WheelTemplate(index)) ChangeWheels(wheel, true);
}

void VEKO_VehicleUpgrade_WheelManager::UpdateWheel(int index) {
    // The car's own wheels, -1, need no template; any other index must have one before it is
    // applied and saved.
    if (index != -1 && !WheelTemplate(index)) {
        wheelIndex = index;
        return;
    }
    UpdateWheelWithoutSave(index);
    RefreshAndAutoSave();
}

// Expects a car controller, which ChangeWheels has checked by then. It records once only: if a
// wheel authored at 0.35 m has since been set to 0.40 m, a second recording would take 0.40 for
// the authored value.
void VEKO_VehicleUpgrade_WheelManager::RememberAuthoredRadii() {
    if (!authoredRadii.empty()) return;
    for (const auto& w : CarController()->AllWheelColliders()) {
        const platform::WheelCollider* physics = w ? w->WheelCollider() : nullptr;
        // A wheel without physics still adds an entry, 0, so that positions here match the car's
        // wheel order. Readers treat 0 as unknown.
        authoredRadii.push_back(physics ? physics->radius : 0.0f);
    }
}

void VEKO_VehicleUpgrade_WheelManager::ChangeWheels(const Object* wheelTemplate, bool applyRadius) {
    VEKO_CarController* car = CarController();
    // An inactive template is refused, and all checks come before the old copies are removed, so a
    // refused call leaves the current wheels in place.
    if (!wheelTemplate || !wheelTemplate->activeSelf() || !car || car->AllWheelColliders().empty()) return;
    RememberAuthoredRadii();
    RemoveCopies();
    // With applyRadius false the radius is 0, which takes the same path as a template that could
    // not be measured: the copy is scaled and the physics radius is not written. The cast is there
    // because the template is held as const.
    const float radius = applyRadius ? VEKO_GetBounds::MaxBoundsExtent(const_cast<Object&>(*wheelTemplate)) : 0.0f;
    // Without shapes to measure the wheel keeps its radius and the copy is drawn at that size.
    const float drawn = radius > 0.0f ? 0.0f : DrawnRadius(*wheelTemplate);
    const auto& wheels = car->AllWheelColliders();
    for (size_t i = 0; i < wheels.size(); ++i) {
        VEKO_WheelCollider* wheel = wheels[i].get();
        Object* model = wheel ? wheel->wheelModel.get() : nullptr;
        if (!model) continue;
        // Runs before the new copy becomes a child of the model, so it hides the wheel's own parts
        // only.
        SetChildrenActive(*model, false, true);
        Object* copy = platform::instantiate(*wheelTemplate, wheel->object().position(), wheel->object().rotation(), model);
        copy->setLocalPosition(platform::Vec3());
        copy->setLocalRotation(platform::Quat::identity());
        copy->setActive(true);
        instantiatedWheels.emplace_back(copy);
        platform::Vec3 scale = copy->localScale();
        // Scales the drawn size to the authored radius: 0.35 m authored and 0.5 m drawn give a
        // factor of 0.7. The checks prevent a division by zero and skip wheels whose radius is
        // unknown.
        if (drawn > 0.0f && i < authoredRadii.size() && authoredRadii[i] > 0.0f) scale = scale * (authoredRadii[i] / drawn);
        // Flips x after the sizing so that both effects are kept: a scale of 0.7 on all axes
        // becomes (-0.7, 0.7, 0.7). A wheel at exactly x = 0 is not mirrored.
        if (wheel->object().localPosition().x > 0.0f) scale.x = -scale.x;
        copy->setLocalScale(scale);
        // A template without shapes to measure keeps the wheel's radius.
        if (radius > 0.0f)
            if (platform::WheelCollider* physics = wheel->WheelCollider()) physics->radius = radius;
    }
}

void VEKO_VehicleUpgrade_WheelManager::RemoveCopies() {
    // Destroyed at once, not deferred, so that the old copies are no longer children of the wheel
    // models when the caller next switches those children. Copies that have already gone are
    // skipped.
    for (const auto& copy : instantiatedWheels)
        if (Object* o = copy.get()) platform::Runtime::current().destroyImmediate(o);
    instantiatedWheels.clear();
}

void VEKO_VehicleUpgrade_WheelManager::Restore() {
    wheelIndex = defaultWheelIndex;
    // Must come before the children are switched on below, since that step shows all of them and
    // would include a copy left behind.
    RemoveCopies();
    VEKO_CarController* car = CarController();
    if (!car) return;
    const auto& wheels = car->AllWheelColliders();
    for (size_t i = 0; i < wheels.size(); ++i) {
        VEKO_WheelCollider* wheel = wheels[i].get();
        if (!wheel) continue;
        if (Object* model = wheel->wheelModel.get()) SetChildrenActive(*model, true, false);
        platform::WheelCollider* physics = wheel->WheelCollider();
        // Before the first change authoredRadii is empty, so the physics radii are left alone; a
        // recorded 0 is skipped as well.
        if (physics && i < authoredRadii.size() && authoredRadii[i] > 0.0f) physics->radius = authoredRadii[i];
    }
}

void VEKO_VehicleUpgrade_WheelManager::onDestroy() {
    // Deferred: the copies may belong to a tree that is being torn down right now.
    for (const auto& copy : instantiatedWheels)
        if (Object* o = copy.get(); o && !o->destroyQueued()) platform::Runtime::current().destroy(o);
    instantiatedWheels.clear();
    // The hidden default wheel is released too, unless its destruction is already queued.
    if (Object* copy = defaultWheelObj.get(); copy && !copy->destroyQueued()) platform::Runtime::current().destroy(copy);
}

// Only the two indices are registered as fields; the copies and recorded radii are built up while
// running.
PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_WheelManager, VEKO_UpgradeComponent) {
    t.field("wheelIndex", &VEKO_VehicleUpgrade_WheelManager::wheelIndex);
    t.field("defaultWheelIndex", &VEKO_VehicleUpgrade_WheelManager::defaultWheelIndex);
}
