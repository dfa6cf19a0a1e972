/*
 * Loads the surface table on first use and can complete its particle templates with the wheel-slip
 * emitter. Both lists are registered here, but their element types are registered in their own
 * source files.
 */
#include "Data Assets/VEKO_GroundMaterials.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

#include <string>

VEKO_GroundMaterials* VEKO_GroundMaterials::Instance() {
    if (instance.missing()) instance = platform::Resources::load<VEKO_GroundMaterials>("VEKO_GroundMaterials");
    return instance.get();
}

// Can be run again: a template that already has the emitter is skipped, also when two entries
// share one template.
void VEKO_GroundMaterials::CheckWheelPrefabsForMissingScript() {
    // By registered name: the emitter belongs to the particle feature.
    static constexpr const char* kEmitter = "VEKO_WheelSlipParticles";
    // With the particle feature absent there is no such type to add, so the templates stay as they
    // are.
    if (!platform::TypeRegistry::instance().find(kEmitter)) return;
    for (GroundMaterialFrictions& entry : frictions) {
        platform::Object* particles = entry.groundParticles.get();
        if (!particles) continue;
        bool present = false;
        for (size_t i = 0; i < particles->componentCount() && !present; ++i)
            present = std::string(particles->componentAt(i)->typeName()) == kEmitter;
        // Changes the template object itself, not a copy of it.
        if (!present) particles->addComponentByName(kEmitter);
    }
}

PLATFORM_REGISTER_ASSET(VEKO_GroundMaterials, platform::Asset) {
    t.field("instanceId", &VEKO_GroundMaterials::instanceId);
    t.field("frictions", &VEKO_GroundMaterials::frictions);
    t.field("terrainFrictions", &VEKO_GroundMaterials::terrainFrictions);
}
