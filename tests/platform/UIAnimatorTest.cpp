// Animator states and property tracks, and UI built from data.

#include "UITestSupport.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

using namespace platform;
using namespace platform::ui;
using testing_support::UITest;

namespace {

TEST_F(UITest, AnimatorPlaysTheDefaultStateAndRestartsIt) {
    RectTransform* panel = rect(nullptr, "Informer", {0.5f, 0.5f}, {0, 0}, {200, 50});
    auto* group = panel->object().addComponent<CanvasGroup>();
    RectTransform* label = rect(&panel->object(), "Text", {0.5f, 0.5f}, {0, 0}, {200, 50});
    auto* text = label->object().addComponent<Text>();

    auto* animator = panel->object().addComponent<Animator>();
    // Show lasts half a second and does not loop, while Pulse below lasts one second and does. The
    // tests of holding at the end and of wrapping rest on that difference.
    AnimationClip show{"Show", 0.5f, false, {}};
    // A track's path starts from the animator's own object: the empty path is the panel itself,
    // and "Text" is its child.
    show.tracks.push_back({"", "alpha", Curve::linear(0, 0, 0.5f, 1)});
    show.tracks.push_back({"Text", "anchoredPosition.y", Curve::linear(0, -20, 0.5f, 0)});
    AnimationClip pulse{"Pulse", 1.0f, true, {}};
    pulse.tracks.push_back({"Text", "color.a", Curve::linear(0, 1, 1, 0)});
    // No child has this name. The track is reported once, however many frames the clip plays, and
    // does not keep the other track of the clip from running.
    pulse.tracks.push_back({"Missing", "alpha", Curve::constant(0, 1, 1)});
    animator->states = {show, pulse};
    // Has to follow the assignment of the states, as it starts one of them. No default is named
    // here, so the first in the list, Show, plays, and its values at time 0 are applied at once:
    // alpha is 0 before any frame has run.
    animator->restartDefaultState();

    EXPECT_EQ(animator->currentState(), "Show");
    EXPECT_FLOAT_EQ(group->alpha, 0);
    // Half of the clip's 0.5 s, so alpha is halfway from 0 to 1 and y is halfway from -20 to 0.
    frames(10, 0.025f); // 0.25 s
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
    EXPECT_NEAR(label->anchoredPosition.y, -10, 1e-3f);
    frames(40, 0.025f); // past the end: holds
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_FALSE(animator->isPlaying());
    animator->restartDefaultState();
    EXPECT_FLOAT_EQ(group->alpha, 0);

    // Starts halfway into the one-second clip, where the line from 1 down to 0 gives 0.5, again
    // without waiting for a frame.
    ASSERT_TRUE(animator->play("Pulse", 0.5f));
    EXPECT_NEAR(text->color.a, 0.5f, 1e-4f);
    // 0.5 + 0.75 = 1.25 s, which is 0.25 s into the second round, where alpha is 1 - 0.25 = 0.75.
    frames(30, 0.025f); // 0.75 s: wraps to 0.25
    EXPECT_NEAR(text->color.a, 0.75f, 1e-3f);
    EXPECT_TRUE(animator->isPlaying());
    EXPECT_EQ(log.count("Animator: cannot animate alpha of \"Missing\" on Informer"), 1u);

    // An unknown name is refused with a warning and leaves the current state as it was.
    EXPECT_FALSE(animator->play("Hide"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Animator: no state Hide on Informer"));
    EXPECT_EQ(animator->currentState(), "Pulse");

    // Paused time stops it unless it runs in real time.
    runtime->time().timeScale = 0;
    // Read after the clock is stopped, so the same value serves both checks: four frames must
    // leave it alone while time is scaled, and four more, 0.1 s, must move it in real time.
    const float before = text->color.a;
    frames(4, 0.025f);
    EXPECT_FLOAT_EQ(text->color.a, before);
    animator->unscaledTime = true;
    frames(4, 0.025f);
    EXPECT_NE(text->color.a, before);
}

TEST_F(UITest, WidgetsBuiltFromDataKeepTheirFieldsAndReferences) {
    const Json description = Json::parse(R"({
        "name": "Menu",
        "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
        "children": [{
            "name": "Play",
            "components": [
                {"type": "RectTransform", "anchoredPosition": [0, -100], "sizeDelta": [160, 40]},
                {"type": "Image", "color": [0.1, 0.6, 0.2, 1]},
                {"type": "Button", "interactable": false, "targetGraphic": "Play"},
                {"type": "Animator", "defaultState": "Idle",
                 "states": [{"name": "Idle", "length": 1, "tracks": [{"path": "Label", "property": "scale.x", "curve": [[0, 2], [1, 2]]}]}]}
            ],
            "children": [{"name": "Label", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Text", "text": "Joacă", "fontSize": 18, "alignment": "MiddleCenter"}]}]
        }]})");
    std::unique_ptr<Object> tree = Resources::buildTree(description, "menu.json");
    ASSERT_NE(tree, nullptr);
    // Placed as a copy, as templates are: references must point into the copy.
    Object* menu = instantiate(*tree, canvasObject);
    ASSERT_NE(menu, nullptr);
    Object* play = menu->find("Play");
    ASSERT_NE(play, nullptr);
    auto* button = play->getComponent<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->interactable());
    // The data gives the name of an object, and the reference resolves to that object's Image. The
    // pointer compared is the one in the copy, so a reference still aimed at the first tree would
    // fail here.
    EXPECT_EQ(button->targetGraphic.get(), play->getComponent<Image>());
    const Text* label = menu->find("Play/Label")->getComponent<Text>();
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(label->text, "Joacă");
    // The centre is at x = 320 + 160 / 2 = 400 and y = 180 + 40 / 2 = 200, which is 100 below
    // (400, 300), as anchoredPosition asks.
    testing_support::expectRect(rectOf(*play)->worldRect(), 320, 180, 160, 40);
    // Anything logged, even a warning, fails the test and shows its text.
    for (const LogEntry& e : log.entries()) ADD_FAILURE() << e.message;
}

} // namespace
