// Every screen a player reaches, at 1280 x 720, 1920 x 1080, 800 x 600 and in a
// narrow 636 x 680 window:
// no text or button lies under another visible graphic drawn after it (its
// own children aside; a panel covering the whole screen hides what is under
// it), and the centre of every button hit-tests to that button. The HUD's
// toggles show their state, on and off; a number on an end panel has its word
// beside it, and nothing of the level is drawn over an end panel.

#include "MenuRoadTest.h"

#include "CarSale/CarSaleManager.h"
#include "Levels/Arcade/LevelsArcade.h"
#include "Levels/LevelGoalBanner.h"
#include "Levels/LevelPauseMenu.h"
#include "MissionsManagement.h"
#include "game/Addons/Online/VEKO_PhotonManager.h"
#include "SingleplayerManager.h"
#include "VaruService.h"
#include "Base/VEKO_GetBounds.h"
#include "Customization/VEKO_CustomizationDemo.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UI_DashboardButton.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_Stability.h"

#include "platform/localization/Localization.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace platform;
using MM = MissionsManagement;

namespace {

struct Drawn {
    Object* object;
    Rect screen; // pixels: what it covers
    bool item;   // a text or a button: must not be covered
};

bool IsUnder(const Object* o, const Object* ancestor) {
    for (const Object* p = o; p; p = p->parent())
        if (p == ancestor) return true;
    return false;
}

Rect ScreenBounds(const ui::CanvasElement& e, Rect local) {
    Vec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
    for (const Vec2& p : {Vec2(local.xMin(), local.yMin()), Vec2(local.xMax(), local.yMin()),
                          Vec2(local.xMin(), local.yMax()), Vec2(local.xMax(), local.yMax())}) {
        const Vec2 s = e.toScreen.apply(p);
        lo = Vec2(std::min(lo.x, s.x), std::min(lo.y, s.y));
        hi = Vec2(std::max(hi.x, s.x), std::max(hi.y, s.y));
    }
    return Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

// A text covers its glyphs, placed in its rectangle by its alignment, not the whole rectangle.
Rect TextBox(const ui::Text& t, const Rect& r) {
    const float w = std::min(r.width, t.preferredWidth());
    const float h = std::min(r.height, t.preferredHeight());
    const int a = static_cast<int>(t.alignment);
    const float x = a % 3 == 0 ? r.x : a % 3 == 1 ? r.x + (r.width - w) / 2 : r.xMax() - w;
    const float y = a / 3 == 0 ? r.yMax() - h : a / 3 == 1 ? r.y + (r.height - h) / 2 : r.y;
    return Rect(x, y, w, h);
}

float Overlap(const Rect& a, const Rect& b) {
    const float w = std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x);
    const float h = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0.0f;
}

// Everything drawn on the overlay now, in draw order.
std::vector<Drawn> DrawnNow() {
    std::vector<Drawn> out;
    for (ui::Canvas* canvas : ui::Canvas::activeCanvases())
        for (const ui::CanvasElement& e : canvas->elements()) {
            ui::Graphic* g = e.graphic;
            if (!g || e.alpha <= 0.01f || g->color.a <= 0.01f) continue;
            Object* o = &g->object();
            Rect screen = ScreenBounds(e, e.rect);
            bool item = o->getComponent<ui::Button>() != nullptr;
            if (auto* t = dynamic_cast<ui::Text*>(g)) {
                if (t->text.empty()) continue;
                screen = ScreenBounds(e, TextBox(*t, e.rect));
                item = true;
            }
            if (e.clipped) { // a scrolling list shows only what its mask lets through
                const float x = std::max(screen.x, e.clip.x), y = std::max(screen.y, e.clip.y);
                const float w = std::min(screen.xMax(), e.clip.xMax()) - x, h = std::min(screen.yMax(), e.clip.yMax()) - y;
                if (w <= 0 || h <= 0) continue;
                screen = Rect(x, y, w, h);
            }
            out.push_back({o, screen, item});
        }
    return out;
}

// Faults of the screen as drawn now, one line each.
std::string LayoutFaults() {
    const std::vector<Drawn> drawn = DrawnNow();
    const Rect screenRect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    std::ostringstream faults;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const Drawn& item = drawn[i];
        if (!item.item) continue;
        auto covers = [&](const Drawn& over) {
            return over.screen.width >= screenRect.width * 0.98f && over.screen.height >= screenRect.height * 0.98f;
        };
        // A cover made for one element (the lock over a locked tile) hides it on purpose.
        const Object* owner = item.object;
        for (const Object* p = item.object; p; p = p->parent())
            if (p->getComponent<ui::Button>()) {
                owner = p;
                break;
            }
        const Rect ownerRect = owner->getComponent<ui::RectTransform>()->worldRect();
        auto coversOwner = [&](const Drawn& over) {
            const Rect& r = over.screen;
            const bool contains = r.x <= item.screen.x + 1 && r.y <= item.screen.y + 1 &&
                                  r.xMax() >= item.screen.xMax() - 1 && r.yMax() >= item.screen.yMax() - 1;
            return contains && r.width * r.height <= ownerRect.width * ownerRect.height * 1.1f;
        };
        bool hidden = false;
        for (size_t j = i + 1; j < drawn.size() && !hidden; ++j)
            hidden = (covers(drawn[j]) || coversOwner(drawn[j])) && !IsUnder(item.object, drawn[j].object);
        if (hidden) continue;
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            const Drawn& over = drawn[j];
            if (IsUnder(over.object, item.object) || IsUnder(item.object, over.object) || covers(over)) continue;
            if (Overlap(item.screen, over.screen) > 4.0f)
                faults << "'" << item.object->name() << "' (under " << item.object->parent()->name() << ") lies under '"
                       << over.object->name() << "' (under " << over.object->parent()->name() << ")\n";
        }
        if (Overlap(item.screen, screenRect) < item.screen.width * item.screen.height * 0.99f)
            faults << "'" << item.object->name() << "' runs off the screen\n";
        if (item.object->getComponent<ui::Button>()) {
            const Vec2 centre = item.screen.center();
            const auto hits = ui::EventSystem::current()->raycastAll(centre);
            const Object* top = hits.empty() ? nullptr : hits.front().object.get();
            if (!top || !IsUnder(top, item.object))
                faults << "the centre of button '" << item.object->name() << "' hits '"
                       << (top ? top->name() : std::string("nothing")) << "'\n";
        }
    }
    return faults.str();
}

