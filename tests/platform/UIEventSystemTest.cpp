// Raycasts, canvas groups, pointer events, drag threshold and event triggers.

#include "UITestSupport.h"

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

using namespace platform;
using namespace platform::ui;
using testing_support::UITest;

namespace {

// Records every event type a trigger sees, as "<object>:<event>".
struct Recorder {
    std::vector<std::string> log;
    void watch(Object& o, std::initializer_list<UIEventType> types) {
        auto* trigger = o.getComponent<EventTrigger>();
        // A trigger already on the object is reused, so watching the same object twice adds
        // listeners to one component.
        if (!trigger) trigger = o.addComponent<EventTrigger>();
        for (UIEventType t : types) {
            // The listener holds a pointer to this recorder, which must therefore stay in place as
            // long as the trigger can fire. The name is copied now, so a later rename does not
            // show in the log.
            trigger->addListener(t, [this, name = o.name(), t](BaseEventData&) {
                // Indexed by the enum's value, so the order here must match UIEventType exactly; a
                // new event type in the middle would shift the names after it.
                static const char* kNames[] = {"enter", "exit", "down", "up", "click", "init", "begin", "drag",
                                               "end", "drop", "scroll", "select", "deselect", "submit", "cancel"};
                log.push_back(name + ":" + kNames[static_cast<int>(t)]);
            });
        }
    }
    size_t count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }
};

// Hears only pointer down and up (an event trigger would also take drags).
struct PressProbe : Component, IPointerDownHandler, IPointerUpHandler {
    // Must be set before the first press, because both handlers use it without a check.
    std::vector<std::string>* log = nullptr;
    void onPointerDown(PointerEventData&) override { log->push_back(object().name() + ":down"); }
    void onPointerUp(PointerEventData&) override { log->push_back(object().name() + ":up"); }
};

TEST_F(UITest, RaycastAllListsHitsTopmostFirstAcrossCanvases) {
    Image* back = image(nullptr, "back", {0, 0}, {200, 200});
    image(&back->object(), "front", {0, 0}, {50, 50});
    Image* noTarget = image(nullptr, "decoration", {0, 0}, {300, 300});
    // This is the largest image and the last sibling, so it would head every list of hits here if
    // it took raycasts.
    noTarget->raycastTarget = false;

    Object* overlayObject = runtime->createObject("Overlay");
    Canvas* overlay = overlayObject->addComponent<Canvas>();
    overlay->sortingOrder = 5;
    image(overlayObject, "popup", {0, 0}, {20, 20});

    std::vector<RaycastResult> hits = events->raycastAll({400, 300});
    std::vector<std::string> names;
    for (const RaycastResult& h : hits) names.push_back(h.object->name());
    // Canvas order counts first, so "popup" leads from the canvas with order 5. Within one canvas
    // a child comes before its parent, as it is drawn over it.
    EXPECT_EQ(names, (std::vector<std::string>{"popup", "front", "back"}));

    // Outside the small ones only the big one is hit; off every element nothing.
    hits = events->raycastAll({480, 300});
    // At x 480 the pointer is past "popup" (390..410) and "front" (375..425) but still inside
    // "back" (300..500).
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].object->name(), "back");
    EXPECT_TRUE(events->raycastAll({10, 10}).empty());

    // A later sibling draws over an earlier one even when it comes from data order.
    overlay->sortingOrder = -1;
    // Nothing is rebuilt by hand between the new sorting order and this raycast, which must
    // already place "popup" behind the other canvas.
    hits = events->raycastAll({400, 300});
    EXPECT_EQ(hits.back().object->name(), "popup");
}

