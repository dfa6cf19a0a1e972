/*
 * Checks two ways in which game components notify each other: the static VEKO_Events, whose
 * subscribers are keyed by an owner pointer, and VEKO_Event_Output, which hands one torque record
 * to a list of drivetrain stages. The static events outlive a single test, so VehicleEventsTest
 * notes the owners it hands out and unsubscribes them at the end. The torque tests list recording
 * stages as listeners and read back what arrived. A last test follows the wiring stored in a car
 * template from engine to differential.
 */
#include "FrameworkTestSupport.h"

#include "AI/VEKO_AI.h"
#include "Event/VEKO_Event_Output.h"
#include "Event/VEKO_Events.h"
#include "Interface/IVEKO_OutputReceiver.h"
#include "Vehicle/VEKO_Clutch.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include <string>
#include <vector>

namespace {

using framework_test::FrameworkTest;
using platform::Object;

// ---- the static vehicle events ----------------------------------------------------

class VehicleEventsTest : public FrameworkTest {
protected:
    // The callbacks capture this fixture, so a subscriber left behind would write into a destroyed
    // object at the next raise. Each owner is taken off all five events without noting which it
    // used, and the base class cleans up last.
    void TearDown() override {
        for (const void* owner : owners) {
            VEKO_Events::OnVEKOUIInformer.unsubscribe(owner);
            VEKO_Events::OnVEKOSpawned.unsubscribe(owner);
            VEKO_Events::OnVEKOAISpawned.unsubscribe(owner);
            VEKO_Events::OnVEKODestroyed.unsubscribe(owner);
            VEKO_Events::OnVEKOAIDestroyed.unsubscribe(owner);
        }
        FrameworkTest::TearDown();
    }
    // Hands out the address of a token as a distinct subscriber key and notes it for TearDown. The
    // index has to lie between 0 and 7, the range of tokens.
    const void* owner(int i) {
        const void* o = &tokens[static_cast<size_t>(i)];
        owners.push_back(o);
        return o;
    }