// Faults of an open panel that holds the game (the pause panel): a button of
// anything else drawn over it, or taking a press at its centre.
std::string AbovePanelFaults(const Object& panel) {
    const std::vector<Drawn> drawn = DrawnNow();
    std::ostringstream faults;
    const auto own = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.object == &panel; });
    if (own == drawn.end()) return "the panel is not drawn\n";
    for (auto it = own + 1; it != drawn.end(); ++it)
        if (it->object->getComponent<ui::Button>() && !IsUnder(it->object, &panel))
            faults << "'" << it->object->name() << "' is drawn over the panel\n";
    for (const Drawn& d : drawn) {
        if (!d.object->getComponent<ui::Button>() || IsUnder(d.object, &panel)) continue;
        const auto hits = ui::EventSystem::current()->raycastAll(d.screen.center());
        if (!hits.empty() && IsUnder(hits.front().object.get(), d.object))
            faults << "'" << d.object->name() << "' takes a press over the panel\n";
    }
    return faults.str();
}

// Numbers on a panel that no word on their row explains (a bare "1" under
// LEVEL FAILED), one line each.
std::string UncaptionedNumbers(const Object& panel) {
    const std::vector<Drawn> drawn = DrawnNow();
    auto textOf = [](const Drawn& d) -> const std::string* {
        const auto* t = d.object->getComponent<ui::Text>();
        return t ? &t->text : nullptr;
    };
    std::ostringstream faults;
    for (const Drawn& number : drawn) {
        const std::string* digits = textOf(number);
        if (!digits || !IsUnder(number.object, &panel) ||
            !std::all_of(digits->begin(), digits->end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        const float y = number.screen.center().y;
        const bool captioned = std::any_of(drawn.begin(), drawn.end(), [&](const Drawn& word) {
            const std::string* w = textOf(word);
            return w && &word != &number && IsUnder(word.object, &panel) && word.screen.y <= y &&
                   y <= word.screen.yMax() &&
                   std::any_of(w->begin(), w->end(), [](unsigned char c) { return std::isalpha(c); });
        });
        if (!captioned) faults << "'" << number.object->name() << "' shows " << *digits << " with no caption\n";
    }
    return faults.str();
}

// Rows of two or more buttons on a panel whose middle is off the screen's middle (HOME and
// RESTART left where a missing NEXT would have balanced them), one line each.
std::string OffCentreButtonRows(const Object& panel) {
    std::vector<Rect> buttons;
    for (const Drawn& d : DrawnNow())
        if (d.object->getComponent<ui::Button>() && IsUnder(d.object, &panel)) buttons.push_back(d.screen);
    std::ostringstream faults;
    for (const Rect& b : buttons) {
        float left = b.x, right = b.xMax();
        int inRow = 0;
        for (const Rect& other : buttons)
            if (std::fabs(other.center().y - b.center().y) < 2.0f) {
                ++inRow;
                left = std::min(left, other.x);
                right = std::max(right, other.xMax());
            }
        const float off = (left + right) / 2 - Screen::width() / 2.0f;
        if (inRow >= 2 && std::fabs(off) > 0.02f * Screen::width())
            faults << "the row of " << inRow << " buttons at y " << b.center().y << " is " << off << " px off centre\n";
    }
    return faults.str();
}

// Captions of buttons and lamps (under root, when given) that wrap onto a second line, or run to a
// button's edges, one line each.
std::string CrampedCaptions(const Object* root = nullptr) {
    std::ostringstream faults;
    for (const Drawn& d : DrawnNow()) {
        if (root && !IsUnder(d.object, root)) continue;
        const auto* t = d.object->getComponent<ui::Text>();
        Object* parent = d.object->parent();
        const bool button = parent && parent->getComponent<ui::Button>();
        if (!t || !parent || !(button || d.object->name() == "Label") || t->text.find('\n') != std::string::npos)
            continue;
        const ui::TextLayout layout = t->currentLayout(false);
        const float room = parent->getComponent<ui::RectTransform>()->rect().width - (button ? 8.0f : 0.0f);
        if (layout.lines.size() > 1 || layout.width > room)
            faults << "'" << t->text << "' (" << parent->name() << ") takes " << layout.lines.size() << " lines, "
                   << layout.width << " of " << room << " units\n";
    }
    return faults.str();
}

struct Resolution {
    int width, height;
};
constexpr Resolution kResolutions[] = {{1280, 720}, {1920, 1080}, {800, 600}, {636, 680}};

class ScreenLayoutTest : public game_test::MenuRoadTest {
protected:
    void TearDown() override {
        Time::setTimeScale(1.0f);
        MenuRoadTest::TearDown();
    }
    void Village(bool mission, MM::MissionMode mode) {
        ASSERT_TRUE(LoadVillage(mission, mode));
        for (int i = 0; i < 4; ++i) runtime->tick(kFrame);
    }
    void Arcade() {
        KeyValueStore::current().setInt("LevelsArcade", 1);
        ASSERT_TRUE(Scenes::loadImmediate("Arcade"));
        for (int i = 0; i < 5; ++i) runtime->tick(kFrame);
    }
    // The room scene reached from the menu, with the room browser and loading screen put away.
    void OpenTheRoom() {
        ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
        runtime->tick(kFrame);
        Tap("PlayButton");
        Tap("MultiplayerButton");
        ASSERT_TRUE(Scenes::loadImmediate("Village_Multiplayer"));
        for (int i = 0; i < 4; ++i) runtime->tick(kFrame);
        for (const char* name : {"Browser", "RoomLoading"})
            if (Object* o = runtime->findByName(name, true)) o->setActive(false);
    }
    // openPanel: a panel that holds the game, which nothing else may draw over or take a press on.
    void CheckAtEveryResolution(const std::string& what, const Object* openPanel = nullptr) {
        for (const Resolution& r : kResolutions) {
            Screen::setSize(r.width, r.height);
            runtime->tick(kFrame);
            const std::string faults = LayoutFaults() + (openPanel ? AbovePanelFaults(*openPanel) : "");
            EXPECT_TRUE(faults.empty()) << what << " at " << r.width << "x" << r.height << ":\n" << faults;
        }
        Screen::setSize(1280, 720);
    }
    LevelPauseMenu* PauseMenu() { return runtime->findFirstOfType<LevelPauseMenu>(); }
};

TEST_F(ScreenLayoutTest, VillageScreensInEveryModeAndTheirPanels) {
    struct Case {
        const char* what;
        bool mission;
        MM::MissionMode mode;
    };
    const Case cases[] = {{"free roam", false, MM::MissionMode::Parking},
                          {"parking", true, MM::MissionMode::Parking},
                          {"checkpoint", true, MM::MissionMode::Checkpoint},
                          {"countdown", true, MM::MissionMode::Countdown}};
    for (const Case& c : cases) {
        Village(c.mission, c.mode);
        CheckAtEveryResolution(std::string(c.what) + " driving");
        ASSERT_TRUE(PauseMenu()->OpenPauseMenu());
        CheckAtEveryResolution(std::string(c.what) + " pause panel", PauseMenu()->pausePanel.get());
        PauseMenu()->ResumeFromPause();
        if (!c.mission) {
            auto* service = runtime->findFirstOfType<VaruService>();
            ASSERT_NE(service, nullptr);
            service->changeOdometerPanel->setActive(true);
            CheckAtEveryResolution("odometer service panel");
            service->ClosePanel();
            continue;
        }
        auto* controller = runtime->findFirstOfType<SingleplayerManager>();
        ASSERT_TRUE(controller->ShowLevelFinish(3, 500, 200));
        CheckAtEveryResolution(std::string(c.what) + " finish panel");
        EXPECT_EQ(UncaptionedNumbers(*controller->levelFinishPanel.get()) +
                      AbovePanelFaults(*controller->levelFinishPanel.get()) +
                      OffCentreButtonRows(*controller->levelFinishPanel.get()),
                  "")
            << c.what;
        controller->levelFinishPanel->setActive(false);
        ASSERT_TRUE(controller->ShowLevelFailed());
        CheckAtEveryResolution(std::string(c.what) + " failed panel");
        EXPECT_EQ(UncaptionedNumbers(*controller->levelFailedPanel.get()) +
                      AbovePanelFaults(*controller->levelFailedPanel.get()) +
                      OffCentreButtonRows(*controller->levelFailedPanel.get()),
                  "")
            << c.what;
    }
}

// On the last level the finish panel has no NEXT: HOME and RESTART stay in the middle.
TEST_F(ScreenLayoutTest, TheLastLevelsFinishPanelKeepsItsButtonsCentred) {
    ASSERT_TRUE(LoadVillage(true, MM::MissionMode::Parking, 3));
    for (int i = 0; i < 4; ++i) runtime->tick(kFrame);
    auto* controller = runtime->findFirstOfType<SingleplayerManager>();
    ASSERT_TRUE(controller->ShowLevelFinish(3, 500, 200));
    runtime->tick(kFrame);
    ASSERT_FALSE(controller->nextButton->activeInHierarchy()) << "NEXT on the last level";
    EXPECT_EQ(OffCentreButtonRows(*controller->levelFinishPanel.get()), "") << "village";

    KeyValueStore::current().setInt("LevelsArcade", 5);
    ASSERT_TRUE(Scenes::loadImmediate("Arcade"));
    for (int i = 0; i < 5; ++i) runtime->tick(kFrame);
    auto* level = runtime->findFirstOfType<LevelsArcade>();
    ASSERT_NE(level, nullptr);
    level->LevelCompleted();
    runtime->tick(kFrame);
    ASSERT_FALSE(level->finishPanel->find("Buttons/NextButton")->activeInHierarchy()) << "NEXT on the last level";
    EXPECT_EQ(OffCentreButtonRows(*level->finishPanel.get()), "") << "arcade";
}

TEST_F(ScreenLayoutTest, ArcadeLevelItsBannerAndItsPanels) {
    Arcade();
    CheckAtEveryResolution("arcade with the level banner");
    for (int i = 0; i < 5 * 60; ++i) runtime->tick(kFrame);
    CheckAtEveryResolution("arcade driving");
    ASSERT_TRUE(PauseMenu()->OpenPauseMenu());
    CheckAtEveryResolution("arcade pause panel", PauseMenu()->pausePanel.get());
    PauseMenu()->ResumeFromPause();
    auto* level = runtime->findFirstOfType<LevelsArcade>();
    ASSERT_NE(level, nullptr);
    level->LevelCompleted();
    CheckAtEveryResolution("arcade finish panel");
    // The end panels cover the level's buttons (SETTINGS too), and the level number says what it is.
    EXPECT_EQ(UncaptionedNumbers(*level->finishPanel.get()) + AbovePanelFaults(*level->finishPanel.get()) +
                  OffCentreButtonRows(*level->finishPanel.get()),
              "");
    ASSERT_TRUE(Scenes::loadImmediate("Arcade"));
    for (int i = 0; i < 5; ++i) runtime->tick(kFrame);
    level = runtime->findFirstOfType<LevelsArcade>();
    level->LevelFailed();
    CheckAtEveryResolution("arcade failed panel");
    EXPECT_EQ(AbovePanelFaults(*level->failedPanel.get()) + OffCentreButtonRows(*level->failedPanel.get()), "");
}

TEST_F(ScreenLayoutTest, MenuScreens) {
    ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
    runtime->tick(kFrame);
    runtime->tick(kFrame);
    CheckAtEveryResolution("home");
    Tap("PlayButton");
    CheckAtEveryResolution("play");
    Tap("MissionsButton");
    CheckAtEveryResolution("missions");
    Tap("MissionsBackButton");
    Tap("ArcadeButton");
    CheckAtEveryResolution("arcade grid");
}

// Longer translations shrink to stay on one line inside their buttons.
TEST_F(ScreenLayoutTest, MenuCaptionsFitTheirButtonsInEveryLanguage) {
    Localization::initialize();
    ASSERT_TRUE(runUntil([] { return Localization::isInitialized(); }, 5.0f));
    struct Page {
        const char* what;
        std::vector<const char*> taps;
    };
    const Page pages[] = {{"home", {}},
                              {"play", {"PlayButton"}},
                              {"missions", {"PlayButton", "MissionsButton"}},
                              {"settings graphics", {"SettingsButton", "GraphicsTab"}},
                              {"settings gameplay", {"SettingsButton", "GameplayTab"}},
                              {"settings language", {"SettingsButton", "LanguageTab"}},
                              {"settings about", {"SettingsButton", "AboutTab"}}};
    for (const char* code : {"en", "ro", "es", "fr"}) {
        KeyValueStore::current().setString("language", code); // the menu applies the stored language
        for (const Page& page : pages) {
            ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
            runtime->tick(kFrame);
            ASSERT_EQ(Localization::selectedLocale(), code);
            for (const char* name : page.taps) Tap(name);
            runtime->tick(kFrame);
            EXPECT_EQ(CrampedCaptions(), "") << page.what << " in " << code;
        }
        // The coin box's caption stays on one line, clear of the balance beside it.
        Object* coins = runtime->findByName("CoinsLabel", true);
        ASSERT_NE(coins, nullptr);
        const ui::TextLayout layout = coins->getComponent<ui::Text>()->currentLayout(false);
        EXPECT_EQ(layout.lines.size(), 1u) << "the coin caption in " << code;
        EXPECT_LE(layout.width, coins->getComponent<ui::RectTransform>()->rect().width) << "the coin caption in " << code;
        EXPECT_LE(Overlap(coins->getComponent<ui::RectTransform>()->worldRect(),
                          runtime->findByName("CoinsValue", true)->getComponent<ui::RectTransform>()->worldRect()),
                  0.0f);
        // The driving HUD's column and lamps, with the hazard lamp lit.
        Village(false, MM::MissionMode::Parking);
        VEKO_SceneManager::Instance()->activePlayerVehicle->Lights()->indicatorsAll = true;
        runtime->tick(kFrame);
        EXPECT_EQ(CrampedCaptions(), "") << "the HUD in " << code;
        Object* customise = runtime->findByName("Customise", false);
        ASSERT_NE(customise, nullptr);
        const std::string caption = customise->find("Label")->getComponent<ui::Text>()->text;
        EXPECT_EQ(caption == "CUSTOMISE", std::string(code) == "en") << "CUSTOMISE in " << code << ": " << caption;
    }
}

// The pause panels of free roam, a mission and the arcade in French: no English caption is left on them.
TEST_F(ScreenLayoutTest, ThePausePanelsSpeakTheChosenLanguage) {
    Localization::initialize();
    ASSERT_TRUE(runUntil([] { return Localization::isInitialized(); }, 5.0f));
    auto captions = [&](bool arcade, bool mission) {
        if (arcade)
            Arcade();
        else
            Village(mission, MM::MissionMode::Parking);
        std::vector<std::string> out;
        if (!PauseMenu() || !PauseMenu()->OpenPauseMenu()) return out;
        runtime->tick(kFrame);
        for (const Drawn& d : DrawnNow())
            if (const auto* t = d.object->getComponent<ui::Text>(); t && IsUnder(d.object, PauseMenu()->pausePanel.get()))
                out.push_back(t->text);
        PauseMenu()->ResumeFromPause();
        return out;
    };
    for (const auto& [what, arcade, mission] : {std::tuple{"free roam", false, false},
                                                std::tuple{"parking", false, true}, std::tuple{"arcade", true, false}}) {
        ASSERT_TRUE(Localization::setSelectedLocale("en"));
        const std::vector<std::string> english = captions(arcade, mission);
        ASSERT_TRUE(Localization::setSelectedLocale("fr"));
        const std::vector<std::string> french = captions(arcade, mission);
        ASSERT_EQ(english.size(), french.size()) << what;
        ASSERT_GE(english.size(), 4u) << what << ": the title and at least three buttons";
        for (size_t i = 0; i < english.size(); ++i)
            EXPECT_NE(english[i], french[i]) << what << ": '" << english[i] << "' is not translated";
    }
}

// Captions of a screen in English and in French, panel by panel: every caption with a word in it
// reads differently in French, except the few that French spells the same way; in each of the
// four languages the button captions stay on one line inside their buttons.
class OnlinePanelsLanguageTest : public ScreenLayoutTest {
protected:
    // The texts with a letter in them under each of the panels, shown one after another; button
    // captions that wrap or run to their button's edges go to cramped.
    std::vector<std::string> Captions(const std::vector<Object*>& panels, std::string& cramped) {
        std::vector<std::string> out;
        for (Object* panel : panels) {
            const bool was = panel->activeSelf();
            panel->setActive(true);
            runtime->tick(kFrame);
            cramped += CrampedCaptions(panel);
            for (ui::Text* t : panel->getComponentsInChildren<ui::Text>(false))
                if (!IsUnder(&t->object(), panel->find("Rows")) && // room names are the players' own
                    std::any_of(t->text.begin(), t->text.end(), [](unsigned char c) { return std::isalpha(c); }))
                    out.push_back(panel->name() + ": " + t->text);
            panel->setActive(was);
        }
        return out;
    }
    void ExpectFrench(const std::string& what, const std::function<std::vector<Object*>()>& open) {
        // Every language fits its buttons; French is compared with English.
        const char* codes[] = {"en", "fr", "es", "ro"};
        std::vector<std::string> captions[4];
        std::string cramped[4];
        for (int i = 0; i < 4; ++i) {
            const char* code = codes[i];
            KeyValueStore::current().setString("language", code); // what the menu applies when it loads
            ASSERT_TRUE(Localization::setSelectedLocale(code));
            captions[i] = Captions(open(), cramped[i]);
            EXPECT_EQ(cramped[i], "") << what << " in " << code;
        }
        KeyValueStore::current().deleteKey("language");
        Localization::setSelectedLocale("en");
        const std::vector<std::string>& english = captions[0];
        const std::vector<std::string>& french = captions[1];
        ASSERT_EQ(english.size(), french.size()) << what;
        ASSERT_GE(english.size(), 5u) << what;
        for (size_t i = 0; i < english.size(); ++i) {
            if (english[i].substr(english[i].find(": ") + 2) == "OK") continue; // French says OK too
            EXPECT_NE(english[i], french[i]) << what << ": '" << english[i] << "' is not translated";
        }
    }
    std::vector<Object*> Named(std::initializer_list<const char*> names) {
        std::vector<Object*> out;
        for (const char* name : names) {
            Object* o = runtime->findByName(name, true);
            EXPECT_NE(o, nullptr) << name;
            if (o) out.push_back(o);
        }
        return out;
    }
    void SetUp() override {
        ScreenLayoutTest::SetUp();
        Localization::initialize();
        ASSERT_TRUE(runUntil([] { return Localization::isInitialized(); }, 5.0f));
    }
};

TEST_F(OnlinePanelsLanguageTest, TheRoomBrowserChatAndOnlineNoticesSpeakTheChosenLanguage) {
    ExpectFrench("online", [&] {
        EXPECT_TRUE(Scenes::loadImmediate("MainMenu"));
        runtime->tick(kFrame);
        Tap("PlayButton");
        Tap("MultiplayerButton");
        // The menu's own online page, then the online root's panels.
        return Named({"MultiplayerPanel", "Browser", "CreateRoomPanel", "ChatPanel", "ChatButton", "UsersOnline",
                      "MaxCcuPanel", "ServerDisconnected", "RoomLoading"});
    });
}

TEST_F(OnlinePanelsLanguageTest, TheCarMarketsPanelsSpeakTheChosenLanguage) {
    ExpectFrench("car market", [&] {
        EXPECT_TRUE(Scenes::loadImmediate("Village_Multiplayer"));
        runtime->tick(kFrame);
        return Named({"SellPanel", "DetailsPanel", "NotEnoughMoney", "AlreadyOwned", "SuccessSellPanel",
                      "SuccessBuyPanel", "SaleCancelledPanel", "AlreadySoldPanel", "RefusedPanel", "DetailsButton",
                      "CancelSaleButton"});
    });
}

TEST_F(OnlinePanelsLanguageTest, TheRadioAndTheOdometerServiceSpeakTheChosenLanguage) {
    ExpectFrench("radio and odometer service", [&] {
        EXPECT_TRUE(Scenes::loadImmediate("Village_Multiplayer"));
        runtime->tick(kFrame);
        return Named({"TalkButton", "OdometerServicePanel"});
    });
}

// A refusal from the room server reads in the chosen language, with the server's reason in it.
TEST_F(OnlinePanelsLanguageTest, TheServersRefusalReasonsSpeakTheChosenLanguage) {
    ASSERT_TRUE(Localization::setSelectedLocale("fr"));
    for (const char* code : {"BadListing", "NotSeller", "NoListing", "Locked", "Stale", "SellerAbsent", "OwnListing",
                             "UnknownTrade", "NotDue"}) {
        const std::string text = CarSaleManager::RefusalReasonText(code);
        EXPECT_EQ(text.find(code), std::string::npos) << code << " is shown as its code";
        ASSERT_TRUE(Localization::setSelectedLocale("en"));
        EXPECT_NE(CarSaleManager::RefusalReasonText(code), text) << code << " reads the same in English";
        ASSERT_TRUE(Localization::setSelectedLocale("fr"));
    }
    // A reason this build does not know is shown as it came, without its control characters.
    EXPECT_EQ(CarSaleManager::RefusalReasonText("Full\nUp").find('\n'), std::string::npos);
    EXPECT_EQ(CarSaleManager::RefusalReasonText("RoomFull"), "RoomFull");
    Localization::setSelectedLocale("en");
}

// Each level's goal, shown over the road for its first seconds, reads in the chosen language on
// one line inside its backing.
TEST_F(OnlinePanelsLanguageTest, EveryLevelsGoalReadsInTheChosenLanguageOnOneLine) {
    using Open = std::function<void()>;
    const std::pair<const char*, Open> levels[] = {
        {"parking", [&] { Village(true, MM::MissionMode::Parking); }},
        {"countdown", [&] { Village(true, MM::MissionMode::Countdown); }},
        {"checkpoint", [&] { Village(true, MM::MissionMode::Checkpoint); }},
        {"arcade", [&] { Arcade(); }}};
    for (const auto& [what, open] : levels) {
        std::string english;
        for (const char* code : {"en", "fr", "es", "ro"}) {
            ASSERT_TRUE(Localization::setSelectedLocale(code));
            open();
            Object* goal = nullptr;
            for (LevelGoalBanner* banner : runtime->findAllOfType<LevelGoalBanner>(false)) goal = &banner->object();
            ASSERT_NE(goal, nullptr) << what;
            const auto* t = goal->find("Text")->getComponent<ui::Text>();
            const ui::TextLayout layout = t->currentLayout(false);
            EXPECT_EQ(layout.lines.size(), 1u) << what << " in " << code << ": " << t->text;
            EXPECT_LE(layout.width, goal->getComponent<ui::RectTransform>()->rect().width) << what << " in " << code;
            if (std::string(code) == "en") english = t->text;
            else EXPECT_NE(t->text, english) << what << " in " << code << " is not translated";
        }
    }
    Localization::setSelectedLocale("en");
}

TEST_F(OnlinePanelsLanguageTest, TheHudsCustomisationPanelSpeaksTheChosenLanguage) {
    ExpectFrench("customisation panel", [&] {
        Village(false, MM::MissionMode::Parking);
        Tap("Customise");
        EXPECT_TRUE(Shown("CustomizationPanel"));
        // The panel with its title and buttons, then each page.
        return Named({"CustomizationPanel", "Paints", "Wheels", "Tuning", "Upgrades", "Sirens"});
    });
}

TEST_F(ScreenLayoutTest, TheRoomBrowserAndItsNewRoomDialog) {
    ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
    runtime->tick(kFrame);
    runtime->tick(kFrame);
    Tap("PlayButton");
    Tap("MultiplayerButton");
    ASSERT_TRUE(Shown("Browser"));
    CheckAtEveryResolution("room browser");
    Tap("CreateRoomButton");
    ASSERT_TRUE(Shown("CreateRoomPanel"));
    // The dialog holds the menu: the browser's buttons around it take no press.
    CheckAtEveryResolution("new room dialog", Find("CreateRoomPanel"));
    // The chosen room size is marked, four until another is pressed.
    auto marked = [&] {
        std::string on;
        for (const char* size : {"TwoPlayers", "FourPlayers", "EightPlayers"})
            if (Find(size)->find("Selected")->activeInHierarchy()) on += std::string(on.empty() ? "" : " ") + size;
        return on;
    };
    EXPECT_EQ(marked(), "FourPlayers");
    for (const char* size : {"TwoPlayers", "EightPlayers", "FourPlayers"}) {
        Tap(size);
        EXPECT_EQ(marked(), size);
    }
    Tap("CreateBackButton");
    EXPECT_FALSE(Shown("CreateRoomPanel"));
    // The room's player count beside the CHAT button (shown in a room) says what it counts.
    Object* count = runtime->findByName("UsersOnline", true);
    ASSERT_NE(count, nullptr);
    count->setActive(true);
    runtime->tick(kFrame);
    EXPECT_EQ(UncaptionedNumbers(*count), "");
}

// Panels the open chat covers at each screen size (the HUD's minimap and dashboard
// sat under it at 1280 x 720), one line each.
std::string UnderPanelFaults(const Object& panel) {
    const std::vector<Drawn> drawn = DrawnNow();
    const auto own = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.object == &panel; });
    if (own == drawn.end()) return "the panel is not drawn\n";
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    std::ostringstream faults;
    for (const Drawn& d : drawn) {
        if (IsUnder(d.object, &panel) || (d.screen.width >= w * 0.98f && d.screen.height >= h * 0.98f)) continue;
        if (Overlap(d.screen, own->screen) > 4.0f)
            faults << "'" << d.object->name() << "' (under " << d.object->parent()->name() << ") meets the panel\n";
    }
    return faults.str();
}

