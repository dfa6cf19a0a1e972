// The about page's links, the side menu's slides, the object toggle and the
// layout refresh one frame after a panel is shown.

#include "GameTest.h"

#include "About.h"
#include "GameplaySettingsOpener.h"
#include "LayoutRefresh.h"
#include "SideMenuController.h"
#include "ToggleObject.h"

#include "platform/ui/RectTransform.h"
#include "platform/window/SystemBrowser.h"

#include <vector>

using namespace platform;

namespace {

using ShellHelpersTest = game_test::GameTest;

// Drives small interface components by calling their methods or ticking the runtime, then reads
// back the effect: addresses handed to the browser, button positions, active flags and a refresh
// count. Links are caught by an opener that records them instead of starting a browser. The slide
// and refresh tests tick once before their first check, because the components do their start-up
// work in that frame. The fixed step of 0.02 makes the slide positions predictable.
TEST_F(ShellHelpersTest, AboutButtonsOpenTheirOwnAddressOnly) {
    std::vector<std::string> opened;
    SystemBrowser::setOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    auto* about = runtime->createObject("About")->addComponent<About>();
    // Fields and calls are parallel arrays: entry i pairs an address field with the method that
    // opens it. Each field gets its own number, so a crossed pair shows up: TikTokButton, for one,
    // must open the address ending in 4.
    std::string About::*fields[] = {&About::TermsConditions, &About::PrivacyPolicy, &About::moreGamesAndroid,
                                    &About::Website, &About::Tiktok, &About::Instagram, &About::Facebook,
                                    &About::Discord, &About::Youtube, &About::Twitter};
    const char* calls[] = {"TermsConditionsButton", "PrivacyPolicyButton", "MoreGamesButton", "WebsiteButton",
                           "TikTokButton", "InstagramButton", "FacebookButton", "DiscordButton", "YoutubeButton",
                           "TwitterButton"};
    for (size_t i = 0; i < std::size(fields); ++i) about->*fields[i] = "https://example.com/" + std::to_string(i);
    // A distinct address here proves that MoreGamesButton opens the Android field, number 2, and
    // not this one.
    about->moreGamesIos = "https://example.com/ios";
    for (size_t i = 0; i < std::size(calls); ++i) {
        ASSERT_TRUE(about->CallBound(calls[i], 0));
        ASSERT_EQ(opened.size(), i + 1);
        EXPECT_EQ(opened.back(), "https://example.com/" + std::to_string(i)) << calls[i];
    }
    // Addresses from data that are not web pages never reach the system.
    about->Website = "file:///etc/passwd";
    about->WebsiteButton();
    about->Tiktok = "";
    about->TikTokButton();
    EXPECT_EQ(opened.size(), std::size(calls));
}

TEST_F(ShellHelpersTest, OnlyWebAddressesAreOpened) {
    const struct {
        const char* url;
        bool web;
    } cases[] = {{"https://example.com", true}, {"HTTP://example.com/a?b=c", true}, {"http://", false},
                 {"https:///path", false},      {"ftp://example.com", false},         {"javascript:alert(1)", false},
                 {"https://a b.com", false},    {"https://a.com/\n", false},          {"", false}};
    for (const auto& c : cases) EXPECT_EQ(SystemBrowser::isWebAddress(c.url), c.web) << c.url;
}

class SideMenuTest : public game_test::GameTest {
protected:
    // Buttons start at x -50, which is neither the resting 0 nor the slid-out 30, so both
    // placements show. The list's size before each push gives y 0, 10, 20, and the tick runs the
    // menu's start.
    SideMenuController* Menu(std::vector<bool> defaults) {
        auto* menu = runtime->createObject("SideMenu")->addComponent<SideMenuController>();
        for (bool on : defaults) {
            auto* rect = runtime->createObject("Button")->addComponent<ui::RectTransform>();
            rect->anchoredPosition = Vec2(-50, 10.0f * static_cast<float>(menu->buttons.size()));
            menu->buttons.push_back({rect, on});
        }
        runtime->tick(0.02f);
        return menu;
    }
    static float X(const SideMenuController& m, size_t i) { return m.buttons[i].rect->anchoredPosition.x; }
};

TEST_F(SideMenuTest, StartPlacesTheDefaultsOutAndTheLastOfThemIsSelected) {
    SideMenuController* menu = Menu({true, false, true});
    EXPECT_FLOAT_EQ(X(*menu, 0), 30.0f);
    EXPECT_FLOAT_EQ(X(*menu, 1), 0.0f);
    EXPECT_FLOAT_EQ(X(*menu, 2), 30.0f);
    // Only x is changed: the second button keeps the y of 10 it was built with.
    EXPECT_FLOAT_EQ(menu->buttons[1].rect->anchoredPosition.y, 10.0f);
    EXPECT_EQ(menu->currentIndex, 2);
}

TEST_F(SideMenuTest, SelectingSlidesTheNewOneOutAndTheOldOneBack) {
    SideMenuController* menu = Menu({false, false, false});
    menu->SelectButton(1); // nothing was selected: only the new one moves
    EXPECT_EQ(menu->runningSlides(), 1u);
    frames(120, 0.02f);
    EXPECT_FLOAT_EQ(X(*menu, 1), 30.0f) << "snapped at the end";
    EXPECT_FLOAT_EQ(X(*menu, 0), 0.0f);

    menu->SelectButton(1); // already selected
    EXPECT_EQ(menu->runningSlides(), 0u);

    menu->SelectButton(2);
    EXPECT_EQ(menu->runningSlides(), 2u);
    runtime->tick(0.02f);
    // A step at once and one after the frame, each easing by frame time x
    // speed (0.2) of the distance left.
    EXPECT_NEAR(X(*menu, 2), 30.0f * (1.0f - 0.8f * 0.8f), 1e-3f);
    // Two steps leave 0.8 x 0.8 = 0.64 of the way: button 2 is at 10.8 going out and button 1 at
    // 19.2 going back.
    EXPECT_NEAR(X(*menu, 1), 30.0f * 0.8f * 0.8f, 1e-3f);
    menu->SelectButton(0); // the running slides stop; 2 goes back from where it is
    frames(120, 0.02f);
    EXPECT_FLOAT_EQ(X(*menu, 0), 30.0f);
    EXPECT_NEAR(X(*menu, 1), 30.0f * 0.8f * 0.8f, 1e-3f) << "its slide was stopped";
    // Exactly 0, although easing by a share of the distance left only approaches it: the last
    // stretch needs the snap.
    EXPECT_FLOAT_EQ(X(*menu, 2), 0.0f);
    EXPECT_EQ(menu->currentIndex, 0);
}

TEST_F(ShellHelpersTest, ToggleSwitchesTargetAndIndicatorOnlyWithBothSet) {
    Object* target = runtime->createObject("Target");
    Object* indicator = runtime->createObject("On");
    indicator->setActive(false);
    auto* toggle = runtime->createObject("Toggle")->addComponent<ToggleObject>();
    toggle->targetObject = target;
    runtime->tick(0.02f);
    toggle->Toggle(); // no indicator: nothing
    EXPECT_TRUE(target->activeSelf());
    toggle->imageOn = indicator;
    toggle->Toggle();
    EXPECT_FALSE(target->activeSelf());
    // The indicator takes the target's new state instead of flipping itself: it began off, and
    // hiding the target keeps it off.
    EXPECT_FALSE(indicator->activeSelf());
    toggle->Toggle();
    EXPECT_TRUE(target->activeSelf());
    EXPECT_TRUE(indicator->activeSelf());
}

TEST_F(ShellHelpersTest, LayoutRefreshRunsOneFrameAfterEachEnabling) {
    Object* panel = runtime->createObject("Panel");
    panel->addComponent<ui::RectTransform>();
    auto* refresh = panel->addComponent<LayoutRefresh>();
    runtime->tick(0.02f); // started, refreshed after the frame
    EXPECT_EQ(refresh->refreshCount, 1);
    runtime->tick(0.02f);
    EXPECT_EQ(refresh->refreshCount, 1);
    panel->setActive(false);
    runtime->tick(0.02f);
    panel->setActive(true);
    // Enabling alone doesn't refresh; the count moves only with the next tick.
    EXPECT_EQ(refresh->refreshCount, 1);
    runtime->tick(0.02f);
    EXPECT_EQ(refresh->refreshCount, 2);
    runtime->tick(0.02f);
    EXPECT_EQ(refresh->refreshCount, 2);
    // Off and on again with no tick between still counts as a new enabling, and gives one refresh,
    // not two.
    panel->setActive(false);
    panel->setActive(true);
    runtime->tick(0.02f);
    EXPECT_EQ(refresh->refreshCount, 3);
}

// A pause menu's SETTINGS opens the gameplay panel, and a second press leaves it open.
TEST_F(ShellHelpersTest, OpenerShowsTheGameplayPanelAndKeepsItOpen) {
    auto* opener = runtime->createObject("Pause")->addComponent<GameplaySettingsOpener>();
    // Neither the panel nor a toggle exists yet, and the call reports that by returning false.
    EXPECT_FALSE(opener->OpenSettings());
    Object* panel = runtime->createObject(GameplaySettingsOpener::PANEL_NAME);
    Object* mark = runtime->createObject("Open");
    panel->setActive(false);
    mark->setActive(false);
    auto* toggle = runtime->createObject("Canvas")->addComponent<ToggleObject>();
    toggle->targetObject = panel;
    toggle->imageOn = mark;
    // A bare Toggle would hide the panel on the second press; the opener has to leave an already
    // active panel alone.
    for (int press = 0; press < 2; ++press) {
        EXPECT_TRUE(opener->CallBound("OpenSettings", 0));
        EXPECT_TRUE(panel->activeSelf()) << press;
        EXPECT_TRUE(mark->activeSelf()) << press;
    }
}

} // namespace
