/*
 * Describes one surface's friction and effect values to the type registry, which lets
 * VEKO_GroundMaterials register a whole list of them. The ground sound is registered as a plain
 * name, the particles and the skidmark as template references.
 */
#include "Data Assets/GroundMaterialFrictions.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsMaterial.h"

PLATFORM_REGISTER_STRUCT(GroundMaterialFrictions) {
    t.field("groundMaterial", &GroundMaterialFrictions::groundMaterial);
    t.field("forwardStiffness", &GroundMaterialFrictions::forwardStiffness);
    t.field("sidewaysStiffness", &GroundMaterialFrictions::sidewaysStiffness);
    t.field("slip", &GroundMaterialFrictions::slip);
    t.field("damp", &GroundMaterialFrictions::damp);
    t.field("volume", &GroundMaterialFrictions::volume);
    t.field("groundParticles", &GroundMaterialFrictions::groundParticles);
    t.field("groundSound", &GroundMaterialFrictions::groundSound);
    t.field("skidmark", &GroundMaterialFrictions::skidmark);
}
