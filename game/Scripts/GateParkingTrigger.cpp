/*
 * Starts one delayed routine that opens the listed gates in order, all in the same pass; an empty
 * list starts none.
 */
#include "GateParkingTrigger.h"

#include "OpenGate.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

void GateParkingTrigger::onStart() {
    if (!gates.empty()) startRoutine(OpenLater());
}

platform::Routine GateParkingTrigger::OpenLater() {
    co_await platform::WaitSeconds(kOpenDelay);
    // Empty references and objects without OpenGate are skipped, so the remaining gates still
    // open.
    for (const platform::Ref<platform::Object>& listed : gates)
        if (platform::Object* object = listed.get())
            if (OpenGate* gate = object->getComponent<OpenGate>()) gate->OpenGateNow();
}

PLATFORM_REGISTER_COMPONENT(GateParkingTrigger, platform::Component) { t.field("gates", &GateParkingTrigger::gates); }
