/*
 * Gathers the objects with the icon name from the loaded scenes at start and hides them, then
 * switches them together on a button call. The list built at start is what later toggles work on,
 * and CallBound is the route by which a button reaches ToggleIcons by name.
 */
#include "ToggleAllDoorIcons.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/scene/Scene.h"

namespace {
void collect(platform::Object& o, std::vector<platform::Ref<platform::Object>>& out) {
    // A match does not end the descent, so icons nested below another icon are collected too.
    if (o.name() == ToggleAllDoorIcons::ICON_NAME) out.emplace_back(&o);
    for (size_t i = 0; i < o.childCount(); ++i) collect(*o.child(i), out);
}
} // namespace

void ToggleAllDoorIcons::onStart() {
    icons.clear();
    for (platform::Scene* scene : platform::Runtime::current().loadedScenes())
        for (size_t i = 0; i < scene->rootCount(); ++i) collect(*scene->rootAt(i), icons);
    // Hiding them agrees with areVisible starting as false, so the first toggle shows them.
    for (const platform::Ref<platform::Object>& icon : icons)
        if (platform::Object* o = icon.get()) o->setActive(false);
}

void ToggleAllDoorIcons::ToggleIcons() {
    areVisible = !areVisible;
    for (const platform::Ref<platform::Object>& icon : icons)
        if (platform::Object* o = icon.get()) o->setActive(areVisible);
}

bool ToggleAllDoorIcons::CallBound(const std::string& call, int) {
    if (call != "ToggleIcons") return false;
    ToggleIcons();
    return true;
}

PLATFORM_REGISTER_COMPONENT(ToggleAllDoorIcons, platform::Component) {}
