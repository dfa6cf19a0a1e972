#pragma once
// Bridge from a car to one or two engine-sound sets below this object (the
// first the exterior set, the second the interior one). At first start it
// takes the car's own layered engine sound away for good; every frame it
// feeds the active set with the car's revs, road speed, pedal, shifting and
// reversing; after all frame updates it swaps to the interior set while the
// chase camera is in its first-person view and back when it leaves it.
//
// The active set is not chosen (index 2, nothing fed) until the end of the
// first frame. A car needs at least one set under the bridge and, with two,
// a scene object named vekoCameraName carrying the chase camera.

#include "platform/base/Ref.h"
#include "platform/core/Component.h"

#include <string>
#include <vector>

namespace platform {
class EngineSoundSet;
class Object;
} // namespace platform

class VEKO_CarController;
class VEKO_Camera;

class VEKO_ZEMBA2 : public platform::Component {
    PLATFORM_COMPONENT(VEKO_ZEMBA2)
public:
    static constexpr float kCarTopSpeed = 250.0f; // km/h, given to every set at start
    static constexpr int kNotChosen = 2;

    std::vector<platform::Ref<platform::EngineSoundSet>> zemba2; // [0] exterior, [1] interior
    platform::Ref<VEKO_CarController> veko;
    platform::Ref<VEKO_Camera> vekoCamera;
    platform::Ref<platform::Object> car;
    platform::Ref<platform::Object> vekoCarCamera;
    float gasPedalSensity = 0.01f; // throttle dead band of the pedal flag
    int activeIndex = kNotChosen;  // 0 exterior, 1 interior
    std::string vekoCameraName = "VEKO_Camera";

    // The set being fed; none while not chosen.
    platform::EngineSoundSet* Active() const;

protected:
    void onStart() override;
    void onFrame() override;
    void onLateFrame() override;

private:
    void Swap();
};
