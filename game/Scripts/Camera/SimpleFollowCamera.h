#pragma once
// A plain follow camera for the player's car until the chase camera takes
// over: it sits behind and above the target along the target's heading and
// looks at a point above the target's origin. Position eases towards its
// goal (exponential, positionDamping per second) so bumps do not shake the
// view; the first frame snaps.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class Object;
}

class SimpleFollowCamera : public platform::Component {
    PLATFORM_COMPONENT(SimpleFollowCamera)
public:
    // The main camera (tagged "MainCamera", made when the scene has none)
    // following target; nullptr when there is no runtime object to follow.
    static SimpleFollowCamera* Create(platform::Object& target);

    platform::Ref<platform::Object> target;
    float distance = 6.5f;        // m behind the target
    float height = 2.4f;          // m above the target's origin
    float lookHeight = 0.8f;      // m above the target's origin the camera aims at
    float positionDamping = 6.0f; // 1/s; 0 follows rigidly

    // Frames: after the cars have moved.
    int executionPriority() const override { return 100; }

protected:
    void onLateFrame() override;

private:
    bool m_placed = false;
};