TEST_F(UITest, CanvasGroupBlocksRaycastsAndInteraction) {
    Image* panel = image(nullptr, "panel", {0, 0}, {200, 200});
    auto* group = panel->object().addComponent<CanvasGroup>();
    Image* buttonImage = image(&panel->object(), "button", {0, 0}, {100, 40});
    auto* button = buttonImage->object().addComponent<Button>();
    int clicks = 0;
    button->onClick.subscribe([&] { ++clicks; });

    click({400, 300});
    EXPECT_EQ(clicks, 1);

    group->blocksRaycasts = false;
    // The group sits on the panel, and turning it off removes both the panel and the button below
    // it from the hits.
    EXPECT_TRUE(events->raycastAll({400, 300}).empty());
    click({400, 300});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(events->isPointerOverGameObject());

    group->blocksRaycasts = true;
    // Unlike the case before, the button can be hit again but must ignore the click. The group's
    // flag reaches it although its own settings are untouched.
    group->interactable = false;
    EXPECT_FALSE(button->isInteractable());
    click({400, 300});
    EXPECT_EQ(clicks, 1);
    // State and tint are read after a frame has run, whereas isInteractable() above already
    // answers correctly without one.
    frames(1);
    EXPECT_EQ(button->currentState(), Selectable::State::Disabled);
    EXPECT_EQ(buttonImage->tint, button->colors.disabledColor);

    // A nested group that ignores its parents decides alone.
    auto* inner = buttonImage->object().addComponent<CanvasGroup>();
    inner->ignoreParentGroups = true;
    // The panel's group is still not interactable here, so only the inner group's flag can make
    // this true.
    EXPECT_TRUE(button->isInteractable());
    click({400, 300});
    EXPECT_EQ(clicks, 2);
}

TEST_F(UITest, ClickVersusDragPastTheThreshold) {
    // A drag area holding a button: short moves click the button, long ones drag the area.
    Image* area = image(nullptr, "area", {0, 0}, {400, 400});
    Image* buttonImage = image(&area->object(), "button", {0, 0}, {100, 40});
    auto* button = buttonImage->object().addComponent<Button>();
    int clicks = 0;
    button->onClick.subscribe([&] { ++clicks; });
    Recorder rec;
    rec.watch(area->object(), {UIEventType::BeginDrag, UIEventType::Drag, UIEventType::EndDrag});
    // The probe makes the button itself hear the press, which lets the log show its down and up
    // next to the area's drag events.
    buttonImage->object().addComponent<PressProbe>()->log = &rec.log;

    struct Case {
        const char* name;
        float moveX; // pixels before the release
        bool clicked;
        bool dragged;
    };
    // The threshold is inclusive: 9.9 pixels still click and 10 already drag. At 10 the pointer is
    // still over the button (x 350..450), so it is the drag that stops the click and not the place
    // of release.
    const Case cases[] = {
        {"still", 0, true, false},
        {"just under the threshold", 9.9f, true, false},
        {"at the threshold", 10, false, true},
        {"far", 60, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Log and counter are shared by all cases, so both are reset before each one.
        rec.log.clear();
        clicks = 0;
        down({400, 300});
        move({400 + c.moveX, 300});
        up({400 + c.moveX, 300});
        EXPECT_EQ(clicks, c.clicked ? 1 : 0);
        // Begin and end must come in pairs: one of each for a drag, neither for a click.
        EXPECT_EQ(rec.count("area:begin"), c.dragged ? 1u : 0u);
        EXPECT_EQ(rec.count("area:end"), c.dragged ? 1u : 0u);
        // The button always hears its pointer going up, exactly once.
        EXPECT_EQ(rec.count("button:down"), 1u);
        // A drag also passes through the pointer's release, so a button told of the up when the
        // drag starts must not be told again at the end.
        EXPECT_EQ(rec.count("button:up"), 1u);
    }

    // Releasing outside the button never clicks it.
    clicks = 0;
    // The pointer moves 190 pixels, far below this threshold, so no drag starts. What prevents the
    // click is the release at x 590, which is on the area but off the button.
    events->pixelDragThreshold = 1000;
    down({400, 300});
    up({590, 300});
    EXPECT_EQ(clicks, 0);
}

TEST_F(UITest, EnterAndExitFollowThePointerThroughTheHierarchy) {
    Image* outer = image(nullptr, "outer", {0, 0}, {200, 200});
    Image* inner = image(&outer->object(), "inner", {0, 0}, {50, 50});
    Recorder rec;
    rec.watch(outer->object(), {UIEventType::PointerEnter, UIEventType::PointerExit});
    rec.watch(inner->object(), {UIEventType::PointerEnter, UIEventType::PointerExit});

    hover({480, 300}); // outer only
    hover({400, 300}); // into inner: outer stays entered
    hover({480, 300}); // back out of inner
    hover({10, 10});   // off everything
    // Comparing the whole log also rules out extra events, such as "outer" being left and entered
    // again while the pointer is over its child.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"outer:enter", "inner:enter", "inner:exit", "outer:exit"}));
}

TEST_F(UITest, PointersWithIdsAreTrackedApart) {
    Image* left = image(nullptr, "left", {-200, 0}, {100, 100});
    Image* right = image(nullptr, "right", {200, 0}, {100, 100});
    Recorder rec;
    rec.watch(left->object(), {UIEventType::PointerDown, UIEventType::PointerUp, UIEventType::PointerClick});
    rec.watch(right->object(), {UIEventType::PointerDown, UIEventType::PointerUp, UIEventType::PointerClick});

    down({200, 300}, 0);
    down({600, 300}, 1);
    EXPECT_TRUE(events->isPointerOverGameObject(0));
    EXPECT_TRUE(events->isPointerOverGameObject(1));
    // An id that was never used must answer false and not fall back to another pointer.
    EXPECT_FALSE(events->isPointerOverGameObject(7));
    up({600, 300}, 1);
    // Removing pointer 1 must leave pointer 0 pressed, so its release below still gives both an up
    // and a click on "left".
    events->removePointer(1);
    EXPECT_FALSE(events->isPointerOverGameObject(1));
    up({200, 300}, 0);
    // The log follows the order of the calls, and for each pointer the up comes before the click.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"left:down", "right:down", "right:up", "right:click", "left:up",
                                                 "left:click"}));

    // A finger lifted while pressed still releases what it pressed, without a click.
    rec.log.clear();
    down({200, 300}, 3);
    // Removal stands in for the release here: the pressed object gets its up, so it is not left
    // waiting, but no click follows.
    events->removePointer(3);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"left:down", "left:up"}));
}

