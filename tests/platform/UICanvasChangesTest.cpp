// A canvas keeps its last draw list while nothing it shows changed: every
// change a player or the game can make still reaches the next list, and a
// frame in which nothing changed builds nothing again.

#include "UITestSupport.h"

#include "platform/localization/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <functional>
#include <memory>

using namespace platform;
using namespace platform::ui;

namespace {

// Floats are compared exactly, since an unchanged interface must give the very same numbers. The
// sizes are compared first, which lets the loops index both lists by the length of one. Order
// counts as well: the same commands in another order are a different list. The scissor matters
// only when the command is clipped; otherwise it may hold anything.
bool sameLists(const UIDrawList& a, const UIDrawList& b) {
    if (a.screenSize != b.screenSize || a.vertices.size() != b.vertices.size() || a.indices != b.indices ||
        a.commands.size() != b.commands.size())
        return false;
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        const UIVertex &x = a.vertices[i], &y = b.vertices[i];
        if (x.position != y.position || x.uv != y.uv || x.color != y.color) return false;
    }
    for (size_t i = 0; i < a.commands.size(); ++i) {
        const UIDrawCommand &x = a.commands[i], &y = b.commands[i];
        if (x.texture != y.texture || x.firstIndex != y.firstIndex || x.indexCount != y.indexCount ||
            x.clipped != y.clipped || (x.clipped && x.scissor != y.scissor))
            return false;
    }
    return true;
}

// One of everything a screen of the game holds, on two canvases.
class CanvasChangesTest : public testing_support::UITest {
public:
    // The table of changes below works on these.
    using UITest::events;
    using UITest::image;
    using UITest::runtime;

protected:
    void SetUp() override {
        UITest::SetUp();
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        Localization::reset();
        // The sprite takes a plain pointer to textureA, so the fixture owns both textures and
        // keeps them until after TearDown.
        textureA = std::make_unique<Texture2D>(8, 8, false);
        textureB = std::make_unique<Texture2D>(16, 16, false);

        label = rect(nullptr, "speed", {0.5f, 0.5f}, {-300, 250}, {150, 30})->object().addComponent<Text>();
        label->text = "Speed 0";
        swatch = image(nullptr, "swatch", {-300, 200}, {40, 40}, Color(0.2f, 0.4f, 0.6f));
        picture = image(nullptr, "picture", {-240, 200}, {40, 40});
        picture->sprite.texture = textureA.get();
        button = image(nullptr, "button", {-150, 200}, {100, 40})->object().addComponent<Button>();
        badge = image(&button->object(), "badge", {40, 15}, {10, 10}, Color(1, 0, 0));

        RectTransform* view = rect(nullptr, "scroll", {0.5f, 0.5f}, {100, 150}, {200, 100});
        view->object().addComponent<Image>();
        view->object().addComponent<RectMask2D>();
        // The content is 400 high in a view of 100, which leaves 300 to scroll. Without that
        // overflow the ScrollMoved case would have nothing to move.
        RectTransform* content = rect(&view->object(), "content", {0, 1}, {0, 0}, {200, 400}, {0, 1});
        image(&content->object(), "row", {0, 0}, {180, 300}, Color(0.9f, 0.9f, 0.2f));
        scroll = view->object().addComponent<ScrollRect>();
        scroll->content = content;
        scroll->horizontal = false;
        scroll->movementType = ScrollRect::MovementType::Clamped;

        RectTransform* track = rect(nullptr, "slider", {0.5f, 0.5f}, {0, 0}, {200, 20});
        track->object().addComponent<Image>();
        RectTransform* fill = rect(&track->object(), "fill", {0, 0}, {0, 0}, {0, 0});
        fill->object().addComponent<Image>()->color = Color(0, 1, 0);
        RectTransform* handle = rect(&track->object(), "handle", {0, 0.5f}, {0, 0}, {10, 20});
        handle->object().addComponent<Image>()->color = Color(0, 0, 1);
        slider = track->object().addComponent<Slider>();
        slider->fillRect = fill;
        slider->handleRect = handle;

        Image* box = image(nullptr, "name", {0, -100}, {200, 30});
        fieldText = rect(&box->object(), "text", {0.5f, 0.5f}, {0, 0}, {200, 30})->object().addComponent<Text>();
        field = box->object().addComponent<InputField>();
        field->textComponent = fieldText;

        RectTransform* title = rect(nullptr, "title", {0.5f, 0.5f}, {0, -200}, {300, 40});
        title->object().addComponent<Text>();
        title->object().addComponent<LocalizedText>()->key = "menu.settings";

        RectTransform* column = rect(nullptr, "column", {0.5f, 0.5f}, {300, -150}, {100, 200});
        list = column->object().addComponent<VerticalLayoutGroup>();
        list->childForceExpandHeight = false;
        // Two rows are needed for the LayoutSpacing case: with a single child there is no gap for
        // the spacing to widen.
        for (const char* name : {"first", "second"})
            rect(&column->object(), name, {0.5f, 0.5f}, {0, 0}, {100, 30})->object().addComponent<Image>();
        group = column->object().addComponent<CanvasGroup>();

        overlay = runtime->createObject("Overlay");
        // A root canvas of its own, so the tests can hide it, reorder it or add to it while the
        // first canvas stays as it was.
        overlay->addComponent<Canvas>()->sortingOrder = 5;
        image(overlay, "popup", {0, 0}, {120, 60}, Color(0.1f, 0.1f, 0.1f));
    }
    // The draw list switch, the screen size and the language are static and outlive the fixture.
    // Cases change them, for example to 1024 by 768 or to "ro", and the next test would start with
    // those values.
    void TearDown() override {
        Canvas::setKeepDrawLists(true);
        Screen::reset();
        Localization::reset();
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        UITest::TearDown();
    }

public:
    // One frame of the game, then the overlay as the renderer builds it.
    UIDrawList frame() {
        // The tick comes first so that what the game does in a frame is in the list. The list is
        // handed back by value, so one taken earlier can still be compared after later frames.
        runtime->tick(1.0f / 60.0f);
        UIDrawList out;
        Canvas::buildAll(out);
        return out;
    }
    // Gives the list that a build without any kept parts produces, as the reference for what
    // frame() returned. It does not tick, so both lists describe the same moment; a tick here
    // could move things and make them differ for no fault of the keeping.
    UIDrawList builtAfresh() {
        Canvas::setKeepDrawLists(false);
        UIDrawList out;
        Canvas::buildAll(out);
        Canvas::setKeepDrawLists(true);
        return out;
    }

