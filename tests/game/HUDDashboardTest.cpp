// Dashboard buttons and the D/N/R/P slider: the event each button type
// raises through the input manager, the states their "on" images mirror,
// the headlight cycle, and a slider that sends nothing until it moves.

#include "HUDTestSupport.h"

#include "Inputs/VEKO_InputManager.h"
#include "Others/VEKO_TrailerAttacher.h"
#include "UI/VEKO_UI_DashboardButton.h"
#include "UI/VEKO_UI_DashboardSlider.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Stability.h"

#include "platform/ui/Slider.h"

#include <string>
#include <vector>

using namespace platform;
using game_test::HUDTest;
using Type = VEKO_UI_DashboardButton::ButtonType;
using M = VEKO_InputManager;

namespace {

// What the input manager raised, as "Name" or "Name(value)".
struct Heard {
    std::vector<std::string> events;
    // The handlers keep this object's address, so it must stay where it is and outlive the events
    // raised while it listens. Events are kept in the order they arrive, which lets a test compare
    // the whole list and catch extra or repeated ones.
    Heard() {
        plain(M::OnStartEngine, "StartEngine");
        plain(M::OnStopEngine, "StopEngine");
        plain(M::OnABS, "ABS");
        plain(M::OnESP, "ESP");
        plain(M::OnTCS, "TCS");
        plain(M::OnPressedLeftIndicatorLights, "LeftIndicator");
        plain(M::OnPressedRightIndicatorLights, "RightIndicator");
        plain(M::OnPressedIndicatorLights, "Hazard");
        plain(M::OnGearShiftedUp, "GearUp");
        plain(M::OnGearShiftedDown, "GearDown");
        plain(M::OnChangedCamera, "ChangeCamera");
        plain(M::OnSteeringHelper, "SteeringHelper");
        plain(M::OnTractionHelper, "TractionHelper");
        plain(M::OnAngularDragHelper, "AngularDragHelper");
        plain(M::OnTrailerDetach, "TrailerDetach");
        plain(M::OnOptions, "Options");
        plain(M::OnPressedLowBeamLights, "LowBeam");
        plain(M::OnPressedHighBeamLights, "HighBeam");
        // Events with a value are recorded with the enum's number, so a button that raises the
        // right event with the wrong mode still fails.
        M::OnGearToggle.subscribe(this, [this](M::TransmissionType t) {
            events.push_back("Toggle(" + std::to_string(static_cast<int>(t)) + ")");
        });
        M::OnAutomaticGear.subscribe(this, [this](M::SemiAutomaticDNRPGear g) {
            events.push_back("DNRP(" + std::to_string(static_cast<int>(g)) + ")");
        });
    }
    void plain(Event<>& e, const char* name) {
        e.subscribe(this, [this, name] { events.push_back(name); });
    }
};

class DashboardTest : public HUDTest {
protected:
    VEKO_UI_DashboardButton* button(Type type) {
        Object* o = runtime->createObject("Button");
        // The object stays inactive until type and image are set, because the button reads both
        // when it becomes enabled. Activating it first would let it start with a default type and
        // no image.
        o->setActive(false);
        auto* b = o->addComponent<VEKO_UI_DashboardButton>();
        b->buttonType = type;
        // The image starts out active, so a hidden image shows that the button itself switched it
        // off.
        b->imageOn = runtime->activeScene().createObject("On", o);
        o->setActive(true);
        return b;
    }
};

// Clicks one button of each type and expects exactly the listed event. An empty name means that
// the click raises none of the recorded events; the headlight button, for example, works on the
// car's lights directly.
TEST_F(DashboardTest, EveryButtonTypeRaisesItsEvent) {
    // Transmission: Manual 0, Automatic 1, Automatic_DNRP 2. DNRP gear: D 0, N 1, R 2, P 3.
    const std::pair<Type, const char*> table[VEKO_UI_DashboardButton::BUTTON_TYPE_COUNT] = {
        {Type::StartEngine, "StartEngine"},
        {Type::StopEngine, "StopEngine"},
        {Type::ABS, "ABS"},
        {Type::ESP, "ESP"},
        {Type::TCS, "TCS"},
        {Type::Headlights, ""},
        {Type::LeftIndicator, "LeftIndicator"},
        {Type::RightIndicator, "RightIndicator"},
        {Type::Low, ""},
        {Type::Med, ""},
        {Type::High, ""},
        {Type::SH, ""},
        {Type::GearUp, "GearUp"},
        {Type::GearDown, "GearDown"},
        {Type::HazardLights, "Hazard"},
        {Type::ChangeCamera, "ChangeCamera"},
        {Type::SteeringHelper, "SteeringHelper"},
        {Type::TractionHelper, "TractionHelper"},
        {Type::AngularDragHelper, "AngularDragHelper"},
        {Type::TurnHelper, ""},
        {Type::TrailAttachDetach, "TrailerDetach"},
        {Type::GearToggle, "Toggle(1)"},
        {Type::AutomaticGear_D, "DNRP(0)"},
        {Type::AutomaticGear_N, "DNRP(1)"},
        {Type::AutomaticGear_R, "DNRP(2)"},
        {Type::AutomaticGear_P, "DNRP(3)"},
        {Type::GearToggleAutomatic, "Toggle(1)"},
        {Type::GearToggleDNRP, "Toggle(2)"},
        {Type::GearToggleManual, "Toggle(0)"},
        {Type::Options, "Options"},
    };
    for (int i = 0; i < VEKO_UI_DashboardButton::BUTTON_TYPE_COUNT; ++i) {
        const auto& [type, expected] = table[i];
        // The row index has to equal the enum value. This also covers a missing row: it would be
        // filled with type 0 and a null name, and the test stops here before the null is read
        // below.
        ASSERT_EQ(static_cast<int>(type), i) << "table out of order";
        SCOPED_TRACE(expected);
        // Made before the listener, so that only the click is recorded and nothing the button
        // might raise while being enabled.
        VEKO_UI_DashboardButton* b = button(type);
        Heard heard;
        b->OnClicked();
        const std::vector<std::string> want = *expected ? std::vector<std::string>{expected} : std::vector<std::string>{};
        EXPECT_EQ(heard.events, want) << "button type " << i;
        // Runs while heard is still alive. The next pass subscribes a new listener, and the old
        // one's handlers must not be called after it is gone.
        M::ResetEvents();
    }
}

// A click moves the cycle one step: low beam, then high beam with the low beam kept on, then off.
// Exactly one of the three images is shown after each step.
TEST_F(DashboardTest, HeadlightsCycleLowHighOff) {
    VEKO_UI_DashboardButton* b = button(Type::Headlights);
    // The images' names matter: the loop below compares them with the step's shown name to tell
    // which one has to be active.
    b->imageOff = runtime->activeScene().createObject("Off", &b->object());
    b->imageLow = runtime->activeScene().createObject("Low", &b->object());
    b->imageHigh = runtime->activeScene().createObject("High", &b->object());
    VEKO_Lights* lights = car->Lights();
    ASSERT_NE(lights, nullptr);
    struct Step { bool low, high; const char* shown; };
    const Step steps[] = {{true, false, "Low"}, {true, true, "High"}, {false, false, "Off"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.shown);
        b->OnClicked();
        EXPECT_EQ(lights->lowBeamHeadlights, s.low);
        EXPECT_EQ(lights->highBeamHeadlights, s.high);
        for (Object* image : {b->imageOff.get(), b->imageLow.get(), b->imageHigh.get()})
            EXPECT_EQ(image->activeSelf(), image->name() == s.shown) << image->name();
    }
    // The cycle has just ended at off, so one more click turns the low beam on again. Without it,
    // the reset checked below would have nothing to change.
    b->OnClicked();
    VEKO_Events::Event_OnVehicleChanged(); // a new car starts with the lights off
    EXPECT_EQ(b->headlightState, VEKO_UI_DashboardButton::HeadlightState::Off);
    EXPECT_FALSE(lights->lowBeamHeadlights);
}

TEST_F(DashboardTest, OnImagesMirrorTheAidsAndTheTransmission) {
    VEKO_Stability* stability = car->Stability();
    VEKO_Gearbox* gearbox = car->Gearbox();
    ASSERT_NE(stability, nullptr);
    ASSERT_NE(gearbox, nullptr);
    // The values are set before the buttons are made, because a button takes over its image's
    // state as it is enabled. No click or frame follows.
    stability->ABS = false;
    stability->angularDragHelper = true;
    gearbox->transmissionType = VEKO_Gearbox::TransmissionType::Manual;
    EXPECT_FALSE(button(Type::ABS)->imageOn->activeSelf());
    EXPECT_TRUE(button(Type::AngularDragHelper)->imageOn->activeSelf());
    EXPECT_TRUE(button(Type::GearToggleManual)->imageOn->activeSelf());
    EXPECT_FALSE(button(Type::GearToggleDNRP)->imageOn->activeSelf());
    // Buttons without a mirrored state leave their image alone.
    EXPECT_TRUE(button(Type::Med)->imageOn->activeSelf());
}

TEST_F(DashboardTest, RefreshingTheTrailerButtonOnlyShows) {
    VEKO_OtherAddons* addons = car->OtherAddonsManager();
    ASSERT_NE(addons, nullptr);
    // Placed below the add-ons object so that TrailAttacher() finds it; the assertion below
    // confirms this before the button relies on it.
    Object* holder = runtime->activeScene().createObject("TrailerAttacher", &addons->object());
    holder->addComponent<VEKO_TrailerAttacher>();
    VEKO_TrailerAttacher* attacher = addons->TrailAttacher();
    ASSERT_NE(attacher, nullptr);
    VEKO_UI_DashboardButton* b = button(Type::TrailAttachDetach);
    EXPECT_FALSE(b->imageOn->activeSelf()); // nothing attached
    Heard heard;
    // Called twice, so that a refresh that reacts to its own earlier result would show up too.
    // Only a click may raise TrailerDetach.
    b->Check();
    b->Check();
    EXPECT_TRUE(heard.events.empty()); // a refresh never asks for a detach
}

TEST_F(DashboardTest, SliderSendsAGearOnlyWhenItsPositionChanges) {
    Object* o = runtime->createObject("DNRP");
    o->setActive(false);
    auto* slider = o->addComponent<ui::Slider>();
    // The range 0 to 3 in whole numbers matches the four gear values D, N, R and P. The maximum is
    // set before the value, so that 2 is already within range when it is assigned.
    slider->setMaxValue(3);
    slider->setWholeNumbers(true);
    slider->setValue(2);
    o->addComponent<VEKO_UI_DashboardSlider>();
    // Listens before the object is activated, so a gear sent while starting up would be caught.
    Heard heard;
    o->setActive(true);
    frames(3);
    EXPECT_TRUE(heard.events.empty()); // the starting position sends nothing
    slider->setValue(0);
    // The second frame sees an unchanged position and must not send D again; the exact list below
    // would show a repeat.
    frames(2);
    slider->setValue(3);
    frames(1);
    EXPECT_EQ(heard.events, (std::vector<std::string>{"DNRP(0)", "DNRP(3)"}));
}

} // namespace
