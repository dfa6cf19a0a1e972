/*
 * Chooses a car and keeps a camera behind and above it, with the car's icon turned to match.
 * FocusCar stores the chosen car and icon, and Follow reads them to place things. The late-frame
 * hook decides whether a new search is needed before it calls Follow, so a car found in that frame
 * is followed at once.
 */
#include "UI/Minimap/CameraFollow.h"

#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/NetworkedView.h"
#include "platform/store/KeyValueStore.h"

#include <string>

using platform::Object;
using platform::Quat;
using platform::Vec3;

namespace {

// Depth first, starting with the object itself; the first match is returned, or null when the tree
// has none.
Object* FindIcon(Object& o) {
    if (o.name() == CameraFollow::ICON_NAME) return &o;
    for (size_t i = 0; i < o.childCount(); ++i)
        if (Object* found = FindIcon(*o.child(i))) return found;
    return nullptr;
}

// Offline, the car the player drives, when the scene has one yet.
VEKO_CarController* PlayerCar() {
    VEKO_SceneManager* manager = VEKO_SceneManager::Existing();
    return manager ? manager->activePlayerVehicle.get() : nullptr;
}

bool IsLocalPlayers(const VEKO_CarController& car) {
    const auto* networked = car.object().getComponent<platform::NetworkedObject>();
    const platform::NetworkedView* view = networked ? networked->view() : nullptr;
    // A car without a networked object or a view counts as not local.
    return view && view->isMine();
}

} // namespace

Vec3 CameraFollow::CameraPosition(const Vec3& car, float yaw, float backward, float height) {
    // The offset turns with the heading, while the height is added unrotated. At yaw 0 with
    // backward 135.5 and height 93.4, a car at the origin gives (0, 93.4, -135.5).
    return car + Quat::euler(0, yaw, 0) * Vec3(0, 0, -1) * backward + Vec3(0, height, 0);
}

void CameraFollow::FocusCar() {
    // Uses the outcome of the previous search, since m_quietSearch is updated further down.
    // Successful finds are logged regardless.
    const bool log = !m_quietSearch;
    auto info = [log](const std::string& line) {
        if (log) platform::Log::info(line);
    };
    auto warn = [log](const std::string& line) {
        if (log) platform::Log::warning(line);
    };
    const bool multiplayer = platform::KeyValueStore::current().getInt("IsMultiplayer", 0) == 1;
    m_multiplayer = multiplayer;
    // Both references are cleared first, so a failed search leaves no old car to follow.
    target = nullptr;
    gpsIcon = nullptr;
    const auto cars = platform::Runtime::current().findAllOfType<VEKO_CarController>(true);
    info("CameraFollow: Au fost găsite " + std::to_string(cars.size()) + " mașini în scenă.");
    VEKO_CarController* chosen = nullptr;
    if (multiplayer) {
        for (VEKO_CarController* car : cars)
            if (IsLocalPlayers(*car)) {
                chosen = car;
                break;
            }
        if (chosen) platform::Log::info("Camera urmărește mașina locală: " + chosen->object().name());
        else warn("Nu s-a găsit mașina locală.");
    } else {
        // The player's car before any other (a scene's AI cars may come first).
        chosen = PlayerCar();
        // This fallback can pick another car before the player's exists; onLateFrame notices the
        // difference later and searches again.
        if (!chosen) chosen = cars.empty() ? nullptr : cars.front();
        if (chosen) platform::Log::info("Camera urmărește: " + chosen->object().name());
        else warn("Nu s-a găsit nicio mașină în scenă.");
    }
    // Until a car turns up, the search runs after every frame: one report is enough.
    m_quietSearch = chosen == nullptr;
    if (!chosen) return;
    target = &chosen->object();
    if (Object* icon = FindIcon(chosen->object())) {
        gpsIcon = icon;
        platform::Log::info("IconGPS găsit: " + icon->name());
    } else {
        // A missing icon is not fatal: target is already set, so the camera still follows.
        platform::Log::warning("Nu există niciun obiect numit 'IconGPS' în mașină.");
    }
}

void CameraFollow::Follow() {
    Object* car = target.get();
    if (!car) return;
    // Only the heading is taken from the car, so its pitch and roll do not rock the camera.
    const float yaw = car->eulerAngles().y;
    object().setPosition(CameraPosition(car->position(), yaw, backwardDistance, cameraHeight));
    object().setRotation(Quat::euler(cameraTiltAngle, yaw, 0));
    if (Object* icon = gpsIcon.get()) icon->setRotation(Quat::euler(90, yaw, 0));
}

void CameraFollow::onLateFrame() {
    // Offline the player's car takes over once it is spawned (or replaced).
    VEKO_CarController* player = m_multiplayer ? nullptr : PlayerCar();
    // Two cases start a search: no living target, or offline a player's car that differs from the
    // target. Once FocusCar has taken that car, the second case no longer holds.
    if (!target.get() || (player && target.get() != &player->object())) FocusCar();
    Follow();
}

PLATFORM_REGISTER_COMPONENT(CameraFollow, platform::Component) {
    t.field("cameraHeight", &CameraFollow::cameraHeight);
    t.field("backwardDistance", &CameraFollow::backwardDistance);
    t.field("cameraTiltAngle", &CameraFollow::cameraTiltAngle);
    t.field("target", &CameraFollow::target);
    t.field("gpsIcon", &CameraFollow::gpsIcon);
}