TEST_F(UITest, EventsSentToAChosenObjectReachItsHandlersOnly) {
    Image* a = image(nullptr, "a", {-100, 0}, {50, 50});
    Image* b = image(&a->object(), "b", {0, 0}, {10, 10});
    Recorder rec;
    rec.watch(a->object(), {UIEventType::PointerDown});
    PointerEventData data;
    data.eventSystem = events;
    EXPECT_FALSE(execute(&b->object(), UIEventType::PointerDown, data)); // b has no handler
    // Starting from "b", the search climbs to the nearest ancestor that handles the event and
    // returns it, while execute() above tried only the object it was given.
    EXPECT_EQ(executeHierarchy(&b->object(), UIEventType::PointerDown, data), &a->object());
    EXPECT_TRUE(execute(&a->object(), UIEventType::PointerDown, data));
    // Two entries, from executeHierarchy and from the direct call; the failed call on "b" must not
    // have reached "a".
    EXPECT_EQ(rec.log.size(), 2u);
    // A disabled handler does not count.
    a->object().getComponent<EventTrigger>()->setEnabled(false);
    // "a" was the only handler on the way up from "b", so with its trigger disabled the search
    // ends with null.
    EXPECT_EQ(eventHandler(&b->object(), UIEventType::PointerDown), nullptr);
}

