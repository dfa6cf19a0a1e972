#pragma once
// The loadout record: takes the state of the customisation part that changed.

namespace platform {
class Component;
}

class IVEKO_LoadoutComponent {
public:
    virtual ~IVEKO_LoadoutComponent() = default;
    virtual void UpdateLoadout(const platform::Component* component) = 0;
};
