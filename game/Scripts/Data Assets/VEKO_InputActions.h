#pragma once
// The input-action asset used by the input manager and the rebind save and
// load, named by the data asset "VEKO_InputActions".

#include "platform/base/Ref.h"
#include "platform/data/Asset.h"

namespace platform {
class InputActionAsset;
}

class VEKO_InputActions : public platform::Asset {
    PLATFORM_ASSET(VEKO_InputActions)
public:
    // The loaded asset "VEKO_InputActions"; none when missing.
    static VEKO_InputActions* Instance();

    static inline platform::Ref<VEKO_InputActions> instance;
    int instanceId = 0;
    // The driving bindings ("@DrivingInputActions"); none when the data names none.
    platform::InputActionAsset* inputActions = nullptr;
};