TEST_F(UITest, MouseAndTouchDevicesFeedTheEventSystem) {
    // From here the pointer comes from the devices, so the test sets device state and runs frames
    // in place of the click and hover helpers.
    events->readInputDevices = true;
    InputSystem::instance().ensureFrameDriver();
    Image* img = image(nullptr, "target", {0, 0}, {100, 100});
    auto* button = img->object().addComponent<Button>();
    int clicks = 0;
    button->onClick.subscribe([&] { ++clicks; });
    Mouse& mouse = InputSystem::instance().mouse();
    mouse.setPosition({400, 300});
    mouse.setButton("leftButton", true);
    frames(1);
    EXPECT_TRUE(events->isPointerOverGameObject());
    mouse.setButton("leftButton", false);
    frames(1);
    EXPECT_EQ(clicks, 1);
    // Down and up between two frames is still a click.
    mouse.setButton("leftButton", true);
    mouse.setButton("leftButton", false);
    // The button is already up again when the frame runs, so looking only at its current state
    // would miss this click.
    frames(1);
    EXPECT_EQ(clicks, 2);

    Touchscreen& touch = InputSystem::instance().touches();
    touch.begin(4, {400, 300});
    frames(1);
    EXPECT_TRUE(events->isPointerOverGameObject(4));
    touch.end(4, {400, 300});
    frames(1);
    EXPECT_EQ(clicks, 3);
    // A touch pointer is dropped once its finger is lifted, in the same frame that delivers the
    // click.
    EXPECT_EQ(events->pointer(4), nullptr);
}

// A second event system (a prefab's beside the scene's) stands by, so a
// click reaches a button once, also when its press and release fall in one
// frame; it takes over when the running one goes.
TEST_F(UITest, ASecondEventSystemStandsByAndTakesOverWhenTheFirstGoes) {
    events->readInputDevices = true;
    InputSystem::instance().ensureFrameDriver();
    // The second system must step back as it is added, since no frame runs before the checks
    // below.
    auto* second = runtime->createObject("HudEvents")->addComponent<EventSystem>();
    EXPECT_TRUE(events->isActiveAndEnabled());
    EXPECT_FALSE(second->enabled()) << "the later one disables itself";
    EXPECT_EQ(EventSystem::current(), events);

    Image* img = image(nullptr, "target", {0, 0}, {100, 100});
    auto* button = img->object().addComponent<Button>();
    int clicks = 0;
    button->onClick.subscribe([&] { ++clicks; });
    Mouse& mouse = InputSystem::instance().mouse();
    mouse.setPosition({400, 300});
    auto clickInOneFrame = [&] {
        mouse.setButton("leftButton", true);
        mouse.setButton("leftButton", false);
        frames(1);
    };
    clickInOneFrame();
    // If both systems handled the mouse, this one press and release would count as two clicks.
    EXPECT_EQ(clicks, 1);

    runtime->destroyImmediate(&events->object());
    // The fixture's pointer would otherwise dangle, as its object has just been destroyed.
    events = nullptr;
    // The takeover happens within the destruction itself, with no frame in between, so no input is
    // left without a system.
    EXPECT_TRUE(second->isActiveAndEnabled()) << "the one standing by takes over";
    EXPECT_EQ(EventSystem::current(), second);
    clickInOneFrame();
    // The test never sets readInputDevices on the second system, so this click shows it reads the
    // mouse as created.
    EXPECT_EQ(clicks, 2);
}


// The game loop's order: a frame reads the mouse, then the renderer builds the overlay.
struct PointerInGameLoop : UITest {
    void SetUp() override {
        // The base set-up goes first because it provides `events` and the runtime used below.
        UITest::SetUp();
        events->readInputDevices = true;
        InputSystem::instance().ensureFrameDriver();
        InputSystem::instance().mouse().setPosition({400, 300});
    }
    void frame() {
        runtime->tick(1.0f / 60.0f);
        // The list is thrown away. What counts is that the overlay is built after the tick, which
        // lets the next pointer update know whether anything that can be hit has changed.
        UIDrawList list;
        Canvas::buildAll(list);
    }
};

