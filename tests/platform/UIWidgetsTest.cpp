// Buttons, toggles, sliders, dropdowns, input fields and scroll views driven
// through the event system.

#include "UITestSupport.h"

#include "platform/input/InputSystem.h"

#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Font.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

using namespace platform;
using namespace platform::ui;
using testing_support::UITest;

namespace {

TEST_F(UITest, ButtonStateColoursAndInteractable) {
    Image* img = image(nullptr, "button", {0, 0}, {100, 40}, Color::red());
    auto* button = img->object().addComponent<Button>();
    int clicks = 0;
    button->onClick.subscribe([&] { ++clicks; });
    EXPECT_EQ(img->tint, button->colors.normalColor);
    hover({400, 300});
    EXPECT_EQ(img->tint, button->colors.highlightedColor);
    down({400, 300});
    EXPECT_EQ(img->tint, button->colors.pressedColor);
    up({400, 300});
    EXPECT_EQ(clicks, 1);
    button->setInteractable(false);
    EXPECT_EQ(img->tint, button->colors.disabledColor);
    click({400, 300});
    EXPECT_EQ(clicks, 1);
}

struct SliderFixture : UITest {
    // A 200-unit wide slider centred on the screen, its fill and handle inside.
    void SetUp() override {
        UITest::SetUp();
        RectTransform* root = rect(nullptr, "slider", {0.5f, 0.5f}, {0, 0}, {200, 20});
        root->object().addComponent<Image>(); // the background takes the pointer
        fill = rect(&root->object(), "fill", {0, 0}, {0, 0}, {0, 0});
        fill->object().addComponent<Image>();
        handle = rect(&root->object(), "handle", {0, 0.5f}, {0, 0}, {10, 20});
        slider = root->object().addComponent<Slider>();
        slider->fillRect = fill;
        slider->handleRect = handle;
        slider->onValueChanged.subscribe([this](float v) { heard.push_back(v); });
    }
    RectTransform* fill = nullptr;
    RectTransform* handle = nullptr;
    Slider* slider = nullptr;
    std::vector<float> heard;
};

TEST_F(SliderFixture, DragSetsTheValueAndListenersHearEachChange) {
    slider->setMaxValue(10);
    heard.clear();
    down({350, 300}); // a quarter across: press sets the value at once
    EXPECT_NEAR(slider->value(), 2.5f, 1e-4f);
    move({450, 300}); // three quarters
    EXPECT_NEAR(slider->value(), 7.5f, 1e-4f);
    move({900, 300}); // past the end
    EXPECT_NEAR(slider->value(), 10.0f, 1e-4f);
    up({900, 300});
    EXPECT_EQ(heard, (std::vector<float>{2.5f, 7.5f, 10.0f}));
    EXPECT_NEAR(handle->worldRect().center().x, 500, 1e-3f);
    EXPECT_NEAR(fill->worldRect().width, 200, 1e-3f);

    // Whole numbers round to even at the halves; the same value is not heard twice.
    slider->setWholeNumbers(true);
    heard.clear();
    slider->setValue(2.5f);
    slider->setValue(2.4f);
    EXPECT_EQ(heard, (std::vector<float>{2.0f}));
    slider->setValueWithoutNotify(6);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_NEAR(fill->worldRect().width, 120, 1e-3f);

    // A reversed slider fills from the other end; not interactable ignores drags.
    slider->direction = Slider::Direction::RightToLeft;
    slider->setWholeNumbers(false);
    down({350, 300});
    up({350, 300});
    EXPECT_NEAR(slider->value(), 7.5f, 1e-4f);
    slider->setInteractable(false);
    down({450, 300});
    up({450, 300});
    EXPECT_NEAR(slider->value(), 7.5f, 1e-4f);
}

TEST_F(UITest, ControlPressedWhileDisabledDoesNotClickOnceEnabled) {
    Image* img = image(nullptr, "button", {0, 0}, {100, 40}, Color::red());
    auto* button = img->object().addComponent<Button>();
    int clicks = 0;
    button->onClick.subscribe([&] { ++clicks; });
    button->setInteractable(false);
    down({400, 300});
    button->setInteractable(true);
    up({400, 300}); // the press began on a disabled control: no click
    EXPECT_EQ(clicks, 0);
    click({400, 300});
    EXPECT_EQ(clicks, 1);
}

TEST_F(SliderFixture, ValuesOutsideTheRangeAreClampedAndNarrowingTheRangeLowersTheValue) {
    slider->setMaxValue(10);
    struct Case {
        float set, kept;
    };
    for (const Case c : {Case{-3, 0}, Case{4, 4}, Case{12, 10}}) {
        slider->setValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.kept) << c.set;
    }
    slider->setMaxValue(5); // the value follows the narrower range, never above it
    EXPECT_FLOAT_EQ(slider->value(), 5);
    slider->setMinValue(1);
    slider->setValue(0);
    EXPECT_FLOAT_EQ(slider->value(), 1);
}

