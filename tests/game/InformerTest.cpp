// On-screen messages and the options-panel widgets: the informer's 3 s,
// the dropdowns shown from the current state without firing their own
// handler, and the handlers changing the car, controller, preset and audio.

#include "HUDTestSupport.h"

#include "Data Assets/MobileController.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Event/VEKO_Events.h"
#include "UI/VEKO_UISliderTextReader.h"
#include "UI/VEKO_UI_ButtonTextHighlighter.h"
#include "UI/VEKO_UI_Informer.h"
#include "UI/VEKO_UI_SetAudio.h"
#include "UI/VEKO_UI_SetBehaviorType.h"
#include "UI/VEKO_UI_SetGearbox.h"
#include "UI/VEKO_UI_SetMobileController.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/audio/AudioListener.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace platform;
using game_test::HUDTest;
using Transmission = VEKO_Gearbox::TransmissionType;

namespace {

// Adds an informer with a panel and label to the scripted car that HUDTest spawns, and builds each
// options widget on a dropdown of its own. Most tests run both ways: the state is set first and
// the widget must show it once enabled, then setValue() goes through the dropdown's change handler
// and must alter that state.
class InformerTest : public HUDTest {
protected:
    void SetUp() override {
        HUDTest::SetUp();
        Object* root = runtime->createObject("Informer");
        // Inactive while the group and label are wired, so the informer's life cycle starts with
        // both in place.
        root->setActive(false);
        informer = root->addComponent<VEKO_UI_Informer>();
        panel = runtime->activeScene().createObject("Panel", root);
        informer->cGroup = panel->addComponent<ui::CanvasGroup>();
        informer->informerText = runtime->activeScene().createObject("Text", panel)->addComponent<ui::Text>();
        // The panel is hidden by its own flag, which activating the root leaves alone, so
        // activeSelf() tells the tests whether a message opened it.
        panel->setActive(false);
        root->setActive(true);
    }

    // A dropdown with the widget T on the same object, enabled after its options exist.
    template <class T>
    ui::Dropdown* dropdownWith(int options, int& handlerCalls) {
        Object* o = runtime->createObject(T::kTypeName);
        o->setActive(false);
        auto* dropdown = o->addComponent<ui::Dropdown>();
        for (int i = 0; i < options; ++i) dropdown->options.push_back({std::to_string(i), {}});
        o->addComponent<T>();
        // Subscribed before the object is activated, so a widget that fired the handler while
        // showing the current state would be counted. The counter is held by reference and must
        // outlive the dropdown's use.
        dropdown->onValueChanged.subscribe([&handlerCalls](int) { ++handlerCalls; });
        o->setActive(true);
        return dropdown;
    }