TEST_F(ScreenLayoutTest, TheRoomsChatPanelCoversNoPartOfTheHud) {
    OpenTheRoom();
    if (HasFatalFailure()) return;
    Object* chat = runtime->findByName("ChatPanel", true);
    ASSERT_NE(chat, nullptr);
    for (const char* name : {"ChatPanel", "ChatButton", "UsersOnline", "Banner"}) runtime->findByName(name, true)->setActive(true);
    auto* lines = chat->find("Lines")->getComponent<ui::Text>();
    lines->text = "Player_50722: Hi Ada, meet at the car park by the bakery on the far side";
    // The banner of a player who just came in shows with the chat open.
    runtime->findByName("Banner", true)->find("Name")->getComponent<ui::Text>()->text = "Player_50722";
    runtime->findByName("Banner", true)->find("Action")->getComponent<ui::Text>()->text = "joined";
    for (const Resolution& r : kResolutions) {
        Screen::setSize(r.width, r.height);
        runtime->tick(kFrame);
        const std::string faults = UnderPanelFaults(*chat) + LayoutFaults();
        EXPECT_TRUE(faults.empty()) << "open chat at " << r.width << "x" << r.height << ":\n" << faults;
    }
    Screen::setSize(1280, 720);
    runtime->tick(kFrame);

    // A full history of lines stays inside the panel, the newest one drawn.
    std::string many;
    for (size_t i = 0; i < VEKO_PhotonManager::kMaxChatLines; ++i) many += "Bea: line " + std::to_string(i) + "\n";
    lines->text = many + "Bea: newest";
    runtime->tick(kFrame);
    ui::Canvas* canvas = nullptr;
    for (ui::Canvas* c : ui::Canvas::activeCanvases())
        if (IsUnder(chat, &c->object())) canvas = c;
    ASSERT_NE(canvas, nullptr);
    Rect panelRect, linesRect;
    ui::UIDrawList list;
    for (const ui::CanvasElement& e : canvas->elements()) {
        if (&e.graphic->object() == chat) panelRect = ScreenBounds(e, e.rect);
        if (e.graphic != lines) continue;
        linesRect = ScreenBounds(e, e.rect);
        ui::GraphicContext ctx;
        ctx.toScreen = e.toScreen;
        ctx.rect = e.rect;
        lines->populate(list, ctx);
    }
    ASSERT_FALSE(list.vertices.empty());
    float lowest = 1e9f, highest = -1e9f; // screen y runs up
    for (const ui::UIVertex& v : list.vertices) {
        lowest = std::min(lowest, v.position.y);
        highest = std::max(highest, v.position.y);
    }
    EXPECT_LE(highest, panelRect.yMax() + 1) << "chat lines are drawn above the panel";
    EXPECT_GE(lowest, panelRect.y - 1) << "chat lines are drawn below the panel";
    EXPECT_LT(lowest, linesRect.center().y) << "the newest line is not at the bottom";
}

