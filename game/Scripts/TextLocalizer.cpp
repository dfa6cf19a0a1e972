/*
 * Puts localisation keys on interface texts by matching their wording, and translates strings
 * written by code. The start hook runs the matching pass over the object tree below root, and the
 * fields registered at the end supply that root and the entries. Translate is static and uses none
 * of this state, so it works without a component.
 */
#include "TextLocalizer.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/localization/Localization.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/Text.h"

int TextLocalizer::Localize() {
    // The name is looked up only while root is missing, so an assigned root wins over rootName.
    // With neither, the result is 0.
    if (root.missing() && !rootName.empty()) root = platform::Runtime::current().findByName(rootName, true);
    platform::Object* top = root.get();
    if (!top) return 0;
    int given = 0;
    for (platform::ui::Text* text : top->getComponentsInChildren<platform::ui::Text>(true)) {
        // Texts keyed by their template already: brought to the selected language now, hidden ones too.
        if (auto* keyed = text->object().getComponent<platform::ui::LocalizedText>()) {
            keyed->refresh();
            // Skipping the entries here makes a second run harmless: a keyed text gets no second
            // component and is not counted again.
            continue;
        }
        for (const Entry& e : entries) {
            // The whole wording must be equal. With duplicate entries the first one wins, because
            // the loop stops there.
            if (e.text != text->text) continue;
            auto* localized = text->object().addComponent<platform::ui::LocalizedText>();
            localized->key = e.key;
            localized->refresh();
            ++given;
            break;
        }
    }
    return given;
}

std::string TextLocalizer::Translate(std::string_view key, std::string_view english,
                                     std::initializer_list<std::string_view> args) {
    std::string text(english);
    if (platform::Localization::isInitialized())
        if (std::string found = platform::Localization::get(key); found != key) text = std::move(found);
    size_t index = 0;
    for (std::string_view arg : args) {
        // Built by appends: gcc 12 warns wrongly (-Wrestrict) on a literal + temporary here.
        std::string mark = "{";
        mark += std::to_string(index++);
        mark += '}';
        // The search resumes behind the inserted argument, so an argument that contains its own
        // mark cannot loop forever. "{0} of {1}" with "3" and "10" becomes "3 of {1}", then "3 of
        // 10".
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + arg.size()))
            text.replace(at, mark.size(), arg);
    }
    return text;
}

PLATFORM_REGISTER_STRUCT(TextLocalizer::Entry) {
    t.field("text", &TextLocalizer::Entry::text);
    t.field("key", &TextLocalizer::Entry::key);
}
PLATFORM_REGISTER_COMPONENT(TextLocalizer, platform::Component) {
    t.field("root", &TextLocalizer::root);
    t.field("rootName", &TextLocalizer::rootName);
    t.field("entries", &TextLocalizer::entries);
}