TEST_F(PointerInGameLoop, AStillPointerOverUnchangedHitsIsNotRaycastAgain) {
    Image* target = image(nullptr, "target", {0, 0}, {100, 100});
    Text* speed = rect(nullptr, "speed", {0.5f, 0.5f}, {0, 200}, {200, 30})->object().addComponent<Text>();
    auto* button = target->object().addComponent<Button>();
    int clicks = 0;
    button->onClick.subscribe([&] { ++clicks; });
    frame();
    frame();
    // The count is taken after two frames, when the first raycast and the first overlay build are
    // behind and the pointer has settled.
    const uint64_t raycasts = events->raycastCount();
    for (int i = 0; i < 5; ++i) {
        speed->text = "Speed " + std::to_string(i); // drawn anew, hit the same
        frame();
    }
    EXPECT_EQ(events->raycastCount(), raycasts);
    EXPECT_TRUE(events->isPointerOverGameObject());

    Mouse& mouse = InputSystem::instance().mouse();
    mouse.setPosition({401, 300});
    frame();
    // One pixel is enough: the pointer is still over the same target, but its position differs
    // from the last raycast.
    EXPECT_EQ(events->raycastCount(), raycasts + 1) << "a move raycasts";
    mouse.setButton("leftButton", true);
    frame();
    mouse.setButton("leftButton", false);
    frame();
    // Counted from the same base: one for the move, one for the press and one for the release.
    EXPECT_EQ(events->raycastCount(), raycasts + 3) << "a press and a release raycast";
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerInGameLoop, WhatComesGoesOrMovesUnderAStillPointerIsEnteredAndExited) {
    Image* mover = image(nullptr, "mover", {300, 0}, {100, 100});
    Recorder rec;
    rec.watch(mover->object(), {UIEventType::PointerEnter, UIEventType::PointerExit});
    // The mover spans x 650..750 and the pointer rests at 400, so nothing may be entered yet.
    frame();
    frame();
    EXPECT_TRUE(rec.log.empty());

    mover->rectTransform()->anchoredPosition = {0, 0}; // game code slides it under the pointer
    // Two frames are allowed for a change of position: the build at the end of the first can
    // notice it, and the tick of the second then raycasts.
    frame();
    frame();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"mover:enter"}));
    mover->rectTransform()->anchoredPosition = {-300, 0};
    frame();
    frame();
    EXPECT_EQ(rec.count("mover:exit"), 1u);

    Image* popup = image(nullptr, "popup", {0, 0}, {50, 50}); // appears under the pointer
    rec.watch(popup->object(), {UIEventType::PointerEnter, UIEventType::PointerExit});
    frame();
    frame();
    EXPECT_EQ(rec.count("popup:enter"), 1u);
    popup->object().setActive(false); // an inactive object hears no exit, but is left
    // A single frame has to do here, so the pointer does not stay over an object that is gone.
    frame();
    EXPECT_FALSE(events->isPointerOverGameObject());
    popup->object().setActive(true);
    frame();
    // Coming back counts as a new entry, because the pointer had left the popup when it went
    // inactive.
    EXPECT_EQ(rec.count("popup:enter"), 2u);
    auto* group = popup->object().addComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    frame();
    frame();
    // This is the popup's only recorded exit, which also confirms that going inactive logged none.
    EXPECT_EQ(rec.count("popup:exit"), 1u);
    EXPECT_FALSE(events->isPointerOverGameObject());
}

// Without the overlay built in between (a test, a loop that draws nothing)
// every pointer update raycasts.
TEST_F(UITest, PointerUpdatesOutsideTheGameLoopAlwaysRaycast) {
    Image* target = image(nullptr, "target", {300, 0}, {100, 100});
    UIDrawList list;
    // Built once, so there is an overlay that later updates could wrongly take as still current.
    Canvas::buildAll(list);
    hover({400, 300});
    EXPECT_FALSE(events->isPointerOverGameObject());
    target->rectTransform()->anchoredPosition = {0, 0};
    // Same position as before and no build since the target moved, so only a fresh raycast can
    // find it.
    hover({400, 300});
    EXPECT_TRUE(events->isPointerOverGameObject());
}

} // namespace
