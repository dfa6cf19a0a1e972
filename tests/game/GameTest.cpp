/*
 * Gives the game tests their shared pieces: the names of the listed cars, a lookup of body parts
 * by path, and a named car spawned on flat ground.
 */
#include "GameTest.h"

#include "Data Assets/VEKO_DemoVehicles.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Object.h"

namespace game_test {

// Sets the data root itself, so it also works before a fixture's SetUp has run, as when test
// parameters are listed.
std::vector<std::string> AuthoredCarNames() {
    std::vector<std::string> names;
    platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    if (const VEKO_DemoVehicles* list = VEKO_DemoVehicles::Instance())
        for (const auto& entry : list->vehicles)
            if (const platform::Object* prototype = entry.get()) names.push_back(prototype->name());
    return names;
}

namespace {
// Checks all direct children before going deeper, so a nearer match beats one nested in an earlier
// sibling.
platform::Object* findBelow(platform::Object& o, const std::string& name) {
    for (size_t i = 0; i < o.childCount(); ++i)
        if (o.child(i)->name() == name) return o.child(i);
    for (size_t i = 0; i < o.childCount(); ++i)
        if (platform::Object* found = findBelow(*o.child(i), name)) return found;
    return nullptr;
}
} // namespace

platform::Object* BodyPart(platform::Object& car, const std::string& path) {
    platform::Object* visuals = findBelow(car, "Visuals");
    return visuals ? visuals->find(path) : nullptr;
}

VEKO_CarController* GameTest::carOnGround(const std::string& templateName) {
    ground();
    const platform::Object* prototype = platform::Resources::loadTemplate(templateName);
    // The ground stays in the scene even when the template is missing.
    if (!prototype) return nullptr;
    return VEKO::SpawnVKO(prototype, platform::Vec3(0, 0.6f, 0), platform::Quat::identity(), false, false, false);
}

} // namespace game_test
