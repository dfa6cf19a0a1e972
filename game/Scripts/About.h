#pragma once
// The about page's link buttons: each opens one address of scene data in
// the system browser. moreGamesIos is kept for the other store's build and
// opened by no button here.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"

#include <string>

class About : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(About)
public:
    void TermsConditionsButton();
    void PrivacyPolicyButton();
    void MoreGamesButton();
    void WebsiteButton();
    void TikTokButton();
    void InstagramButton();
    void FacebookButton();
    void DiscordButton();
    void YoutubeButton();
    void TwitterButton();

    bool CallBound(const std::string& call, int argument) override;

    std::string TermsConditions, PrivacyPolicy, Tiktok, Instagram, Facebook, Discord, Youtube, Twitter,
        moreGamesAndroid, moreGamesIos, Website;
};
