#include "Event/VEKO_Event_Output.h"

#include "Interface/IVEKO_OutputReceiver.h"

#include "platform/core/Object.h"

void VEKO_Event_Output::Invoke(VEKO_Output& output) const {
    for (const auto& listener : listeners) {
        platform::Component* target = listener.get();
        if (!target) continue; // destroyed listener: skipped like a missing target
        if (auto* receiver = dynamic_cast<IVEKO_OutputReceiver*>(target)) {
            receiver->ReceiveOutput(output);
            continue;
        }
        // A path names an object; its first component may be something else.
        if (auto* receiver = target->object().getComponent<IVEKO_OutputReceiver>())
            receiver->ReceiveOutput(output);
    }
}
