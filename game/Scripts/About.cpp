/*
 * Turns button presses on the about page into addresses opened in the system browser. A press can
 * arrive as a method name through CallBound, which pairs names with handlers in a table; each
 * handler passes its own string field to the shared Open helper. The strings are registered
 * fields, so an address changes in the scene data and not in code.
 */
#include "About.h"

#include "platform/core/TypeRegistry.h"
#include "platform/window/SystemBrowser.h"

namespace {
void Open(const std::string& url) { platform::SystemBrowser::openUrl(url); }
} // namespace

void About::TermsConditionsButton() { Open(TermsConditions); }
void About::PrivacyPolicyButton() { Open(PrivacyPolicy); }
void About::MoreGamesButton() { Open(moreGamesAndroid); }
void About::WebsiteButton() { Open(Website); }
void About::TikTokButton() { Open(Tiktok); }
void About::InstagramButton() { Open(Instagram); }
void About::FacebookButton() { Open(Facebook); }
void About::DiscordButton() { Open(Discord); }
void About::YoutubeButton() { Open(Youtube); }
void About::TwitterButton() { Open(Twitter); }

// The table's names must equal the strings the buttons carry, so a new handler needs an entry here
// before a button can reach it by name. The integer argument is ignored because no handler takes
// one.
bool About::CallBound(const std::string& call, int) {
    using Op = void (About::*)();
    // Static, so the table is built once, on the first call.
    static const std::pair<const char*, Op> kOps[] = {
        {"TermsConditionsButton", &About::TermsConditionsButton},
        {"PrivacyPolicyButton", &About::PrivacyPolicyButton},
        {"MoreGamesButton", &About::MoreGamesButton},
        {"WebsiteButton", &About::WebsiteButton},
        {"TikTokButton", &About::TikTokButton},
        {"InstagramButton", &About::InstagramButton},
        {"FacebookButton", &About::FacebookButton},
        {"DiscordButton", &About::DiscordButton},
        {"YoutubeButton", &About::YoutubeButton},
        {"TwitterButton", &About::TwitterButton},
    };
    return CallFromTable(*this, kOps, call);
}

PLATFORM_REGISTER_COMPONENT(About, platform::Component) {
    t.field("TermsConditions", &About::TermsConditions);
    t.field("PrivacyPolicy", &About::PrivacyPolicy);
    t.field("Tiktok", &About::Tiktok);
    t.field("Instagram", &About::Instagram);
    t.field("Facebook", &About::Facebook);
    t.field("Discord", &About::Discord);
    t.field("Youtube", &About::Youtube);
    t.field("Twitter", &About::Twitter);
    t.field("moreGamesAndroid", &About::moreGamesAndroid);
    t.field("moreGamesIos", &About::moreGamesIos);
    t.field("Website", &About::Website);
}