// What of an open panel (its own drawn pieces) lies under something drawn later that
// belongs to another tree (a banner over it), one line each.
std::string DrawnOverPanelFaults(const Object& panel, const Object& over) {
    const std::vector<Drawn> drawn = DrawnNow();
    std::ostringstream faults;
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (!IsUnder(drawn[i].object, &panel)) continue;
        for (size_t j = i + 1; j < drawn.size(); ++j)
            if (IsUnder(drawn[j].object, &over) && Overlap(drawn[i].screen, drawn[j].screen) > 4.0f) {
                faults << "'" << drawn[j].object->name() << "' is drawn over '" << drawn[i].object->name() << "'\n";
                break;
            }
    }
    return faults.str();
}

// A player coming into the room while another panel is open: its banner covers no part
// of that panel, at any screen size.
TEST_F(ScreenLayoutTest, TheJoinBannerCoversNoOpenPanelOfTheRoom) {
    OpenTheRoom();
    if (HasFatalFailure()) return;
    Object* banner = runtime->findByName("Banner", true);
    ASSERT_NE(banner, nullptr);
    banner->find("Name")->getComponent<ui::Text>()->text = "Player_50722";
    banner->find("Action")->getComponent<ui::Text>()->text = "joined";
    for (const char* name : {"ChatPanel", "SellPanel", "DetailsPanel", "OdometerServicePanel", "GameplaySettingsPanel",
                             "PausePanel"}) {
        SCOPED_TRACE(name);
        Object* panel = runtime->findByName(name, true);
        ASSERT_NE(panel, nullptr);
        panel->setActive(true);
        banner->setActive(true);
        for (const Resolution& r : kResolutions) {
            Screen::setSize(r.width, r.height);
            runtime->tick(kFrame);
            // A panel that opens over the banner hides it; one that opens under it must not be covered.
            EXPECT_EQ(DrawnOverPanelFaults(*panel, *banner), "") << r.width << "x" << r.height;
        }
        panel->setActive(false);
    }
    // The market's notices come and go like the banner: the two never share a place.
    for (const char* name : {"SuccessSellPanel", "SuccessBuyPanel", "SaleCancelledPanel", "AlreadySoldPanel", "RefusedPanel"}) {
        SCOPED_TRACE(name);
        Object* notice = runtime->findByName(name, true);
        ASSERT_NE(notice, nullptr);
        notice->setActive(true);
        banner->setActive(true);
        for (const Resolution& r : kResolutions) {
            Screen::setSize(r.width, r.height);
            runtime->tick(kFrame);
            const std::vector<Drawn> drawn = DrawnNow();
            auto screenOf = [&](const Object* o) {
                const auto it = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.object == o; });
                return it == drawn.end() ? Rect() : it->screen;
            };
            ASSERT_GT(screenOf(notice).width * screenOf(banner).width, 0.0f);
            EXPECT_LE(Overlap(screenOf(notice), screenOf(banner)), 0.0f) << r.width << "x" << r.height;
        }
        notice->setActive(false);
    }
    // The market's buttons (shown near a car for sale, or to its seller) keep clear of the
    // banner and of the open chat's lines.
    Object* chat = runtime->findByName("ChatPanel", true);
    ASSERT_NE(chat, nullptr);
    for (const Resolution& r : kResolutions) {
        Screen::setSize(r.width, r.height);
        runtime->tick(kFrame);
        for (const char* name : {"DetailsButton", "CancelSaleButton"}) {
            Object* button = runtime->findByName(name, true);
            ASSERT_NE(button, nullptr);
            const Rect own = button->getComponent<ui::RectTransform>()->worldRect();
            for (const Object* other : {static_cast<const Object*>(banner), static_cast<const Object*>(chat)})
                EXPECT_LE(Overlap(own, other->getComponent<ui::RectTransform>()->worldRect()), 0.0f)
                    << name << " meets " << other->name() << " at " << r.width << "x" << r.height;
        }
    }
    Screen::setSize(1280, 720);
    runtime->tick(kFrame);
}

