/*
 * Turns a set of gate leaves to their open rotations a single time. onStart converts each leaf's
 * Euler angles, and both the trigger and the public call end in OpenAll, where the hasOpened flag
 * lets only the first one through to start a Swing routine per leaf.
 */
#include "OpenGate.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

#include <algorithm>

using platform::Quat;

void OpenGate::onStart() {
    for (GateData& leaf : gates)
        if (leaf.gate.get()) leaf.openRotation = Quat::euler(leaf.openEuler);
}

void OpenGate::onTriggerEnter(platform::Collider&) { OpenAll(); }

void OpenGate::OpenGateNow() { OpenAll(); }

void OpenGate::OpenAll() {
    if (hasOpened) return;
    hasOpened = true;
    for (size_t i = 0; i < gates.size(); ++i) {
        if (gates[i].swing != 0) stopRoutine(gates[i].swing);
        gates[i].swing = startRoutine(Swing(i));
    }
}

platform::Routine OpenGate::Swing(size_t index) {
    platform::Object* leaf = gates[index].gate.get();
    if (!leaf) co_return;
    const Quat start = leaf->localRotation();
    float t = 0.0f;
    while (true) {
        // Fetched again after each wait, since the leaf may be gone by then; the swing then simply
        // ends.
        leaf = gates[index].gate.get();
        if (!leaf) co_return;
        if (t >= 1.0f) {
            leaf->setLocalRotation(gates[index].openRotation);
            co_return;
        }
        // At speed 2 and frames of 0.25 s, t goes 0.5, 1.0, and the next pass writes the exact
        // open rotation and ends.
        t += platform::Time::deltaTime() * speed;
        leaf->setLocalRotation(Quat::slerp(start, gates[index].openRotation, std::min(t, 1.0f)));
        co_await platform::NextFrame{};
    }
}

PLATFORM_REGISTER_STRUCT(GateData) {
    t.field("gate", &GateData::gate);
    t.field("openEuler", &GateData::openEuler);
}
PLATFORM_REGISTER_COMPONENT(OpenGate, platform::Component) {
    t.field("gates", &OpenGate::gates);
    t.field("speed", &OpenGate::speed);
}
