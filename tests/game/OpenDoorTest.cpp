// Openable doors: taps, the animation, the remote call on online cars and
// the icon button.

#include "GameTest.h"

#include "OpenDoor.h"
#include "ToggleAllDoorIcons.h"

#include "platform/core/Object.h"
#include "platform/input/InputSystem.h"
#include "platform/net/NetworkedView.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"

#include <memory>

namespace {

using platform::NetCall;
using platform::NetValue;
using platform::Object;
using platform::Quat;
using platform::Vec3;

// Builds a small car whose side door and trunk are entries 0 and 1 of one OpenDoor list, then
// toggles them by direct request, by delivered network call and by mouse click. Without a numbered
// network view a request flips isOpen within the call, and later frames turn the part towards its
// pose. On the owner's online car the request is recorded as sent, and isOpen flips once the call
// is delivered. The car is built inactive and the tests activate it, so a view or camera can be
// put in place first.
class OpenDoorTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        car = runtime->createObject("Car");
        car->setActive(false);
        door = child(*car, "DoorL", {-0.8f, 0.6f, 0.5f});
        trunk = child(*car, "Trunk", {0, 0.9f, -1.9f});
        doorIcon = child(*car, "OpenDoorIcon", {-1.2f, 0.9f, 0.5f});
        trunkIcon = child(*car, "OpenDoorIcon", {0, 1.3f, -2.2f});
        // The two icons sit about 3 units apart, so spheres of radius 0.15 cannot overlap and a
        // click can hit just one of them.
        for (Object* icon : {doorIcon, trunkIcon}) icon->addComponent<platform::SphereCollider>()->radius = 0.15f;
        doors = car->addComponent<OpenDoor>();
        OpenDoor::DoorData d;
        d.name = "Door";
        d.door = door;
        d.doorIcon = doorIcon;
        d.openEuler = Vec3(0, -60, 0);
        doors->doors.push_back(d);
        OpenDoor::DoorData t;
        t.name = "Trunk";
        t.door = trunk;
        t.doorIcon = trunkIcon;
        t.openEuler = Vec3(-70, 0, 0);
        // The trunk moves as well as turns: from its built position (0, 0.9, -1.9) it goes up 0.2
        // and forward 0.1 while it opens.
        t.usePosition = true;
        t.openPosition = Vec3(0, 1.1f, -1.8f);
        doors->doors.push_back(t);
    }
    Object* child(Object& parent, const char* name, const Vec3& local) {
        Object* o = runtime->createObject(name);
        o->setParent(&parent, false);
        o->setLocalPosition(local);
        return o;
    }
    // Makes the car an online one seen through a recording view.
    platform::RecordingView* online(bool mine) {
        auto view = std::make_unique<platform::RecordingView>();
        view->mine = mine;
        view->owner = 4;
        // Taken before the move, which leaves the unique_ptr empty. The component owns the view
        // from then on, so the returned pointer must not be deleted or used after the car is gone.
        platform::RecordingView* raw = view.get();
        car->addComponent<platform::NetworkedObject>()->setView(std::move(view));
        return raw;
    }
    // Unsigned angle from the closed pose: 0 when shut, 60 when fully open.
    float doorAngle() const { return Quat::angle(Quat::identity(), door->localRotation()); }

    Object* car = nullptr;
    Object* door = nullptr;
    Object* trunk = nullptr;
    Object* doorIcon = nullptr;
    Object* trunkIcon = nullptr;
    OpenDoor* doors = nullptr;
};

TEST_F(OpenDoorTest, OfflineATapOpensAndClosesTheDoorDirectly) {
    car->setActive(true);
    frames(1);
    doors->RequestToggle(0);
    EXPECT_TRUE(doors->doors[0].isOpen);
    frames(12); // about 1/6 s
    EXPECT_TRUE(Quat::sameRotation(door->localRotation(), Quat::euler(0, -60, 0)));
    doors->RequestToggle(1);
    frames(12);
    EXPECT_TRUE(Quat::sameRotation(trunk->localRotation(), Quat::euler(-70, 0, 0)));
    EXPECT_TRUE((trunk->localPosition() - Vec3(0, 1.1f, -1.8f)).magnitude() < 1e-5f);
    doors->RequestToggle(1);
    frames(12);
    // SetUp gives the component no closed pose, so the expected values are the rotation and
    // position the trunk was built with.
    EXPECT_TRUE(Quat::sameRotation(trunk->localRotation(), Quat::identity()));
    EXPECT_TRUE((trunk->localPosition() - Vec3(0, 0.9f, -1.9f)).magnitude() < 1e-5f);
}

