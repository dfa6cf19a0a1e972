#pragma once
// The event that carries a stage's VEKO_Output to the next stages.
//
// The listener list is car data, set in the template and never changed by
// code: each entry names a component inside the car's tree by path
// ("outputEvent": ["Clutch"]). Invoking calls the ReceiveOutput of the
// drivetrain stage on each listed object, in list order, with the same
// record (not a copy).

#include "Event/VEKO_Output.h"

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

#include <vector>

class VEKO_Event_Output {
public:
    void Invoke(VEKO_Output& output) const;

    // Component on the listener's object (resolved from its template path).
    std::vector<platform::Ref<platform::Component>> listeners;
};

namespace platform {
// Data form: the plain listener array, or {"listeners": [...]}.
template <>
struct FieldTraits<VEKO_Event_Output> {
    static void load(VEKO_Event_Output& v, const Json& j, LoadContext& ctx) {
        if (j.is_object() && j.contains("listeners")) {
            FieldTraits<std::vector<Ref<Component>>>::load(v.listeners, j.at("listeners"), ctx);
            return;
        }
        FieldTraits<std::vector<Ref<Component>>>::load(v.listeners, j, ctx);
    }
    static void copy(const VEKO_Event_Output& s, VEKO_Event_Output& d, const CloneContext& ctx) {
        FieldTraits<std::vector<Ref<Component>>>::copy(s.listeners, d.listeners, ctx);
    }
};
} // namespace platform
