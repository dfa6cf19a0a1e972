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

namespace {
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

} // namespace game_test