// The room goes on behind its pause panel: a car rolling onto the sale spot opens the
// sell panel, which stays under the pause panel and takes none of its presses.
TEST_F(ScreenLayoutTest, TheRoomsPausePanelStaysAboveTheMarketPanels) {
    OpenTheRoom();
    if (HasFatalFailure()) return;
    Object* pause = runtime->findByName("PausePanel", true);
    ASSERT_NE(pause, nullptr);
    Tap("PauseButton");
    ASSERT_TRUE(pause->activeInHierarchy());
    for (const char* name : {"SellPanel", "DetailsPanel"}) {
        SCOPED_TRACE(name);
        Object* panel = runtime->findByName(name, true);
        ASSERT_NE(panel, nullptr);
        panel->setActive(true);
        runtime->tick(kFrame);
        EXPECT_EQ(AbovePanelFaults(*pause), "");
        panel->setActive(false);
    }
}

TEST_F(ScreenLayoutTest, GaragePagesAndThePictureChooser) {
    ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
    runtime->tick(kFrame);
    Tap("GarageButton");
    CheckAtEveryResolution("garage car page");
    Tap("CustomizeButton");
    Tap("VisualTab");
    CheckAtEveryResolution("garage visual page");
    for (const char* page : {"SuspensionButton", "NumberPlateButton", "LightBarButton"}) {
        Tap(page);
        CheckAtEveryResolution(page);
        Tap("PageBack");
    }
    Tap("WrapTab");
    CheckAtEveryResolution("garage wrap page");
    Tap("ChoosePictureButton");
    ASSERT_TRUE(Shown("PictureChooser"));
    CheckAtEveryResolution("picture chooser");
    Tap("CancelPicture");
    EXPECT_TRUE(Shown("CarWrapPanel")); // back where it was opened
}

