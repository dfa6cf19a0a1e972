/*
 * Restores the stored language once localisation is ready and lets four buttons change it. The
 * stored code is the shared state: SetLanguage writes it and UpdateLanguageImage reads it back to
 * pick the image to light, so the image call has to come after the language call. Button presses
 * arrive by name through CallBound.
 */
#include "LanguageManager.h"

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/localization/Localization.h"
#include "platform/store/KeyValueStore.h"

using platform::KeyValueStore;
using platform::Localization;

void LanguageManager::onCreate() { startRoutine(ApplyWhenReady()); }

platform::Routine LanguageManager::ApplyWhenReady() {
    // Initialisation has to finish first, because SetLanguage asks whether the locale exists
    // before it selects or stores anything.
    Localization::initialize();
    while (!Localization::isInitialized()) co_await platform::NextFrame{};
    if (KeyValueStore::current().hasKey(LANGUAGE_KEY)) SetLanguage(KeyValueStore::current().getString(LANGUAGE_KEY));
    else SetEnglish();
    // SetLanguage does not touch the images, so the branch for a stored language needs this call.
    UpdateLanguageImage();
}

void LanguageManager::SetLanguage(const std::string& code) {
    if (!Localization::hasLocale(code)) {
        platform::Log::warning("Locale not found: " + code);
        return;
    }
    Localization::setSelectedLocale(code);
    KeyValueStore::current().setString(LANGUAGE_KEY, code);
    KeyValueStore::current().flush();
}

void LanguageManager::SetEnglish() {
    SetLanguage("en");
    UpdateLanguageImage();
}
void LanguageManager::SetRomanian() {
    SetLanguage("ro");
    UpdateLanguageImage();
}
void LanguageManager::SetSpanish() {
    SetLanguage("es");
    UpdateLanguageImage();
}
void LanguageManager::SetFrench() {
    SetLanguage("fr");
    UpdateLanguageImage();
}

int LanguageManager::ImageIndex(const std::string& code) {
    if (code == "ro") return 1;
    if (code == "es") return 2;
    if (code == "fr") return 3;
    return 0;
}

// With "es" stored, every image goes off and then languageImage[2] comes on; a list too short for
// the index leaves them all off.
void LanguageManager::UpdateLanguageImage() {
    for (const auto& image : languageImage)
        if (platform::Object* o = image.get()) o->setActive(false);
    const size_t on = static_cast<size_t>(ImageIndex(KeyValueStore::current().getString(LANGUAGE_KEY, "en")));
    if (on < languageImage.size())
        if (platform::Object* o = languageImage[on].get()) o->setActive(true);
}

bool LanguageManager::CallBound(const std::string& call, int) {
    if (call == "SetEnglish") SetEnglish();
    else if (call == "SetRomanian") SetRomanian();
    else if (call == "SetSpanish") SetSpanish();
    else if (call == "SetFrench") SetFrench();
    else return false;
    return true;
}

PLATFORM_REGISTER_COMPONENT(LanguageManager, platform::Component) {
    t.field("languageImage", &LanguageManager::languageImage);
}
