/*
 * Runs the arm and the beacons as two separate routines, driven by colliders entering and leaving
 * the trigger. Entry and exit each cancel the movement in progress before starting their own, so
 * two swings don't fight over the arm's rotation. The closing swing also ends the flashing after
 * its wait, so an entry during that wait cancels the switch-off and the beacons carry on.
 */
#include "BarrierController.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/time/Time.h"

#include <algorithm>

using platform::Collider;
using platform::Quat;
using platform::Ref;

void BarrierController::PruneInside() {
    // An entry whose reference no longer resolves would keep the list non-empty and hold the arm
    // open after the last real exit.
    std::erase_if(m_inside, [](const Ref<Collider>& c) { return c.get() == nullptr; });
}

int BarrierController::InsideCount() const {
    // Counts live entries without pruning, as the method is const; the result can be below
    // m_inside.size().
    return static_cast<int>(std::count_if(m_inside.begin(), m_inside.end(), [](const Ref<Collider>& c) { return c.get() != nullptr; }));
}

void BarrierController::onTriggerEnter(Collider& other) {
    PruneInside();
    m_inside.emplace_back(&other);
    StopMovement();
    // A second Flash routine would overwrite m_flash, and StopFlashing could then stop only the
    // newer one.
    if (!flashing) StartFlashing();
    m_movement = startRoutine(Move(openedRotation, false));
}

void BarrierController::onTriggerExit(Collider& other) {
    PruneInside();
    auto it = std::find_if(m_inside.begin(), m_inside.end(), [&](const Ref<Collider>& c) { return c.get() == &other; });
    // Removes one entry only, so a collider recorded twice needs two exits.
    if (it != m_inside.end()) m_inside.erase(it);
    // A car of several colliders is still under the arm until its last one has left.
    if (!m_inside.empty()) return;
    StopMovement();
    m_movement = startRoutine(Move(closedRotation, true));
}

void BarrierController::StopMovement() {
    if (m_movement != 0) stopRoutine(m_movement);
    m_movement = 0;
}

platform::Routine BarrierController::Move(platform::Vec3 euler, bool closing) {
    if (platform::Object* arm = barrier.get()) {
        // Starting from the present rotation lets a half-open arm reverse without a jump. A swing
        // takes 1 / moveSpeed seconds whatever angle is left.
        const Quat start = arm->localRotation();
        const Quat end = Quat::euler(euler);
        float t = 0.0f;
        while (true) {
            // Fetched again after each frame's wait, since the arm can vanish meanwhile; a closing
            // routine still goes on to end the flashing.
            arm = barrier.get();
            if (!arm) break;
            if (t >= 1.0f) {
                arm->setLocalRotation(end);
                break;
            }
            t += platform::Time::deltaTime() * moveSpeed;
            const float c = std::clamp(t, 0.0f, 1.0f);
            // Smoothstep eases both ends: c = 0.25 gives 0.0625 * 2.5 = 0.156, c = 0.5 gives 0.5.
            arm->setLocalRotation(Quat::slerp(start, end, c * c * (3.0f - 2.0f * c)));
            co_await platform::NextFrame{};
        }
    }
    if (!closing) co_return;
    co_await platform::WaitSeconds(afterCloseFlashTime);
    StopFlashing();
    m_movement = 0;
}

void BarrierController::StartFlashing() {
    flashing = true;
    m_flash = startRoutine(Flash());
}

platform::Routine BarrierController::Flash() {
    bool left = true;
    while (true) {
        SetBeacon(leftBeacon.get(), left);
        SetBeacon(rightBeacon.get(), !left);
        left = !left;
        co_await platform::WaitSeconds(flashInterval);
    }
}

void BarrierController::StopFlashing() {
    flashing = false;
    if (m_flash != 0) stopRoutine(m_flash);
    m_flash = 0;
    // The stopped routine leaves one beacon lit, so both are put out here.
    SetBeacon(leftBeacon.get(), false);
    SetBeacon(rightBeacon.get(), false);
}

void BarrierController::SetBeacon(platform::Renderer* beacon, bool lit) {
    if (!beacon || materialIndex < 0 || materialIndex >= beacon->materialCount()) return;
    if (platform::Material* material = beacon->materialAt(materialIndex))
        material->setColor(kEmissionProperty, lit ? emissionOn : emissionOff);
}

PLATFORM_REGISTER_COMPONENT(BarrierController, platform::Component) {
    t.field("barrier", &BarrierController::barrier);
    t.field("closedRotation", &BarrierController::closedRotation);
    t.field("openedRotation", &BarrierController::openedRotation);
    t.field("moveSpeed", &BarrierController::moveSpeed);
    t.field("leftBeacon", &BarrierController::leftBeacon);
    t.field("rightBeacon", &BarrierController::rightBeacon);
    t.field("materialIndex", &BarrierController::materialIndex);
    t.field("emissionOn", &BarrierController::emissionOn);
    t.field("emissionOff", &BarrierController::emissionOff);
    t.field("flashInterval", &BarrierController::flashInterval);
    t.field("afterCloseFlashTime", &BarrierController::afterCloseFlashTime);
}