    VEKO_UI_Informer* informer = nullptr;
    Object* panel = nullptr;
};

TEST_F(InformerTest, PanelStaysThreeSecondsAfterTheLastMessage) {
    VEKO_Events::Event_OnVEKOUIInformer("ABS on");
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(informer->informerText->text, "ABS on");
    frames(50); // 1 s
    informer->Display("ESP off");
    EXPECT_EQ(informer->informerText->text, "ESP off");
    // 145 frames of 20 ms make 2.9 s, but 3.9 s since the first message, so the panel is still up
    // only because the second message restarted the 3 s.
    frames(145); // 2.9 s after the second
    EXPECT_TRUE(panel->activeSelf());
    // Ten more frames reach 3.1 s, just past the limit.
    frames(10);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(InformerTest, WithoutLabelOrPanelMessagesAreDropped) {
    // With no label to write to, Display() must not open an empty panel; the informer still stays
    // registered as the instance.
    informer->informerText = nullptr;
    informer->Display("lost");
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(VEKO_UI_Informer::Instance(), informer);
}

TEST_F(InformerTest, DisabledInformerNoLongerHearsTheEvent) {
    informer->setEnabled(false);
    VEKO_Events::Event_OnVEKOUIInformer("unheard");
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(InformerTest, GearboxDropdownBothWays) {
    // Set before the dropdown is built, because the widget reads the gearbox when it is enabled.
    car->Gearbox()->transmissionType = Transmission::Manual;
    int calls = 0;
    ui::Dropdown* dropdown = dropdownWith<VEKO_UI_SetGearbox>(3, calls);
    EXPECT_EQ(dropdown->value(), 2); // Manual is the third option
    EXPECT_EQ(calls, 0);             // shown without firing the handler
    dropdown->setValue(0);
    EXPECT_EQ(car->Gearbox()->transmissionType, Transmission::Automatic);
    dropdown->setValue(1);
    EXPECT_EQ(car->Gearbox()->transmissionType, Transmission::Automatic_DNRP);
    // Called on the widget directly, past the dropdown and its three options; an index with no
    // transmission type must leave the last choice in place.
    dropdown->object().getComponent<VEKO_UI_SetGearbox>()->GetGearbox(7); // ignored
    EXPECT_EQ(car->Gearbox()->transmissionType, Transmission::Automatic_DNRP);
}

TEST_F(InformerTest, ControllerAndBehaviourDropdownsBothWays) {
    VEKO_Settings* settings = VEKO_RuntimeSettings::VEKOSettingsInstance();
    // Joystick is the fourth option, so the dropdown must come up at index 3.
    settings->mobileController = MobileController::Joystick;
    int controllerCalls = 0;
    ui::Dropdown* controller = dropdownWith<VEKO_UI_SetMobileController>(4, controllerCalls);
    EXPECT_EQ(controller->value(), 3);
    EXPECT_EQ(controllerCalls, 0);
    controller->setValue(2);
    EXPECT_EQ(settings->mobileController, MobileController::SteeringWheel);
    controller->object().getComponent<VEKO_UI_SetMobileController>()->SetMobileController(9);
    EXPECT_EQ(settings->mobileController, MobileController::SteeringWheel);

    // Two presets are the least this needs: index 1 is shown first, then index 0 is chosen.
    ASSERT_GE(settings->behaviorTypes.size(), 2u);
    settings->overrideBehavior = true;
    settings->behaviorSelectedIndex = 1;
    int behaviourCalls = 0;
    ui::Dropdown* behaviour = dropdownWith<VEKO_UI_SetBehaviorType>(static_cast<int>(settings->behaviorTypes.size()),
                                                                     behaviourCalls);
    EXPECT_EQ(behaviour->value(), 1);
    EXPECT_EQ(behaviourCalls, 0);
    behaviour->setValue(0);
    EXPECT_EQ(settings->behaviorSelectedIndex, 0);
    // An index past the preset list is logged and the preset stays.
    behaviour->object().getComponent<VEKO_UI_SetBehaviorType>()->SetBehaviorType(99);
    EXPECT_EQ(settings->behaviorSelectedIndex, 0);
    EXPECT_GT(log.count(LogLevel::Warning), 0u);
}

TEST_F(InformerTest, AudioDropdownPausesOnlyOnOne) {
    AudioListener::setPaused(true);
    int calls = 0;
    ui::Dropdown* dropdown = dropdownWith<VEKO_UI_SetAudio>(3, calls);
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_EQ(calls, 0);
    // Option 2 must lift the pause just as any choice other than 1 would; going back to 1 sets it
    // again.
    dropdown->setValue(2);
    EXPECT_FALSE(AudioListener::paused());
    dropdown->setValue(1);
    EXPECT_TRUE(AudioListener::paused());
    // The pause is set through a static call and not on an object of this test, so it is lifted by
    // hand.
    AudioListener::setPaused(false);
}

TEST_F(InformerTest, HighlighterFadesBackAndResetsWhenDisabled) {
    Object* b = element(nullptr, "Button");
    b->setActive(false);
    auto* label = widget<ui::Text>(b, "Label");
    // The colour is set before the highlighter wakes, since full red is what it must return to.
    label->color = Color(1, 0, 0, 1);
    auto* highlighter = b->addComponent<VEKO_UI_ButtonTextHighlighter>();
    b->setActive(true);
    ui::PointerEventData pointer;
    highlighter->onPointerEnter(pointer);
    frames(3);
    EXPECT_LT(label->color.r, 0.9f);
    highlighter->onPointerExit(pointer);
    // Read after the exit but before a frame runs, so the rise checked below is what one frame of
    // fading adds.
    const float left = label->color.r;
    frames(1);
    EXPECT_GT(label->color.r, left); // back toward red
    highlighter->onPointerEnter(pointer);
    frames(3);
    // Disabled in mid-hover with no frame after it: the exact authored red must be back at once,
    // not by fading.
    highlighter->setEnabled(false);
    EXPECT_EQ(label->color.r, 1.0f);
    EXPECT_FALSE(highlighter->hovering);
}

TEST_F(InformerTest, SliderReadOutHasOneDecimal) {
    Object* s = element(nullptr, "Slider");
    s->setActive(false);
    auto* slider = s->addComponent<ui::Slider>();
    // The range is widened before the value is set, so that 2.46 lies inside it.
    slider->setMaxValue(10);
    auto* label = widget<ui::Text>(s, "Value");
    s->addComponent<VEKO_UISliderTextReader>(); // finds the slider above and the label below
    s->setActive(true);
    slider->setValue(2.46f);
    frames(1);
    // 2.46 is rounded to one decimal; cutting it off would give 2.4.
    EXPECT_EQ(label->text, "2.5");
}

} // namespace