    std::unique_ptr<Texture2D> textureA, textureB;
    Text* label = nullptr;
    Image* swatch = nullptr;
    Image* picture = nullptr;
    Button* button = nullptr;
    Image* badge = nullptr;
    ScrollRect* scroll = nullptr;
    Slider* slider = nullptr;
    InputField* field = nullptr;
    Text* fieldText = nullptr;
    VerticalLayoutGroup* list = nullptr;
    CanvasGroup* group = nullptr;
    Object* overlay = nullptr;
};

// One row of the table. When prepare is null, the starting screen built by SetUp is the one the
// change is applied to.
struct Change {
    const char* name;
    std::function<void(CanvasChangesTest&)> prepare; // before the lists compared
    std::function<void(CanvasChangesTest&)> apply;
};

// GoogleTest finds this by the argument's namespace when it prints a parameter. Without it the
// report would show the raw bytes of the struct.
void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

using Fixture = CanvasChangesTest;
// The table is built before any fixture exists, so the functions are handed the fixture when their
// test runs instead of capturing one.
const Change kChanges[] = {
    {"TextSet", nullptr, [](Fixture& f) { f.label->text = "Speed 88"; }},
    {"Colour", nullptr, [](Fixture& f) { f.swatch->color = Color(0.9f, 0.1f, 0.1f); }},
    {"ImageSwapped", nullptr, [](Fixture& f) { f.picture->sprite.texture = f.textureB.get(); }},
    {"ButtonDisabled", nullptr, [](Fixture& f) { f.button->setInteractable(false); }},
    {"GraphicDisabled", nullptr, [](Fixture& f) { f.swatch->setEnabled(false); }},
    {"GraphicEnabled", [](Fixture& f) { f.swatch->setEnabled(false); }, [](Fixture& f) { f.swatch->setEnabled(true); }},
    {"ChildDestroyed", nullptr, [](Fixture& f) { f.runtime->destroy(&f.badge->object()); }},
    {"ChildHidden", nullptr, [](Fixture& f) { f.badge->object().setActive(false); }},
    {"ChildAdded", nullptr, [](Fixture& f) { f.image(&f.button->object(), "new", {-40, 15}, {10, 10}); }},
    {"Moved", nullptr, [](Fixture& f) { f.swatch->rectTransform()->anchoredPosition.x += 3; }},
    {"Rotated", nullptr, [](Fixture& f) { f.swatch->rectTransform()->setRotation(10); }},
    {"ScrollMoved", nullptr, [](Fixture& f) { f.scroll->setVerticalNormalizedPosition(0); }},
    {"SliderValue", nullptr, [](Fixture& f) { f.slider->setValue(0.75f); }},
    {"Typing", [](Fixture& f) { f.events->setSelectedGameObject(&f.field->object()); },
     [](Fixture& f) { f.events->sendTextInput("ab"); }},
    {"CaretMoved",
     [](Fixture& f) {
         // After typing "ab" the caret is behind the b, so the Left key moves it without altering
         // the text. That makes the caret the one thing this case can show.
         f.events->setSelectedGameObject(&f.field->object());
         f.events->sendTextInput("ab");
     },
     [](Fixture& f) { f.events->sendEditKey(EditKey::Left); }},
    {"LanguageSwitched",
     [](Fixture& f) {
         // Localization needs some frames to start, so it is given up to 20. This belongs in the
         // preparation because starting it can alter the localized title by itself, which would
         // then be mistaken for the effect of switching the language.
         Localization::initialize();
         for (int i = 0; i < 20 && !Localization::isInitialized(); ++i) f.frame();
         ASSERT_TRUE(Localization::isInitialized());
     },
     [](Fixture&) { ASSERT_TRUE(Localization::setSelectedLocale("ro")); }},
    {"LayoutSpacing", nullptr, [](Fixture& f) { f.list->spacing = 12; }},
    {"GroupAlpha", nullptr, [](Fixture& f) { f.group->alpha = 0.5f; }},
    {"ScreenResized", nullptr, [](Fixture&) { Screen::setSize(1024, 768); }},
    {"CanvasInactive", nullptr, [](Fixture& f) { f.overlay->setActive(false); }},
    {"CanvasOrder", nullptr, [](Fixture& f) { f.overlay->getComponent<Canvas>()->sortingOrder = -5; }},
};