TEST_F(UITest, DropdownSetWithoutNotifyFiresNothingAndTheListPicks) {
    Image* img = image(nullptr, "dropdown", {0, 100}, {160, 30});
    RectTransform* captionRect = rect(&img->object(), "caption", {0.5f, 0.5f}, {0, 0}, {160, 30});
    auto* caption = captionRect->object().addComponent<Text>();
    auto* dropdown = img->object().addComponent<Dropdown>();
    dropdown->captionText = caption;
    dropdown->addOptions({"Automatic", "Automatic DNRP", "Manual"});
    std::vector<int> heard;
    dropdown->onValueChanged.subscribe([&](int v) { heard.push_back(v); });

    dropdown->setValueWithoutNotify(2);
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text, "Manual");
    EXPECT_TRUE(heard.empty());
    dropdown->setValue(2); // unchanged: silent
    dropdown->setValue(9); // clamped to the last option
    EXPECT_TRUE(heard.empty());
    dropdown->setValue(0);
    EXPECT_EQ(heard, (std::vector<int>{0}));

    // Open the list and pick the second row (rows hang below the dropdown).
    click({400, 400});
    ASSERT_TRUE(dropdown->isExpanded());
    click({400, 385 - 30 - 15});
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_EQ(heard, (std::vector<int>{0, 1}));

    // A click beside the list closes it without a change.
    click({400, 400});
    ASSERT_TRUE(dropdown->isExpanded());
    click({50, 50});
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(heard.size(), 2u);
    frames(1); // the closed lists go at the end of the frame
    EXPECT_EQ(runtime->findByName("dropdown List"), nullptr);

    // Near the bottom of the screen the list opens upwards.
    rectOf(img->object())->anchoredPosition = {0, -270};
    dropdown->show();
    ASSERT_TRUE(dropdown->isExpanded());
    const Rect items = rectOf(*dropdown->list()->find("Items"))->worldRect();
    EXPECT_NEAR(items.y, 45, 1e-3f);
    EXPECT_NEAR(items.height, 90, 1e-3f);
}

struct InputFixture : UITest {
    void SetUp() override {
        UITest::SetUp();
        Image* img = image(nullptr, "name", {0, 0}, {200, 30});
        RectTransform* textRect = rect(&img->object(), "text", {0.5f, 0.5f}, {0, 0}, {200, 30});
        label = textRect->object().addComponent<Text>();
        field = img->object().addComponent<InputField>();
        field->textComponent = label;
        field->onValueChanged.subscribe([this](const std::string& s) { changes.push_back(s); });
        field->onSubmit.subscribe([this](const std::string& s) { submitted.push_back(s); });
        field->onEndEdit.subscribe([this](const std::string& s) { ended.push_back(s); });
    }
    InputField* field = nullptr;
    Text* label = nullptr;
    std::vector<std::string> changes, submitted, ended;
};

TEST_F(InputFixture, TypingRespectsTheCharacterLimitInCodePoints) {
    field->characterLimit = 5;
    events->sendTextInput("abc"); // not focused yet: ignored
    EXPECT_EQ(field->text(), "");
    std::vector<bool> keyboard;
    InputField::onTextInputWanted.subscribe(this, [&](bool on) { keyboard.push_back(on); });
    click({400, 300});
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(keyboard, (std::vector<bool>{true}));
    events->sendTextInput("Ștefan"); // six letters, one of them two bytes
    EXPECT_EQ(field->text(), "Ștefa");
    EXPECT_EQ(label->text, "Ștefa");
    events->sendTextInput("x");
    EXPECT_EQ(field->text(), "Ștefa");
    events->sendEditKey(EditKey::Backspace);
    events->sendEditKey(EditKey::Home);
    events->sendEditKey(EditKey::Delete);
    EXPECT_EQ(field->text(), "tef");
    // Code that sets the text is cut to the limit too.
    field->setText("Bucureşti");
    EXPECT_EQ(field->text(), "Bucur");
    EXPECT_EQ(changes, (std::vector<std::string>{"Ștefa", "Ștef", "tef", "Bucur"}));
    events->setSelectedGameObject(nullptr);
    EXPECT_EQ(keyboard, (std::vector<bool>{true, false}));
    InputField::onTextInputWanted.unsubscribe(this);
}

