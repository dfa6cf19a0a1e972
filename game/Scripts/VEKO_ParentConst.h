#pragma once
// Authoring helper around a parent constraint on the same object.

#include "Base/VEKO_GenericComponent.h"

namespace platform {
class ParentConstraint;
}

class VEKO_ParentConst : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_ParentConst)
public:
    // The object's parent constraint, found on first use or added when missing.
    platform::ParentConstraint* ParentConstraint();
    // Moves every child to this object's parent, keeping world poses, then
    // destroys this object.
    void Restore();

    platform::Ref<platform::ParentConstraint> parentConstraint;
};
