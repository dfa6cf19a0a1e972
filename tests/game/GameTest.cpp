#include "GameTest.h"

#include "Data Assets/VEKO_DemoVehicles.h"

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

} // namespace game_test
