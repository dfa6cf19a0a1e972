#pragma once
// A loose prop (cone, crate, barrel) that vanishes destroyAfterCollision
// seconds after a hit with a total impulse of at least 100 N·s. Wheels
// never touch it; it sleeps until something hits it.

#include "Base/VEKO_GenericComponent.h"

class VEKO_Prop : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_Prop)
public:
    static constexpr float kDestroyImpulse = 100.0f; // N·s

    void onCreate() override;
    void onEnable() override;
    void onContactEnter(const platform::Collision& collision) override;

    float destroyAfterCollision = 3.0f; // s; 0 or less: never
    bool destroying = false;            // a destroy is under way
};
