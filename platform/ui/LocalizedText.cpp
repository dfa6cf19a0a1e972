/*
 * Writes the localised text for a key into the Text beside it, on enabling and again through a
 * locale subscription held until disabling.
 */
#include "platform/ui/LocalizedText.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/localization/Localization.h"
#include "platform/ui/Text.h"

namespace platform::ui {

void LocalizedText::refresh() {
    // Leaves the Text as it is until there is something to look up.
    if (key.empty() || !Localization::isInitialized()) return;
    if (Text* text = object().getComponent<Text>()) text->text = Localization::get(key);
}

void LocalizedText::onEnable() {
    Localization::onSelectedLocaleChanged.subscribe(this, [this](const std::string&) { refresh(); });
    refresh();
}

void LocalizedText::onDisable() { Localization::onSelectedLocaleChanged.unsubscribe(this); }

PLATFORM_REGISTER_COMPONENT(LocalizedText, Component) { t.field("key", &LocalizedText::key); }

} // namespace platform::ui
