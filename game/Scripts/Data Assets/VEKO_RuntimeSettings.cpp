/*
 * Builds each runtime copy on its first request and owns it through a static unique_ptr. The three
 * getters share copyOrDefaults(), which turns a loaded asset, or null, into an object that is
 * never null.
 */
#include "Data Assets/VEKO_RuntimeSettings.h"

#include "Data Assets/VEKO_ChangableWheels.h"
#include "Data Assets/VEKO_GroundMaterials.h"
#include "Data Assets/VEKO_Settings.h"

#include "platform/base/Log.h"

#include <string>

// The header only declares the asset classes; their full definitions are included here because the
// unique_ptrs must be able to delete them.
std::unique_ptr<VEKO_Settings> VEKO_RuntimeSettings::_runtimeInstance;
std::unique_ptr<VEKO_GroundMaterials> VEKO_RuntimeSettings::_VEKOGroundMaterials;
std::unique_ptr<VEKO_ChangableWheels> VEKO_RuntimeSettings::_VEKOChangableWheels;

namespace {
// The copy of the loaded asset, or the built-in defaults when it is missing.
template <class T>
std::unique_ptr<T> copyOrDefaults(T* loaded, const char* resourceName) {
    // A clone that comes back null falls through to the defaults, just like an asset that was not
    // found.
    if (loaded) {
        if (std::unique_ptr<T> copy = platform::cloneAsset(*loaded)) return copy;
    }
    platform::Log::error(std::string("VEKO_RuntimeSettings: data asset \"") + resourceName +
                         "\" is missing; using the built-in defaults");
    auto defaults = std::make_unique<T>();
    defaults->setName(resourceName);
    return defaults;
}
} // namespace

// The stored copy also keeps the error from being logged on each call. The caller gets a plain
// pointer and must not delete it.
VEKO_Settings* VEKO_RuntimeSettings::VEKOSettingsInstance() {
    if (!_runtimeInstance) _runtimeInstance = copyOrDefaults(VEKO_Settings::Instance(), "VEKO_Settings");
    return _runtimeInstance.get();
}

VEKO_GroundMaterials* VEKO_RuntimeSettings::VEKOGroundMaterialsInstance() {
    if (!_VEKOGroundMaterials)
        _VEKOGroundMaterials = copyOrDefaults(VEKO_GroundMaterials::Instance(), "VEKO_GroundMaterials");
    return _VEKOGroundMaterials.get();
}

VEKO_ChangableWheels* VEKO_RuntimeSettings::VEKOChangableWheelsInstance() {
    if (!_VEKOChangableWheels)
        _VEKOChangableWheels = copyOrDefaults(VEKO_ChangableWheels::Instance(), "VEKO_ChangableWheels");
    return _VEKOChangableWheels.get();
}

// Pointers handed out earlier dangle after this, so callers must fetch them again.
void VEKO_RuntimeSettings::Clear() {
    _runtimeInstance.reset();
    _VEKOGroundMaterials.reset();
    _VEKOChangableWheels.reset();
}
