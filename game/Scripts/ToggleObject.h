#pragma once
// Shows or hides an object, with an indicator that follows its state.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

class ToggleObject : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(ToggleObject)
public:
    void Toggle(); // nothing unless both fields are set
    bool CallBound(const std::string& call, int argument) override;

    platform::Ref<platform::Object> targetObject, imageOn;

protected:
    void onStart() override;
};
