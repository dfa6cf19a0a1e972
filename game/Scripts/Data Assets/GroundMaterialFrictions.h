#pragma once
// Wheel friction and effects of one surface, found by physics material.

#include "platform/core/Object.h"
#include "platform/base/Ref.h"

#include <string>

namespace platform {
class PhysicsMaterial;
}

struct GroundMaterialFrictions {
    platform::PhysicsMaterial* groundMaterial = nullptr; // shared, compared by identity
    float forwardStiffness = 1.0f;   // friction curve stiffness factor
    float sidewaysStiffness = 1.0f;
    float slip = 0.25f;              // total slip from which the wheel skids
    float damp = 1.0f;               // wheel damping rate
    float volume = 1.0f;             // ground sound volume, 0..1
    platform::Ref<platform::Object> groundParticles; // template
    std::string groundSound;         // sound name (no audio type yet)
    platform::Ref<platform::Object> skidmark;        // skidmark template
};