TEST_F(OpenDoorTest, ADoubleTapReversesTheDoorFromWhereItIs) {
    car->setActive(true);
    frames(1);
    doors->RequestToggle(0);
    frames(3);
    const float midway = doorAngle();
    // The door has to be caught between its end poses, well clear of 0 and 60, or the reversal
    // checks below would prove nothing.
    ASSERT_GT(midway, 5.0f);
    ASSERT_LT(midway, 55.0f);
    doors->RequestToggle(0);
    EXPECT_FALSE(doors->doors[0].isOpen);
    EXPECT_LE(doorAngle(), midway + 1e-3f); // never jumps to the open pose first
    frames(1);
    EXPECT_LT(doorAngle(), midway);
    // One frame after the reversal the door must still be on its way, not snapped shut.
    EXPECT_GT(doorAngle(), 0.0f);
    frames(12);
    EXPECT_TRUE(Quat::sameRotation(door->localRotation(), Quat::identity()));
}

TEST_F(OpenDoorTest, OnTheOwnersOnlineCarATapSendsTheBufferedRemoteCall) {
    platform::RecordingView* view = online(true);
    car->setActive(true);
    frames(1);
    doors->RequestToggle(1);
    ASSERT_EQ(view->sent.size(), 1u);
    EXPECT_EQ(view->sent[0].method, "RPC_ToggleDoor");
    EXPECT_EQ(view->sent[0].target, platform::NetTarget::AllBuffered);
    // The single argument is the list index, here 1 for the trunk.
    EXPECT_EQ(view->sent[0].args, (platform::NetValues{NetValue(int32_t{1})}));
    EXPECT_FALSE(doors->doors[1].isOpen); // moves when the call comes back
    // Feeds the recorded arguments back with sender 4, the owner set in online(), as the room
    // would.
    EXPECT_TRUE(view->deliver(NetCall{4, "RPC_ToggleDoor", view->sent[0].args}));
    EXPECT_TRUE(doors->doors[1].isOpen);

    // Before the room gave the view a number, the tap stays local.
    view->id = 0;
    doors->RequestToggle(0);
    // The count is still 1 from the trunk's call, so the door's tap was not sent.
    EXPECT_EQ(view->sent.size(), 1u);
    EXPECT_TRUE(doors->doors[0].isOpen);
}

TEST_F(OpenDoorTest, ACarThatGoesOnlineAfterDrivingOfflineSendsItsTaps) {
    car->setActive(true);
    frames(3); // the doors have looked for a network view and found none
    doors->RequestToggle(0);
    EXPECT_TRUE(doors->doors[0].isOpen);
    platform::RecordingView* view = online(true);
    // Gives the component a frame with the new view present; the earlier failed search must not be
    // final.
    frames(1);
    doors->RequestToggle(1);
    ASSERT_EQ(view->sent.size(), 1u);
    // Nothing delivers the recorded call here, so the trunk has to stay shut.
    EXPECT_FALSE(doors->doors[1].isOpen);
}

TEST_F(OpenDoorTest, AnotherPlayersCopyHidesIconsAndFollowsOnlyItsOwnersValidCalls) {
    platform::RecordingView* view = online(false);
    car->setActive(true);
    frames(1);
    EXPECT_FALSE(doorIcon->activeSelf());
    EXPECT_FALSE(trunkIcon->activeSelf());
    struct Case {
        const char* what;
        int sender;
        int index;
        bool doorOpen, trunkOpen;
    };
    // The rows run in order on the same car and their effects add up: the door opened by the
    // fourth row is still open in the fifth. With two entries, index 2 is the first one out of
    // range.
    const Case cases[] = {
        {"index -1", 4, -1, false, false},
        {"index past the list", 4, 2, false, false},
        {"not the owner", 9, 0, false, false},
        {"owner, door", 4, 0, true, false},
        {"owner, trunk", 4, 1, true, true},
    };
    for (const Case& c : cases) {
        view->deliver(NetCall{c.sender, "RPC_ToggleDoor", {NetValue(int32_t{c.index})}});
        EXPECT_EQ(doors->doors[0].isOpen, c.doorOpen) << c.what;
        EXPECT_EQ(doors->doors[1].isOpen, c.trunkOpen) << c.what;
    }
    EXPECT_TRUE(view->sent.empty());
}

