#pragma once
// Something the garage refreshes when the shown car's loadout changes.

class IVEKO_LoadoutComponent {
public:
    virtual ~IVEKO_LoadoutComponent() = default;
    virtual void UpdateLoadout() = 0;
};
