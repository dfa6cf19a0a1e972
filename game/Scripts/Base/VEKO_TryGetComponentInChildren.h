#pragma once
// Modules are looked up one level below their owner only: the first direct
// child, in child order, carrying a component of the asked type.

#include "platform/core/Object.h"

class VEKO_TryGetComponentInChildren {
public:
    template <class T>
    static T* Get(const platform::Object& transform) {
        for (size_t i = 0; i < transform.childCount(); ++i)
            if (T* found = transform.child(i)->getComponent<T>()) return found;
        return nullptr;
    }
};
