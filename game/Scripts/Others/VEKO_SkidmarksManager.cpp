/*
 * Creation makes the strips from the friction table, and AddSkidMark routes each report to the
 * strip of its ground index. The list keeps the table's row order, with an empty entry where a row
 * has no strip, so a ground index can be used here unchanged. _lastGroundIndex holds the surface
 * each caller reported last.
 */
#include "Others/VEKO_SkidmarksManager.h"

#include "Data Assets/VEKO_GroundMaterials.h"
#include "Others/VEKO_Skidmarks.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/physics/PhysicsMaterial.h"

#include <mutex>

void VEKO_SkidmarksManager::onCreate() {
    VEKO_GenericComponent::onCreate();
    {
        // Wheels find the scene's manager here instead of searching for it.
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        // A later manager takes over the registration only when the earlier one is missing.
        if (m_Instance.missing()) m_Instance = this;
    }
    skidmarks.clear();
    const VEKO_GroundMaterials* materials = VEKOGroundMaterials();
    if (!materials) return;
    for (const GroundMaterialFrictions& row : materials->frictions) {
        const platform::Object* prototype = row.skidmark.get();
        if (!prototype) {
            skidmarks.emplace_back(); // this surface lays no marks
            continue;
        }
        platform::Object* strip =
            platform::instantiate(*prototype, platform::Vec3::zero(), platform::Quat::identity(), nullptr);
        if (!strip) {
            skidmarks.emplace_back();
            continue;
        }
        const std::string material = row.groundMaterial ? row.groundMaterial->name() : std::string("None");
        strip->setName(strip->name() + "_" + material);
        strip->setParent(&object(), true);
        VEKO_Skidmarks* marks = strip->getComponent<VEKO_Skidmarks>();
        if (!marks) {
            platform::Log::warning("VEKO_SkidmarksManager: skid-mark template '" + prototype->name() +
                                   "' has no VEKO_Skidmarks; that surface lays no marks");
        }
        // marks can be null here; the entry is added all the same to keep the following rows
        // aligned.
        skidmarks.emplace_back(marks);
    }
}

int VEKO_SkidmarksManager::AddSkidMark(const platform::Vec3& pos, const platform::Vec3& normal, float intensity,
                                       float width, int lastIndex, int groundIndex, const void* caller) {
    // A new caller starts at -1, so its first report on surface 2 records 2 and returns -1. On a
    // change of surface lastIndex belongs to the old strip's ring, and returning early keeps it
    // out of the new one.
    auto [it, inserted] = _lastGroundIndex.try_emplace(caller, -1);
    if (groundIndex != it->second) {
        it->second = groundIndex;
        return -1;
    }
    if (groundIndex < 0 || groundIndex >= static_cast<int>(skidmarks.size())) return -1;
    VEKO_Skidmarks* strip = skidmarks[static_cast<size_t>(groundIndex)].get();
    return strip ? strip->AddSkidMark(pos, normal, intensity, width, lastIndex) : -1;
}

void VEKO_SkidmarksManager::CleanSkidmarks() {
    for (const platform::Ref<VEKO_Skidmarks>& strip : skidmarks)
        if (VEKO_Skidmarks* s = strip.get()) s->Clean();
}

void VEKO_SkidmarksManager::CleanSkidmarks(int index) {
    if (index < 0 || index >= static_cast<int>(skidmarks.size())) return;
    if (VEKO_Skidmarks* s = skidmarks[static_cast<size_t>(index)].get()) s->Clean();
}

PLATFORM_REGISTER_COMPONENT(VEKO_SkidmarksManager, VEKO_GenericComponent) {}