TEST_F(OpenDoorTest, ACallArrivingAfterTheDoorsAreGoneIsHarmless) {
    platform::RecordingView* view = online(false);
    car->setActive(true);
    frames(1);
    // Removes the component but keeps the car, its view and the door object, so the call still has
    // somewhere to arrive and the door can still be inspected.
    runtime->destroyImmediate(doors);
    EXPECT_TRUE(view->deliver(NetCall{4, "RPC_ToggleDoor", {NetValue(int32_t{0})}}));
    EXPECT_TRUE(Quat::sameRotation(door->localRotation(), Quat::identity()));
}

TEST_F(OpenDoorTest, ClickingAnIconTogglesThatDoorOnly) {
    Object* camObject = runtime->createObject("Camera");
    camObject->setTag(platform::Camera::kMainCameraTag);
    camObject->setPosition({-6, 1.5f, 0.5f});
    // Aims 0.4 nearer the camera than the icon. The camera looks down from 1.5 to 0.9, so the icon
    // appears slightly above the centre of the screen.
    camObject->lookAt(doorIcon->position() + Vec3(-0.4f, 0, 0));
    auto* camera = camObject->addComponent<platform::Camera>();
    car->setActive(true);
    frames(2);
    EXPECT_TRUE(Quat::sameRotation(doorIcon->rotation(), camObject->rotation())); // icons face the camera

    const Vec3 screen = camera->worldToScreenPoint(doorIcon->position());
    platform::Mouse& mouse = platform::InputSystem::instance().mouse();
    mouse.setPosition({screen.x, screen.y});
    mouse.setButton("leftButton", true);
    // A frame runs between press and release so that each change of the button is seen by a frame
    // of its own.
    frames(1);
    mouse.setButton("leftButton", false);
    frames(1);
    EXPECT_TRUE(doors->doors[0].isOpen);
    EXPECT_FALSE(doors->doors[1].isOpen);

    // A press that misses every icon does nothing.
    mouse.setPosition({1, 1});
    mouse.setButton("leftButton", true);
    frames(1);
    mouse.setButton("leftButton", false);
    frames(1);
    // Still true from the first click; a stray second toggle would have closed the door.
    EXPECT_TRUE(doors->doors[0].isOpen);
}

TEST_F(OpenDoorTest, IconButtonHidesEveryIconAtStartAndTogglesThemAll) {
    car->setActive(true);
    Object* inactiveCar = runtime->createObject("Parked");
    Object* parkedIcon = child(*inactiveCar, "OpenDoorIcon", {});
    inactiveCar->setActive(false);
    Object* button = runtime->createObject("IconsButton");
    auto* toggle = button->addComponent<ToggleAllDoorIcons>();
    frames(1);
    // Two icons from the car and one from the parked car, which must be found although its parent
    // is inactive.
    EXPECT_EQ(toggle->icons.size(), 3u);
    // activeSelf reads the icon's own flag, so the parked icon can be checked while its car is
    // inactive.
    for (Object* icon : {doorIcon, trunkIcon, parkedIcon}) EXPECT_FALSE(icon->activeSelf());
    EXPECT_TRUE(toggle->CallBound("ToggleIcons", 0));
    for (Object* icon : {doorIcon, trunkIcon, parkedIcon}) EXPECT_TRUE(icon->activeSelf());
    toggle->ToggleIcons();
    for (Object* icon : {doorIcon, trunkIcon, parkedIcon}) EXPECT_FALSE(icon->activeSelf());
    // An unknown name must be reported as false rather than run the toggle.
    EXPECT_FALSE(toggle->CallBound("Other", 0));
}

} // namespace
