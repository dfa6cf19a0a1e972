#pragma once
// Turns the icons below it (its direct children) to face the way a camera faces.

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/render/Camera.h"

class Billboard : public platform::Component {
    PLATFORM_COMPONENT(Billboard)
public:
    platform::Ref<platform::Camera> theCam;
    platform::Ref<platform::Object> cameraTransform; // taken at first start

protected:
    void onStart() override;
    void onLateFrame() override;
};
