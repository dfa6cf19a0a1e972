#pragma once
// The player's nickname ("nickNamePlayer"), shown in the online rooms:
// generated as "Player_" + a number on first use, edited in the account
// panel. A saved name loses its control characters and is cut to
// MAX_NAME_LENGTH code points; it then needs at least 2 UTF-16 units and
// something other than white space. Surrounding spaces are kept.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/time/Routine.h"

#include <string>

namespace platform::ui {
class InputField;
class Text;
} // namespace platform::ui

class AccountManager : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(AccountManager)
public:
    static constexpr const char* NAME_KEY = "nickNamePlayer";
    static constexpr int MAX_NAME_LENGTH = 24; // code points
    static constexpr int MIN_NAME_UNITS = 2;   // UTF-16 units
    static constexpr float NOTICE_SECONDS = 2.0f;
    static constexpr int GENERATED_NUMBER_LIMIT = 99999; // exclusive

    void ShowNameField();
    void UpdateNameUI();
    void SaveName();

    // Control characters removed, cut to MAX_NAME_LENGTH code points.
    static std::string CleanName(const std::string& name);
    // Long enough and not only white space.
    static bool IsValidName(const std::string& name);

    bool CallBound(const std::string& call, int argument) override;

    // ---- scene data --------------------------------------------------------------
    platform::Ref<platform::ui::InputField> nickPanel;
    platform::Ref<platform::ui::Text> nickName, infoText, errorText, saveText;

protected:
    void onCreate() override;

private:
    platform::Routine ErrorNotice();
    platform::Routine SavedNotice();
};
