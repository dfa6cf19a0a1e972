#pragma once
// Gives the texts of an interface made elsewhere (a template such as the
// HUD) their localisation keys: at first start every Text below root whose
// wording matches an entry gets a LocalizedText with that entry's key, and
// so follows the selected language from then on.

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TextLocalizer : public platform::Component {
    PLATFORM_COMPONENT(TextLocalizer)
public:
    struct Entry {
        std::string text; // the authored wording
        std::string key;  // its key in the string tables
    };

    platform::Ref<platform::Object> root; // found by rootName when unset
    std::string rootName;
    std::vector<Entry> entries;

    // Texts given a key so far.
    int Localize();

    // A text the code writes, in the selected language: the table's text for key with
    // "{0}", "{1}"... replaced by args; english (filled the same way) while the tables
    // are not loaded or when they lack the key.
    static std::string Translate(std::string_view key, std::string_view english,
                                 std::initializer_list<std::string_view> args = {});

protected:
    void onStart() override { Localize(); }
};
