/*
 * Looks up the hood and wheel camera mounts on demand through one shared template and keeps what
 * it found.
 */
#include "Vehicle/VEKO_Exterior_Cameras.h"

#include "Camera/VEKO_HoodCamera.h"
#include "Camera/VEKO_WheelCamera.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/TypeRegistry.h"

namespace {
template <class T>
T* findMount(platform::Ref<T>& cache, VEKO_CarController* car) {
    // A miss is not remembered: the next call searches again, so a mount added later is found.
    if (T* cached = cache.get()) return cached;
    if (!car) return nullptr;
    cache = car->object().getComponentInChildren<T>(true);
    return cache.get();
}
} // namespace

VEKO_HoodCamera* VEKO_Exterior_Cameras::HoodCamera() { return findMount(_hoodCamera, CarController()); }
VEKO_WheelCamera* VEKO_Exterior_Cameras::WheelCamera() { return findMount(_wheelCamera, CarController()); }

PLATFORM_REGISTER_COMPONENT(VEKO_Exterior_Cameras, VEKO_Component) {}
