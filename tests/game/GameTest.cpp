#include "GameTest.h"

#include "Data Assets/VEKO_DemoVehicles.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Object.h"

namespace game_test {

std::vector<std::string> AuthoredCarNames() {
    std::vector<std::string> names;
    platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    if (const VEKO_DemoVehicles* list = VEKO_DemoVehicles::Instance())
        for (const auto& entry : list->vehicles)
            if (const platform::Object* prototype = entry.get()) names.push_back(prototype->name());
    return names;
}

VEKO_CarController* GameTest::carOnGround(const std::string& templateName) {
    ground();
    const platform::Object* prototype = platform::Resources::loadTemplate(templateName);
    if (!prototype) return nullptr;
    return VEKO::SpawnVKO(prototype, platform::Vec3(0, 0.6f, 0), platform::Quat::identity(), false, false, false);
}

} // namespace game_test