// The player's car as the chase camera shows it, in screen pixels.
Rect CarOnScreen(Object& car) {
    Bounds b;
    if (!VEKO_GetBounds::GetBounds(car, b)) return Rect();
    Camera* camera = Camera::main();
    if (!camera) return Rect();
    Vec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p = b.center + Vec3(corner & 1 ? b.extents.x : -b.extents.x, corner & 2 ? b.extents.y : -b.extents.y,
                                       corner & 4 ? b.extents.z : -b.extents.z);
        const Vec3 s = camera->worldToScreenPoint(p);
        lo = Vec2(std::min(lo.x, s.x), std::min(lo.y, s.y));
        hi = Vec2(std::max(hi.x, s.x), std::max(hi.y, s.y));
    }
    return Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

TEST_F(ScreenLayoutTest, TheHudLeavesTheCarClearInTheChaseView) {
    Village(false, MM::MissionMode::Parking);
    VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    runUntil([] { return false; }, 2.0f); // the camera settles behind the car
    for (const Resolution& r : kResolutions) {
        Screen::setSize(r.width, r.height);
        runtime->tick(kFrame);
        const Rect carRect = CarOnScreen(car->object());
        ASSERT_GT(carRect.width, 50.0f) << "the car is not in view";
        // The car's own body, not its shadow or the sky around it: a quarter of its box is allowed.
        for (const Drawn& s : DrawnNow()) {
            if (s.screen.width >= r.width * 0.98f && s.screen.height >= r.height * 0.98f) continue; // drag panel
            EXPECT_LT(Overlap(s.screen, carRect), carRect.width * carRect.height * 0.05f)
                << "'" << s.object->name() << "' covers the car at " << r.width << "x" << r.height << ": car "
                << carRect.x << ".." << carRect.xMax() << " x " << carRect.y << ".." << carRect.yMax() << ", it "
                << s.screen.x << ".." << s.screen.xMax() << " x " << s.screen.y << ".." << s.screen.yMax();
        }
    }
    Screen::setSize(1280, 720);
}

