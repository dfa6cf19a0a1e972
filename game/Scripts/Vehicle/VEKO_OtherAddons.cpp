/*
 * Finds the car's optional add-ons on demand and remembers them. The getters share one helper that
 * returns the stored ref, or searches the registry's children when the ref is missing. Because the
 * slots are public, other modules can fill or read them without going through a getter.
 */
#include "Vehicle/VEKO_OtherAddons.h"

#include "AI/VEKO_AI.h"
#include "Base/VEKO_TryGetComponentInChildren.h"
#include "Others/VEKO_BodyTilt.h"
#include "Others/VEKO_TrailerAttacher.h"
#include "Vehicle/VEKO_Exhausts.h"
#include "Vehicle/VEKO_Exterior_Cameras.h"
#include "Vehicle/VEKO_FuelTank.h"
#include "Vehicle/VEKO_Limiter.h"
#include "Vehicle/VEKO_Nos.h"
#include "Vehicle/VEKO_Recorder.h"
#include "Vehicle/VEKO_Visual_Dashboard.h"
#include "Vehicle/VEKO_WheelBlur.h"

#include "platform/core/TypeRegistry.h"

namespace {
template <class T>
T* cachedChild(platform::Ref<T>& slot, platform::Object& owner) {
    // A found add-on is not searched for again until its ref goes missing. While none is found,
    // each call repeats the search, so callers should expect that cost and a null result.
    if (slot.missing()) slot = VEKO_TryGetComponentInChildren::Get<T>(owner);
    return slot.get();
}
} // namespace

VEKO_Nos* VEKO_OtherAddons::Nos() { return cachedChild(_nos, object()); }
VEKO_Visual_Dashboard* VEKO_OtherAddons::Dashboard() { return cachedChild(_dashboard, object()); }
VEKO_Exterior_Cameras* VEKO_OtherAddons::ExteriorCameras() { return cachedChild(_exteriorCameras, object()); }
VEKO_Exhausts* VEKO_OtherAddons::Exhausts() { return cachedChild(_exhausts, object()); }
VEKO_AI* VEKO_OtherAddons::AI() { return cachedChild(_AI, object()); }
VEKO_Recorder* VEKO_OtherAddons::Recorder() { return cachedChild(_recorder, object()); }
VEKO_TrailerAttacher* VEKO_OtherAddons::TrailAttacher() { return cachedChild(_trailerAttacher, object()); }
VEKO_Limiter* VEKO_OtherAddons::Limiter() { return cachedChild(_limiter, object()); }
// VEKO_Lod reads _wheelBlur itself, so it sees a wheel blur only after this getter or a
// registration has filled the slot.
VEKO_WheelBlur* VEKO_OtherAddons::WheelBlur() { return cachedChild(_wheelBlur, object()); }
VEKO_FuelTank* VEKO_OtherAddons::FuelTank() { return cachedChild(_fuelTank, object()); }
VEKO_BodyTilt* VEKO_OtherAddons::BodyTilt() { return cachedChild(_bodyTilt, object()); }

PLATFORM_REGISTER_COMPONENT(VEKO_OtherAddons, VEKO_Component) {}