TEST_F(InputFixture, TextTypedOnTheKeyboardReachesTheFocusedFieldOnce) {
    InputSystem::instance().keyboard().addText("lost"); // nothing focused: the frame's text goes nowhere
    events->readInputDevices = true;
    frames(1);
    EXPECT_EQ(field->text(), "");
    click({400, 300});
    ASSERT_TRUE(field->isFocused());
    InputSystem::instance().keyboard().addText("An");
    InputSystem::instance().keyboard().addText("a");
    frames(1);
    EXPECT_EQ(field->text(), "Ana");
    frames(2);
    EXPECT_EQ(field->text(), "Ana"); // each frame's text is handed over once
}

TEST_F(InputFixture, EveryBackspaceOfAFrameAndEachRepeatOfAHeldOneDeletes) {
    events->readInputDevices = true;
    click({400, 300});
    ASSERT_TRUE(field->isFocused());
    InputSystem::instance().keyboard().addText("abcde");
    frames(1);
    ASSERT_EQ(field->text(), "abcde");
    platform::Keyboard& keys = InputSystem::instance().keyboard();
    keys.setKey("backspace", true); // two quick taps inside one frame
    keys.setKey("backspace", false);
    keys.setKey("backspace", true);
    frames(1);
    EXPECT_EQ(field->text(), "abc");
    keys.addKeyRepeat("backspace"); // held down: the window repeats it
    keys.addKeyRepeat("backspace");
    frames(1);
    EXPECT_EQ(field->text(), "a");
    frames(2);
    EXPECT_EQ(field->text(), "a"); // a frame's presses are handed over once
    keys.setKey("backspace", false);
}

TEST_F(InputFixture, NumberFieldsTakeAMinusSignOnlyFirst) {
    field->contentType = InputField::ContentType::IntegerNumber;
    click({400, 300});
    ASSERT_TRUE(field->isFocused());
    events->sendTextInput("-12-3");
    EXPECT_EQ(field->text(), "-123");
    field->setText("");
    events->sendTextInput("4-5");
    EXPECT_EQ(field->text(), "45");
}

TEST_F(InputFixture, ReturnSubmitsEscapeRestoresAndLeavingEndsTheEdit) {
    field->setTextWithoutNotify("Player_1");
    EXPECT_TRUE(changes.empty());
    click({400, 300});
    events->sendTextInput("2");
    events->sendEditKey(EditKey::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(submitted, (std::vector<std::string>{"Player_12"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"Player_12"}));

    click({400, 300});
    events->sendTextInput("zz");
    events->sendEditKey(EditKey::Escape);
    EXPECT_EQ(field->text(), "Player_12");

    click({400, 300});
    events->sendTextInput("3\n4"); // a newline in a single-line field submits
    EXPECT_EQ(field->text(), "Player_123");
    EXPECT_EQ(submitted.size(), 2u);

    click({400, 300});
    click({10, 10}); // pressing elsewhere takes the focus away
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended.back(), "Player_123");

    // Number fields take digits and one leading sign only.
    field->contentType = InputField::ContentType::IntegerNumber;
    field->setText("");
    click({400, 300});
    events->sendTextInput("-1a2-3");
    EXPECT_EQ(field->text(), "-123");
}

TEST_F(InputFixture, CaretFollowsTheTextAndBlinksWhileFocused) {
    label->alignment = TextAnchor::MiddleLeft;
    EXPECT_EQ(field->caret(), nullptr);
    click({400, 300});
    events->sendTextInput("ab");
    frames(1, 0.01f);
    Object* caret = field->caret();
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(caret->activeInHierarchy());
    const Rect at2 = rectOf(*caret)->worldRect();
    EXPECT_NEAR(at2.x, 300 + Font::builtin()->measure("ab", label->fontSize), 1e-3f);
    EXPECT_GT(at2.height, label->fontSize * 0.9f);
    EXPECT_TRUE(Rect(300, 285, 200, 30).contains(at2.center())); // on the middle line of the field
    events->sendTextInput("c");
    frames(1, 0.01f);
    EXPECT_GT(rectOf(*caret)->worldRect().x, at2.x);
    events->sendEditKey(EditKey::Home);
    frames(1, 0.01f);
    EXPECT_NEAR(rectOf(*caret)->worldRect().x, 300, 1e-3f);

    frames(60, 0.01f); // 0.6 s without typing: blinked off
    EXPECT_FALSE(caret->activeSelf());
    frames(50, 0.01f); // and on again
    EXPECT_TRUE(caret->activeSelf());
    click({10, 10});
    EXPECT_FALSE(caret->activeSelf());
    // The caret never takes the pointer.
    EXPECT_EQ(events->raycastAll(rectOf(*caret)->worldRect().center()).front().object.get(), &label->object());
}