    // Used for their addresses alone; the values are not read.
    int tokens[8] = {};
    std::vector<const void*> owners;
    std::vector<std::string> calls;
};

TEST_F(VehicleEventsTest, RaisesInSubscriptionOrderOverASnapshot) {
    auto& event = VEKO_Events::OnVEKOUIInformer;
    const void* first = owner(0);
    const void* second = owner(1);
    const void* third = owner(2);
    const void* late = owner(3);
    event.subscribe(first, [&](const std::string& text) { calls.push_back("first:" + text); });
    event.subscribe(second, [&](const std::string& text) {
        calls.push_back("second:" + text);
        // Both this removal and the subscription after it change the list while the raise is under
        // way. As the raise works over a snapshot, third still hears a, and late hears nothing
        // before b.
        event.unsubscribe(second); // itself, mid-raise
        event.subscribe(late, [&](const std::string& t) { calls.push_back("late:" + t); });
    });
    event.subscribe(third, [&](const std::string& text) { calls.push_back("third:" + text); });

    VEKO_Events::Event_OnVEKOUIInformer("a");
    EXPECT_EQ(calls, (std::vector<std::string>{"first:a", "second:a", "third:a"}));

    calls.clear();
    VEKO_Events::Event_OnVEKOUIInformer("b");
    // second has removed itself, and late comes after third because new subscribers join at the
    // end.
    EXPECT_EQ(calls, (std::vector<std::string>{"first:b", "third:b", "late:b"}));
}

TEST_F(VehicleEventsTest, ACarAnnouncesItselfAsPlayerOrAICar) {
    for (const bool withAI : {false, true}) {
        SCOPED_TRACE(withAI ? "AI car" : "player car");
        calls.clear();
        const void* listener = owner(withAI ? 5 : 4);
        VEKO_Events::OnVEKOSpawned.subscribe(listener, [&](VEKO_CarController* c) { calls.push_back("spawned:" + c->object().name()); });
        VEKO_Events::OnVEKOAISpawned.subscribe(listener, [&](VEKO_CarController* c) { calls.push_back("ai-spawned:" + c->object().name()); });
        VEKO_Events::OnVEKODestroyed.subscribe(listener, [&](VEKO_CarController* c) { calls.push_back("destroyed:" + c->object().name()); });
        VEKO_Events::OnVEKOAIDestroyed.subscribe(listener, [&](VEKO_CarController* c) { calls.push_back("ai-destroyed:" + c->object().name()); });

        VEKO_CarController* car = carRoot(withAI ? "Bot" : "Player");
        Object* registry = child(car->object(), "OtherAddons");
        registry->addComponent<VEKO_OtherAddons>();
        // Apart from the names, this component is what sets the two passes apart. It has to be in
        // place before the car is activated, as the choice between the player and the AI event is
        // made then.
        if (withAI) child(*registry, "AI")->addComponent<VEKO_AI>();
        car->object().setActive(true);
        // Switching the object off is enough for the destroyed event. The car still exists
        // afterwards, so its name can be read below.
        car->object().setActive(false);

        // All four events write into the same list, so one of the wrong kind would show up as an
        // extra entry and fail the comparison.
        const std::string name = car->object().name();
        if (withAI)
            EXPECT_EQ(calls, (std::vector<std::string>{"ai-spawned:" + name, "ai-destroyed:" + name}));
        else
            EXPECT_EQ(calls, (std::vector<std::string>{"spawned:" + name, "destroyed:" + name}));

        // Removed within the loop, or the player pass's listener would also record the events of
        // the AI car.
        VEKO_Events::OnVEKOSpawned.unsubscribe(listener);
        VEKO_Events::OnVEKOAISpawned.unsubscribe(listener);
        VEKO_Events::OnVEKODestroyed.unsubscribe(listener);
        VEKO_Events::OnVEKOAIDestroyed.unsubscribe(listener);
    }
}

TEST_F(VehicleEventsTest, ACarListensForPresetChangesOnlyWhileEnabled) {
    VEKO_CarController* car = carRoot();
    car->object().setActive(true);
    // The car subscribes with its own pointer as the key, which is what lets the test ask for it
    // here.
    EXPECT_TRUE(VEKO_Events::OnBehaviorChanged.hasSubscriber(car));
    car->setEnabled(false);
    EXPECT_FALSE(VEKO_Events::OnBehaviorChanged.hasSubscriber(car));
    VEKO_Events::Event_OnBehaviorChanged(); // no subscriber left: nothing happens
}

// ---- torque event between drivetrain stages ---------------------------------------

// Records what reached it; not a drivetrain stage, so it is a plain component.
class RecordingStage : public platform::Component, public IVEKO_OutputReceiver {
    PLATFORM_COMPONENT(RecordingStage)
public:
    void ReceiveOutput(VEKO_Output& output) override {
        if (order) order->push_back(object().name());
        // Keeps the address and not a copy, so that a test can show that stages share one record.
        // It is valid for as long as the caller's record lives.
        received = &output;
        torque = output.NM;
    }
    // An optional list owned by the test and shared between stages; null when the order of calls
    // does not matter.
    std::vector<std::string>* order = nullptr;
    VEKO_Output* received = nullptr;
    float torque = 0.0f;
};

class OutputEventTest : public FrameworkTest {};

TEST_F(OutputEventTest, CallsEveryListedStageInOrderWithTheSameRecord) {
    std::vector<std::string> order;
    Object* root = runtime->createObject("Car");
    RecordingStage* rear = child(*root, "RearDiff")->addComponent<RecordingStage>();
    RecordingStage* front = child(*root, "FrontDiff")->addComponent<RecordingStage>();
    rear->order = front->order = &order;

    VEKO_Event_Output event;
    event.listeners = {platform::Ref<platform::Component>(rear), platform::Ref<platform::Component>(front)};
    VEKO_Output output{120.0f, 0.0f};
    event.Invoke(output);

    EXPECT_EQ(order, (std::vector<std::string>{"RearDiff", "FrontDiff"}));
    // Equal addresses mean that both stages worked on the caller's own record, so a change made by
    // one would be visible to the next and to the caller.
    EXPECT_EQ(rear->received, &output);
    EXPECT_EQ(front->received, &output);
    EXPECT_FLOAT_EQ(front->torque, 120.0f);
    EXPECT_FLOAT_EQ(output.RPM, 0.0f);
}

TEST_F(OutputEventTest, ReachesTheStageOnTheListedObjectAndSkipsDestroyedOnes) {
    Object* root = runtime->createObject("Car");
    Object* gearboxObject = child(*root, "Gearbox");
    platform::Component* first = gearboxObject->addComponent<platform::Component>(); // path resolves to this one
    RecordingStage* stage = gearboxObject->addComponent<RecordingStage>();
    RecordingStage* gone = child(*root, "Gone")->addComponent<RecordingStage>();

    VEKO_Event_Output event;
    // The stage destroyed below comes first, so skipping it must not end the loop before the live
    // entry. That entry refers to a plain component which cannot receive output, and the event has
    // to find the receiver on the same object.
    event.listeners = {platform::Ref<platform::Component>(gone), platform::Ref<platform::Component>(first)};
    runtime->destroyImmediate(&gone->object());
    VEKO_Output output{80.0f, 0.0f};
    event.Invoke(output);

    EXPECT_FLOAT_EQ(stage->torque, 80.0f);
}

TEST_F(OutputEventTest, TheTemplateWiresEngineToClutchToGearboxToDifferential) {
    const platform::Object* proto = platform::Resources::loadTemplate("CityHatch");
    ASSERT_NE(proto, nullptr);
    // Gives null unless there is exactly one live listener. Objects are compared and not
    // components, since the stored reference may point to another component on the stage's object.
    const auto firstListener = [](const VEKO_Event_Output& event) -> platform::Object* {
        return event.listeners.size() == 1 && event.listeners[0] ? &event.listeners[0]->object() : nullptr;
    };
    EXPECT_EQ(firstListener(proto->find("Engine")->getComponent<VEKO_Engine>()->outputEvent), proto->find("Clutch"));
    EXPECT_EQ(firstListener(proto->find("Clutch")->getComponent<VEKO_Clutch>()->outputEvent), proto->find("Gearbox"));
    EXPECT_EQ(firstListener(proto->find("Gearbox")->getComponent<VEKO_Gearbox>()->outputEvent),
              proto->find("Differential"));
}

} // namespace