TEST_F(ScreenLayoutTest, EveryHudToggleShowsOnAndOff) {
    Village(false, MM::MissionMode::Parking);
    VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    struct Toggle {
        const char* button;
        std::function<bool()> state;
    };
    const Toggle toggles[] = {
        {"ABS", [&] { return car->Stability()->ABS; }},
        {"ESP", [&] { return car->Stability()->ESP; }},
        {"TCS", [&] { return car->Stability()->TCS; }},
        {"Engine", [&] { return car->Engine()->engineRunning; }},
        {"Hazard", [&] { return car->Lights()->indicatorsAll; }},
    };
    Object* column = runtime->findByName("Buttons", false);
    ASSERT_NE(column, nullptr);
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.button);
        Object* button = column->find(t.button);
        ASSERT_NE(button, nullptr);
        Object* mark = button->find("On");
        ASSERT_NE(mark, nullptr);
        for (int press = 0; press < 2; ++press) {
            const bool before = t.state();
            Tap(button);
            // An engine start takes its start time.
            ASSERT_TRUE(runUntil([&] { return t.state() != before; }, 3.0f)) << "the press did not reach the car";
            runtime->tick(kFrame);
            EXPECT_EQ(mark->activeInHierarchy(), t.state()) << "the button does not show the car's state";
        }
    }
}

