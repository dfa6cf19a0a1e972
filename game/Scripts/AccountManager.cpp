/*
 * Creates, shows and saves the player's nickname in the key-value store. On creation the edit
 * field is filled first, which also stores a generated name if there is none, and then the label
 * is refreshed from the store. Saving cleans the typed text, validates it, and either stores it
 * and refreshes the label or shows an error notice. Names are cleaned on reading as well as on
 * writing, so a stored value that breaks the rules is not displayed raw.
 */
#include "AccountManager.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Utf8.h"

#include <random>

using platform::KeyValueStore;
namespace utf8 = platform::ui::utf8;

namespace {

// Besides the two control ranges this catches U+2028 and U+2029, the Unicode line and paragraph
// separators.
bool IsControl(uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

bool IsSpace(uint32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

void Show(const platform::Ref<platform::ui::Text>& label, bool shown) {
    if (platform::ui::Text* t = label.get()) t->object().setActive(shown);
}

} // namespace

std::string AccountManager::CleanName(const std::string& name) {
    std::string out;
    int kept = 0;
    for (uint32_t c : utf8::decode(name)) {
        if (IsControl(c)) continue;
        // Tested after the control check, so removed characters do not use up the limit. Counting
        // decoded code points also means a multi-byte character is never cut in half.
        if (kept == MAX_NAME_LENGTH) break;
        utf8::append(out, c);
        ++kept;
    }
    return out;
}

bool AccountManager::IsValidName(const std::string& name) {
    int units = 0;
    bool visible = false;
    for (uint32_t c : utf8::decode(name)) {
        // Code points from 0x10000 up take two UTF-16 units, so a single emoji from that range
        // meets the minimum while "A" alone does not.
        units += c >= 0x10000 ? 2 : 1;
        if (!IsSpace(c)) visible = true;
    }
    return units >= MIN_NAME_UNITS && visible;
}

void AccountManager::onCreate() {
    // Must come before UpdateNameUI: it stores a generated name when needed, and the label then
    // reads that name.
    ShowNameField();
    UpdateNameUI();
}

void AccountManager::ShowNameField() {
    KeyValueStore& store = KeyValueStore::current();
    std::string name = CleanName(store.getString(NAME_KEY, ""));
    // Also true for a stored name that cleaning reduces to nothing; it is replaced just like a
    // missing one.
    if (name.empty()) {
        std::random_device seed;
        // Both bounds of the distribution are inclusive, hence the - 1: the highest number is
        // 99998.
        std::uniform_int_distribution<int> number(0, GENERATED_NUMBER_LIMIT - 1);
        name = "Player_" + std::to_string(number(seed));
        store.setString(NAME_KEY, name);
        store.flush();
    }
    if (platform::ui::InputField* field = nickPanel.get()) field->setTextWithoutNotify(name);
}

void AccountManager::UpdateNameUI() {
    KeyValueStore& store = KeyValueStore::current();
    if (platform::ui::Text* label = nickName.get())
        label->text = store.hasKey(NAME_KEY) ? CleanName(store.getString(NAME_KEY, "")) : std::string("Player");
}

void AccountManager::SaveName() {
    platform::ui::InputField* field = nickPanel.get();
    // Without an input field the name is empty, fails validation and ends in the error notice, so
    // the stored name stays untouched.
    const std::string name = CleanName(field ? field->text() : std::string());
    if (!IsValidName(name)) {
        startRoutine(ErrorNotice());
        return;
    }
    KeyValueStore::current().setString(NAME_KEY, name);
    KeyValueStore::current().flush();
    // Shows the player what was really stored when cleaning changed the typed text.
    if (field && field->text() != name) field->setTextWithoutNotify(name);
    startRoutine(SavedNotice());
    UpdateNameUI();
}

// Runs as a coroutine: the labels switch at once, and the lines after the wait bring the info text
// back NOTICE_SECONDS later.
platform::Routine AccountManager::ErrorNotice() {
    Show(infoText, false);
    Show(saveText, false);
    Show(errorText, true);
    co_await platform::WaitSeconds(NOTICE_SECONDS);
    Show(errorText, false);
    Show(infoText, true);
}

platform::Routine AccountManager::SavedNotice() {
    Show(infoText, false);
    Show(errorText, false);
    Show(saveText, true);
    co_await platform::WaitSeconds(NOTICE_SECONDS);
    Show(saveText, false);
    Show(infoText, true);
}

bool AccountManager::CallBound(const std::string& call, int) {
    // Returning false tells the caller that the name is not handled here.
    if (call != "SaveName") return false;
    SaveName();
    return true;
}

PLATFORM_REGISTER_COMPONENT(AccountManager, platform::Component) {
    t.field("nickPanel", &AccountManager::nickPanel);
    t.field("nickName", &AccountManager::nickName);
    t.field("infoText", &AccountManager::infoText);
    t.field("errorText", &AccountManager::errorText);
    t.field("saveText", &AccountManager::saveText);
}