TEST_F(UITest, TogglesInAGroupKeepOneOn) {
    auto* group = runtime->createObject("group")->addComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<Image*> checks;
    for (int i = 0; i < 3; ++i) {
        Image* img = image(nullptr, "toggle" + std::to_string(i), {-200.0f + 200.0f * i, 0}, {40, 40});
        Image* check = image(&img->object(), "check", {0, 0}, {20, 20});
        auto* t = img->object().addComponent<Toggle>();
        t->graphic = check;
        t->setIsOnWithoutNotify(i == 0);
        t->group = group;
        toggles.push_back(t);
        checks.push_back(check);
    }
    std::vector<bool> heard;
    toggles[1]->onValueChanged.subscribe([&](bool on) { heard.push_back(on); });
    click({400, 300}); // the middle toggle
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[1]->isOn());
    EXPECT_FALSE(checks[0]->enabled());
    EXPECT_TRUE(checks[1]->enabled());
    click({400, 300}); // the last one on cannot switch off
    EXPECT_TRUE(toggles[1]->isOn());
    group->allowSwitchOff = true;
    click({400, 300});
    EXPECT_FALSE(toggles[1]->isOn());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(UITest, ScrollViewDragsContentAndClampsToTheViewport) {
    RectTransform* view = rect(nullptr, "scroll", {0.5f, 0.5f}, {0, 0}, {200, 100});
    view->object().addComponent<Image>();
    RectTransform* content = rect(&view->object(), "content", {0, 1}, {0, 0}, {200, 400}, {0, 1});
    auto* scroll = view->object().addComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4f); // top in view

    down({400, 300});
    move({400, 350});
    move({400, 400}); // 100 up, past the threshold
    up({400, 400});
    EXPECT_NEAR(content->anchoredPosition.y, 100, 1e-3f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 2.0f / 3.0f, 1e-2f);

    down({400, 300});
    move({400, 900}); // far beyond the bottom of the content
    up({400, 900});
    EXPECT_NEAR(content->anchoredPosition.y, 300, 1e-3f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);

    scroll->setVerticalNormalizedPosition(1);
    EXPECT_NEAR(content->anchoredPosition.y, 0, 1e-3f);

    // The wheel scrolls down from the top and stops at the bottom.
    hover({400, 300});
    events->processScroll(kMousePointerId, {0, -2});
    EXPECT_NEAR(content->anchoredPosition.y, 2 * scroll->scrollSensitivity, 1e-3f);
    events->processScroll(kMousePointerId, {0, -100});
    EXPECT_NEAR(content->anchoredPosition.y, 300, 1e-3f);
    scroll->setVerticalNormalizedPosition(1);

    // Elastic lets the content overshoot during the drag and springs back after it.
    scroll->movementType = ScrollRect::MovementType::Elastic;
    down({400, 300});
    move({400, 250});
    move({400, 200});
    EXPECT_LT(content->anchoredPosition.y, 0);
    up({400, 200});
    frames(60, 1.0f / 60);
    EXPECT_NEAR(content->anchoredPosition.y, 0, 0.05f);

    // With inertia a fling keeps the content moving after the release, slowing down.
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    scroll->inertia = true;
    down({400, 300});
    for (int i = 1; i <= 10; ++i) {
        move({400, 300 + 20.0f * i});
        frames(1, 1.0f / 60);
    }
    up({400, 500});
    const float released = content->anchoredPosition.y;
    frames(1, 1.0f / 60);
    const float firstStep = content->anchoredPosition.y - released;
    frames(30, 1.0f / 60);
    const float before = content->anchoredPosition.y;
    frames(1, 1.0f / 60);
    const float laterStep = content->anchoredPosition.y - before;
    EXPECT_GT(firstStep, 5.0f);
    EXPECT_GT(laterStep, 0.0f);
    EXPECT_LT(laterStep, firstStep);
    scroll->stopMovement();
    const float stopped = content->anchoredPosition.y;
    frames(5, 1.0f / 60);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, stopped);
}

} // namespace
