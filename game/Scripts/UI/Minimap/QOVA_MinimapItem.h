#pragma once
// A marker kept above its root object (the marker's topmost ancestor unless
// set), unrotated.

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"

class QOVA_MinimapItem : public platform::Component {
    PLATFORM_COMPONENT(QOVA_MinimapItem)
public:
    platform::Ref<platform::Object> root;
    platform::Vec3 offset{0, 25, 0}; // m above the root

    void SetRoot(platform::Object* newRoot) { root = newRoot; }
    void Place();

protected:
    void onFrame() override { Place(); }
};