// The beams switched by keys or any other code show on the LIGHTS button too,
// and a tap goes on from what the car shows.
TEST_F(ScreenLayoutTest, TheLightsButtonShowsTheCarsBeams) {
    Village(false, MM::MissionMode::Parking);
    VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    VEKO_Lights* lights = car->Lights();
    ASSERT_NE(lights, nullptr);
    Object* button = runtime->findByName("Buttons", false)->find("Lights");
    ASSERT_NE(button, nullptr);
    Object* low = button->find("Low");
    Object* high = button->find("High");
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    struct Case { bool lowBeam, highBeam, lowShown, highShown; };
    const Case cases[] = {{true, false, true, false}, {true, true, false, true}, {false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "low " << c.lowBeam << " high " << c.highBeam);
        lights->lowBeamHeadlights = c.lowBeam;
        lights->highBeamHeadlights = c.highBeam;
        runtime->tick(kFrame);
        EXPECT_EQ(low->activeInHierarchy(), c.lowShown);
        EXPECT_EQ(high->activeInHierarchy(), c.highShown);
    }
    lights->lowBeamHeadlights = true;
    runtime->tick(kFrame);
    Tap(button);
    EXPECT_TRUE(lights->highBeamHeadlights) << "a tap on beams switched on elsewhere goes to high";
    Tap(button);
    EXPECT_FALSE(lights->lowBeamHeadlights);
    EXPECT_FALSE(low->activeInHierarchy() || high->activeInHierarchy());
}

// Contrast ratio of two colours (1: the same brightness, 21: black on white).
float Contrast(const Color& a, const Color& b) {
    auto luminance = [](const Color& c) {
        auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    };
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The open chat lies over the back of the player's car, white number plate included:
// its lines keep a strong contrast over the brightest scene behind the backing.
TEST_F(ScreenLayoutTest, TheRoomsChatLinesReadOverAWhiteNumberPlate) {
    ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
    runtime->tick(kFrame);
    Object* chat = runtime->findByName("ChatPanel", true);
    ASSERT_NE(chat, nullptr);
    const Color backing = chat->getComponent<ui::Image>()->color;
    const Color line = chat->find("Lines")->getComponent<ui::Text>()->color;
    const Color white(1, 1, 1, 1);
    const float a = backing.a;
    const Color seen(backing.r * a + white.r * (1 - a), backing.g * a + white.g * (1 - a),
                     backing.b * a + white.b * (1 - a), 1);
    EXPECT_GE(Contrast(line, seen), 7.0f) << "a white plate shows through the chat backing as grey";
}

// Each lamp beside the driving-aid lamps reads as what it is: lit, it carries its own label,
// readable on the lamp's colour.
TEST_F(ScreenLayoutTest, TheDashboardLampsAreLabelled) {
    Village(false, MM::MissionMode::Parking);
    VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    car->Lights()->indicatorsAll = true;
    runtime->tick(kFrame);
    Object* lamps = runtime->findByName("Lamps", false);
    ASSERT_NE(lamps, nullptr);
    Object* hazard = lamps->find("Hazard");
    ASSERT_NE(hazard, nullptr);
    ASSERT_TRUE(hazard->getComponent<ui::Image>()->enabled()) << "the hazard lamp is not lit";
    for (size_t i = 0; i < lamps->childCount(); ++i) {
        Object* lamp = lamps->child(i);
        SCOPED_TRACE(lamp->name());
        Object* label = lamp->find("Label");
        ASSERT_NE(label, nullptr) << "a lamp without a label";
        auto* text = label->getComponent<ui::Text>();
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->text.empty());
        EXPECT_TRUE(label->activeInHierarchy());
        if (const auto* lit = lamp->getComponent<ui::Image>(); lit && lit->enabled()) {
            EXPECT_GE(Contrast(text->color, lit->color), 3.0f) << "the label fades into its lit lamp";
        }
    }
    const Rect lampRect = hazard->getComponent<ui::RectTransform>()->worldRect();
    EXPECT_GE(lampRect.width, 50.0f) << "the hazard label does not fit its lamp";
    CheckAtEveryResolution("hazard lamp lit");
}

} // namespace

// The HUD's telemetry and controls panels, open, at every resolution.
TEST_F(ScreenLayoutTest, TheHudsTelemetryAndControlsPanels) {
    Village(false, MM::MissionMode::Parking);
    Tap("Telemetry");
    ASSERT_TRUE(Find("TelemetryPanel")->activeSelf());
    CheckAtEveryResolution("telemetry panel");
    Tap("Telemetry");
    Tap("Controls");
    ASSERT_TRUE(Find("RebindPanel")->activeSelf());
    CheckAtEveryResolution("controls panel");
}

// The minimap's full-screen map, open, at every resolution.
TEST_F(ScreenLayoutTest, TheFullScreenMap) {
    Village(false, MM::MissionMode::Parking);
    Tap("MinimapCorner");
    ASSERT_TRUE(Find("MapScreen")->activeSelf());
    CheckAtEveryResolution("full-screen map");
}

TEST_F(ScreenLayoutTest, TheHudsCustomisationPanelPages) {
    Village(false, MM::MissionMode::Parking);
    Tap("Customise");
    ASSERT_TRUE(Shown("CustomizationPanel"));
    for (const char* tab : {"PaintsTab", "WheelsTab", "TuningTab", "UpgradesTab", "SirensTab"}) {
        Tap(tab);
        CheckAtEveryResolution(tab);
    }
}

TEST_F(ScreenLayoutTest, TheShowroomWithItsPanelPages) {
    Village(false, MM::MissionMode::Parking);
    VEKO_CustomizationDemo* demo = VEKO_CustomizationDemo::Instance();
    ASSERT_NE(demo, nullptr);
    demo->EnableCustomization(VEKO_SceneManager::Instance()->activePlayerVehicle.get());
    runtime->tick(kFrame);
    ASSERT_TRUE(Shown("ShowroomPanel"));
    for (const char* tab : {"PaintsTab", "WheelsTab", "TuningTab", "UpgradesTab", "SirensTab"}) {
        Tap(tab); // the showroom's: the HUD's panel is closed
        CheckAtEveryResolution(std::string("showroom ") + tab);
    }
}
