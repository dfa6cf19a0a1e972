#pragma once
// Placeholder of the tracking-consent prompt; it does nothing on this platform.

#include "platform/core/Component.h"

class MainATT : public platform::Component {
    PLATFORM_COMPONENT(MainATT)
};
