/*
 * Finds or adds the parent constraint on its own object and remembers it, and can dissolve that
 * object while handing its children up one level.
 */
#include "VEKO_ParentConst.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/ParentConstraint.h"

#include <vector>

platform::ParentConstraint* VEKO_ParentConst::ParentConstraint() {
    if (parentConstraint.missing()) {
        platform::ParentConstraint* found = getComponent<platform::ParentConstraint>();
        parentConstraint = found ? found : object().addComponent<platform::ParentConstraint>();
    }
    return parentConstraint.get();
}

void VEKO_ParentConst::Restore() {
    platform::Object* parent = object().parent();
    std::vector<platform::Object*> children;
    // The children are listed before any is moved, because reparenting changes the child list that
    // the index walks.
    for (size_t i = 0; i < object().childCount(); ++i) children.push_back(object().child(i));
    for (platform::Object* c : children) c->setParent(parent, true);
    // Must come last: children still attached would be destroyed with the object.
    platform::Runtime::current().destroy(&object());
}

PLATFORM_REGISTER_COMPONENT(VEKO_ParentConst, VEKO_GenericComponent) {
    t.field("parentConstraint", &VEKO_ParentConst::parentConstraint);
}