// The fixture already derives from the test class, so the parameter is added through
// WithParamInterface; TestWithParam would bring in that class a second time.
class CanvasChangeShows : public CanvasChangesTest, public ::testing::WithParamInterface<Change> {};

TEST_P(CanvasChangeShows, InTheNextDrawList) {
    const Change& change = GetParam();
    if (change.prepare) change.prepare(*this);
    // This frame takes in what the preparation did, and the one after it, with nothing changed in
    // between, gives the list to compare with.
    frame();
    const UIDrawList before = frame();
    // Checked before the change, so that a kept list that was already stale is not blamed on the
    // change.
    ASSERT_TRUE(sameLists(before, builtAfresh())) << "a frame without changes keeps what a new build gives";
    change.apply(*this);
    const UIDrawList after = frame();
    // Both checks are needed: this one fails if the change is missed altogether, and the next one
    // fails if it shows but some other part of the list is left out of date.
    EXPECT_FALSE(sameLists(after, before)) << "the change shows";
    EXPECT_TRUE(sameLists(after, builtAfresh())) << "as a new build draws it";
}

// The row's name becomes part of the test's name, so names in the table have to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(UI, CanvasChangeShows, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST_F(CanvasChangesTest, FramesWithoutChangesBuildNothingAgainAndAChangeRebuildsOnlyWhatChanged) {
    // Two frames let the first builds and layouts finish, so that the count read next belongs to a
    // screen at rest.
    frame();
    frame();
    const uint64_t rebuilds = Canvas::rebuildCount();
    const UIDrawList kept = frame();
    frame();
    EXPECT_EQ(Canvas::rebuildCount(), rebuilds);
    EXPECT_FALSE(kept.empty());
    // Comes after the count has been checked, because builtAfresh() builds the canvases itself and
    // could raise it.
    EXPECT_TRUE(sameLists(kept, builtAfresh()));

    image(overlay, "toast", {0, 80}, {100, 20});
    // Read anew after builtAfresh() and after the toast was added, so the difference covers the
    // next frame alone.
    const uint64_t beforeToast = Canvas::rebuildCount();
    frame();
    EXPECT_EQ(Canvas::rebuildCount(), beforeToast + 1) << "only the overlay canvas was built again";

    // In a canvas built again, only what changed is laid out and emitted anew.
    const uint64_t graphics = Canvas::repopulateCount();
    label->text = "Speed 12";
    const UIDrawList one = frame();
    // The label is the one graphic that changed, so the others on its canvas must be reused even
    // though that canvas is built again. The count is read before builtAfresh() for the same
    // reason as above.
    EXPECT_EQ(Canvas::repopulateCount(), graphics + 1);
    EXPECT_TRUE(sameLists(one, builtAfresh()));
}

} // namespace
