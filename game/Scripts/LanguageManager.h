#pragma once
// The language choice among English, Romanian, Spanish and French: once the
// localisation tables have loaded, applies the stored "language" (English
// when none), and its buttons select and store a locale (flushed like every
// other setting). A code without a table is logged and changes nothing.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/time/Routine.h"

#include <string>
#include <vector>

class LanguageManager : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(LanguageManager)
public:
    static constexpr const char* LANGUAGE_KEY = "language";

    void SetLanguage(const std::string& code);
    void SetEnglish();
    void SetRomanian();
    void SetSpanish();
    void SetFrench();
    void UpdateLanguageImage();
    // "en" 0, "ro" 1, "es" 2, "fr" 3, anything else 0.
    static int ImageIndex(const std::string& code);

    bool CallBound(const std::string& call, int argument) override;

    std::vector<platform::Ref<platform::Object>> languageImage; // English, Romanian, Spanish, French

protected:
    void onCreate() override;

private:
    platform::Routine ApplyWhenReady();
};
