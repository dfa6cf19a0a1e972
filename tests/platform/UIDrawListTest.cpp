// What canvases put into the screen-space draw list: rectangles, colours,
// fills, clipping, order and layout positions.

#include "UITestSupport.h"

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Font.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRasterizer.h"

#include <cmath>
#include <functional>

using namespace platform;
using namespace platform::ui;
using testing_support::expectRect;
using testing_support::UITest;

namespace {

// Bounds of the vertices of one command.
Rect commandBounds(const UIDrawList& list, const UIDrawCommand& cmd) {
    // The corners start inverted and far out, so the first vertex replaces both. A command without
    // indices would leave them inverted, so callers pass commands that draw something.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (uint32_t i = cmd.firstIndex; i < cmd.firstIndex + cmd.indexCount; ++i) {
        lo = Vec2::min(lo, list.vertices[list.indices[i]].position);
        hi = Vec2::max(hi, list.vertices[list.indices[i]].position);
    }
    return rectFromMinMax(lo, hi);
}

// Area covered by the triangles of one command, pixels².
float commandArea(const UIDrawList& list, const UIDrawCommand& cmd) {
    float area = 0;
    // Vertices are reached through the command's own index range, because several commands share
    // the list's vertex and index arrays.
    for (uint32_t i = cmd.firstIndex; i + 2 < cmd.firstIndex + cmd.indexCount; i += 3) {
        const Vec2 a = list.vertices[list.indices[i]].position, b = list.vertices[list.indices[i + 1]].position,
                   c = list.vertices[list.indices[i + 2]].position;
        // Half the cross product of two edges is the triangle's area. The absolute value makes the
        // winding irrelevant, and triangles that overlap are counted twice. A 200 x 100 quad gives
        // 10000 + 10000 = 20000.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

TEST_F(UITest, ButtonWithLabelDrawsItsColourThenDarkGlyphsInsideIt) {
    Screen::setSize(1600, 1200); // scale 2
    Image* img = image(nullptr, "Play", {0, -100}, {160, 40}, Color(0.1f, 0.6f, 0.2f));
    img->object().addComponent<Button>();
    RectTransform* labelRect = rect(&img->object(), "Label", {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The label is created with zero size and gets its area from the stretch, so centring the text
    // in the label also centres it in the button.
    labelRect->stretchToParent();
    auto* label = labelRect->object().addComponent<Text>();
    label->text = "Joacă";
    label->fontSize = 18;
    label->alignment = TextAnchor::MiddleCenter;

    UIDrawList list;
    Canvas::buildAll(list);
    EXPECT_EQ(list.screenSize, Vec2(1600, 1200));
    // ASSERT rather than EXPECT, because the lines below index both commands and must not run when
    // one is absent.
    ASSERT_EQ(list.commands.size(), 2u);
    const UIDrawCommand& bg = list.commands[0];
    EXPECT_EQ(bg.texture, nullptr);
    EXPECT_EQ(bg.indexCount, 6u);
    // At scale 2 the button is 320 x 80 pixels. Its centre is the screen centre (800, 600) moved
    // down by 100 * 2, so (800, 400), which puts the lower left corner at (640, 360).
    expectRect(commandBounds(list, bg), 640, 360, 320, 80);
    EXPECT_EQ(list.vertices[list.indices[bg.firstIndex]].color, toColor32(Color(0.1f, 0.6f, 0.2f)));

    const UIDrawCommand& glyphs = list.commands[1];
    EXPECT_EQ(glyphs.texture, Font::builtin()->atlas());
    // Each glyph is a quad of two triangles, so six indices. The "ă" takes two bytes in UTF-8 but
    // must count as one glyph, giving 5 and not 6.
    EXPECT_EQ(glyphs.indexCount, 5u * 6u);
    const Rect text = commandBounds(list, glyphs);
    const Rect button = commandBounds(list, bg);
    EXPECT_GT(text.x, button.x);
    EXPECT_LT(text.xMax(), button.xMax());
    EXPECT_GT(text.y, button.y);
    EXPECT_LT(text.yMax(), button.yMax());
    // Centred by advance widths, so the ink's margins differ by side bearings only.
    EXPECT_NEAR(text.x - button.x, button.xMax() - text.xMax(), 0.25f * 36);
    const Color32 dark = list.vertices[list.indices[glyphs.firstIndex]].color;
    // The label sets no colour, so this checks the default. The three channels may add up to less
    // than 240, an average below 80 of 255.
    EXPECT_LT(dark.r + dark.g + dark.b, 3 * 80);
}

TEST_F(UITest, HoverTintAndCanvasGroupAlphaReachTheVertices) {
    Image* img = image(nullptr, "b", {0, 0}, {100, 100}, Color(1, 0, 0, 1));
    auto* button = img->object().addComponent<Button>();
    button->colors.highlightedColor = Color(0.5f, 0.5f, 0.5f, 1);
    auto* group = img->object().addComponent<CanvasGroup>();
    group->alpha = 0.5f;
    // The pointer goes to the middle of the button, which makes the highlighted colour the one in
    // force when the list is built.
    hover({400, 300});
    UIDrawList list;
    Canvas::buildAll(list);
    ASSERT_EQ(list.vertices.size(), 4u);
    // The tint multiplies the image colour per channel: red (1, 0, 0, 1) times grey 0.5 gives
    // (0.5, 0, 0, 1). The group's alpha then halves the last channel to 0.5.
    EXPECT_EQ(list.vertices[0].color, toColor32(Color(0.5f, 0, 0, 0.5f)));
    group->alpha = 0;
    // The same list is passed again without being cleared, so an empty result also shows that a
    // build replaces the earlier contents. A fully transparent group adds no commands at all.
    Canvas::buildAll(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(UITest, FillsCoverTheirShareOfTheRectangle) {
    Image* img = image(nullptr, "bar", {0, 0}, {200, 100});
    img->type = Image::Type::Filled;
    struct Case {
        const char* name;
        Image::FillMethod method;
        int origin;
        float amount;
        float area;  // pixels²
        Rect bounds; // screen pixels
    };
    // The bar covers x 300..500 and y 250..350, with y pointing up, 20000 pixels² in all. Radial
    // fills sweep clockwise from their origin: half from the bottom covers the left side, a
    // quarter from the top covers the upper right, 100 x 50 = 5000.
    const Case cases[] = {
        {"horizontal from the left", Image::FillMethod::Horizontal, Image::kOriginLeft, 0.25f, 5000, {300, 250, 50, 100}},
        {"horizontal from the right", Image::FillMethod::Horizontal, Image::kOriginRight, 0.25f, 5000, {450, 250, 50, 100}},
        {"vertical from the top", Image::FillMethod::Vertical, Image::kOriginTop, 0.5f, 10000, {300, 300, 200, 50}},
        {"radial half from the bottom", Image::FillMethod::Radial360, 0, 0.5f, 10000, {300, 250, 100, 100}},
        {"radial quarter from the top", Image::FillMethod::Radial360, 2, 0.25f, 5000, {400, 300, 100, 50}},
        {"radial three quarters", Image::FillMethod::Radial360, 0, 0.75f, 15000, {300, 250, 200, 100}},
        {"radial full", Image::FillMethod::Radial360, 0, 1.0f, 20000, {300, 250, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillAmount = c.amount;
        UIDrawList list;
        Canvas::buildAll(list);
        ASSERT_EQ(list.commands.size(), 1u);
        // Area and bounds are both needed. Three quarters of a radial fill has the same bounds as
        // the full one, and only the area, 15000 against 20000, tells them apart.
        EXPECT_NEAR(commandArea(list, list.commands[0]), c.area, 1.0f);
        const Rect b = commandBounds(list, list.commands[0]);
        expectRect(b, c.bounds.x, c.bounds.y, c.bounds.width, c.bounds.height, 0.01f);
    }
    // A fill of nothing is kept out of the table, because there the loop expects exactly one
    // command and here there must be none.
    img->fillAmount = 0;
    UIDrawList list;
    Canvas::buildAll(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(UITest, MasksClipDrawingAndPointerAndCanvasesDrawBySortingOrder) {
    Image* view = image(nullptr, "view", {0, 0}, {100, 100});
    view->object().addComponent<RectMask2D>();
    // The mask spans x 350..450 and the child x 430..530, so only the strip 430..450 is visible
    // and can be hit.
    Image* inside = image(&view->object(), "content", {80, 0}, {100, 100}, Color::blue()); // half outside
    UIDrawList list;
    Canvas::buildAll(list);
    ASSERT_EQ(list.commands.size(), 2u);
    // The mask's own image is drawn unclipped; the scissor applies to what lies below it in the
    // hierarchy.
    EXPECT_FALSE(list.commands[0].clipped);
    EXPECT_TRUE(list.commands[1].clipped);
    expectRect(list.commands[1].scissor, 350, 250, 100, 100);
    // The part of the child outside the mask does not take the pointer.
    ASSERT_EQ(events->raycastAll({470, 300}).size(), 0u);
    // At x 440 the pointer is over both mask and child, and the child comes first because it is
    // drawn on top. The earlier point, x 470, is inside the child's rectangle but past the mask's
    // edge at 450.
    EXPECT_EQ(events->raycastAll({440, 300}).front().object.get(), &inside->object());

    Object* topObject = runtime->createObject("Top");
    topObject->addComponent<Canvas>()->sortingOrder = 1;
    image(topObject, "top", {0, 0}, {10, 10}, Color::green());
    // The fixture's canvas was there first, so its higher order has to outweigh age and scene
    // position for green to come first.
    canvas->sortingOrder = 2;
    Canvas::buildAll(list);
    // The green canvas (1) draws before this one (2).
    EXPECT_EQ(list.vertices[list.indices[list.commands.front().firstIndex]].color, toColor32(Color::green()));
}

// The canvases are kept in a list as they are enabled, not searched for:
// the list must follow every way a canvas comes and goes, and keep the
// scene's order among canvases of one sorting order.
TEST_F(UITest, TheOverlayFollowsCanvasesAsTheyComeAndGo) {
    Object* laterObject = runtime->createObject("Later");
    Canvas* later = laterObject->addComponent<Canvas>();
    Canvas* nested = runtime->activeScene().createObject("Nested", canvasObject)->addComponent<Canvas>();
    // Asks anew on each call, so every expectation below sees the list as it stands after the
    // latest change.
    const auto active = [] { return Canvas::activeCanvases(); };
    // Nested canvases draw as part of their root; scene order, not creation order.
    EXPECT_EQ(active(), (std::vector<Canvas*>{canvas, later}));
    Canvas* first = runtime->activeScene().createObject("First", nullptr)->addComponent<Canvas>();
    // Going under the canvas and back makes this canvas nested for a moment and then a root again.
    // It must drop out and return without being listed twice, in its place after "Later".
    first->object().setParent(canvasObject, false);
    first->object().setParent(nullptr, false);
    EXPECT_EQ(active(), (std::vector<Canvas*>{canvas, later, first}));

    struct Case {
        const char* what;
        std::function<void()> hide, show;
    };
    // Both ways of hiding must give the same result. After each show the canvas has to return to
    // the middle, its scene position, and not to the end as the most recently enabled.
    const std::vector<Case> cases = {
        {"disabled", [&] { later->setEnabled(false); }, [&] { later->setEnabled(true); }},
        {"object inactive", [&] { laterObject->setActive(false); }, [&] { laterObject->setActive(true); }},
    };
    for (const Case& c : cases) {
        c.hide();
        EXPECT_EQ(active(), (std::vector<Canvas*>{canvas, first})) << c.what;
        c.show();
        EXPECT_EQ(active(), (std::vector<Canvas*>{canvas, later, first})) << c.what;
    }
    // From here on `later` dangles and the lambdas in `cases` must not run again, as they capture
    // it and its object.
    runtime->destroyImmediate(laterObject);
    EXPECT_EQ(active(), (std::vector<Canvas*>{canvas, first}));
    nested->object().setParent(nullptr, false); // a root of its own now, last in the scene
    EXPECT_EQ(active(), (std::vector<Canvas*>{canvas, first, nested}));
    // The order is changed on a canvas that is already listed, with no disable or enable in
    // between, and the next query must still sort by it.
    first->sortingOrder = -1;
    EXPECT_EQ(active(), (std::vector<Canvas*>{first, canvas, nested}));
}

TEST_F(UITest, VerticalLayoutPositionsChildrenAfterARebuild) {
    RectTransform* column = rect(nullptr, "column", {0.5f, 0.5f}, {0, 0}, {200, 300});
    auto* layout = column->object().addComponent<VerticalLayoutGroup>();
    // Left, right, top, bottom: the rows below start 10 in from the left and 20 down from the top.
    layout->padding = {10, 10, 20, 0};
    layout->spacing = 5;
    layout->childForceExpandHeight = false;
    layout->childForceExpandWidth = false;
    std::vector<RectTransform*> rows;
    for (float h : {30.0f, 50.0f, 40.0f}) rows.push_back(rect(&column->object(), "row", {0.5f, 0.5f}, {0, 0}, {100, h}));
    // Either of these 1000-unit rows would push the expected positions and the preferred height
    // far off if the layout counted it.
    auto* hidden = rect(&column->object(), "hidden", {0.5f, 0.5f}, {0, 0}, {100, 1000});
    hidden->object().setActive(false);
    auto* ignored = rect(&column->object(), "ignored", {0.5f, 0.5f}, {0, 0}, {100, 1000});
    ignored->object().addComponent<LayoutElement>()->ignoreLayout = true;

    LayoutRebuilder::forceRebuildLayoutImmediate(*column);
    // Column top at 450: rows stack down from 450 - 20 (padding) with 5 between.
    expectRect(rows[0]->worldRect(), 310, 400, 100, 30);
    // The first row's bottom is at 430 - 30 = 400. Less 5 of spacing and this row's 50, that gives
    // 345; the third follows at 345 - 5 - 40 = 300.
    expectRect(rows[1]->worldRect(), 310, 345, 100, 50);
    expectRect(rows[2]->worldRect(), 310, 300, 100, 40);
    EXPECT_NEAR(layout->preferredSize().y, 20 + 30 + 5 + 50 + 5 + 40, 1e-3f);

    // Centred children, controlled widths, and a content fitter sizing the column.
    layout->childAlignment = TextAnchor::UpperCenter;
    // With widths controlled and expanded, a row takes the column's 200 less 10 of padding on each
    // side, so 180, whatever size it was created with. Heights stay the rows' own.
    layout->childControlWidth = true;
    layout->childForceExpandWidth = true;
    column->object().addComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    rows.push_back(rect(&column->object(), "added", {0.5f, 0.5f}, {0, 0}, {10, 10}));
    LayoutRebuilder::forceRebuildLayoutImmediate(*column);
    // The fitter replaces the column's 300 with the preferred height: the earlier 150 plus 5 of
    // spacing and the added row's 10, so 165.
    EXPECT_NEAR(column->size().y, 20 + 30 + 5 + 50 + 5 + 40 + 5 + 10, 1e-3f);
    for (RectTransform* row : rows) EXPECT_NEAR(row->worldRect().width, 180, 1e-3f);
    EXPECT_NEAR(rows[3]->worldRect().x, 310, 1e-3f);
}

TEST_F(UITest, ChatLinesGrowWithTheirWrappedTextAndTheContentFitsThem) {
    // Anchor and pivot both sit at the top centre, so the content's top stays at y 600 and a
    // change of height moves only its bottom edge.
    RectTransform* content = rect(nullptr, "content", {0.5f, 1}, {0, 0}, {300, 0}, {0.5f, 1});
    auto* column = content->object().addComponent<VerticalLayoutGroup>();
    // The lines are created with zero size, so the layout must supply both dimensions. Width has
    // to be settled before height, since the wrapped height depends on it.
    column->childControlWidth = column->childControlHeight = true;
    column->childForceExpandHeight = false;
    column->spacing = 2;
    content->object().addComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    std::vector<Text*> lines;
    for (const char* said : {"Ana: salut", "Mihai: cine vine la parcare? ne vedem la benzinărie în zece minute"}) {
        auto* t = rect(&content->object(), "line", {0.5f, 0.5f}, {0, 0}, {0, 0})->object().addComponent<Text>();
        t->text = said;
        t->fontSize = 16;
        lines.push_back(t);
    }
    LayoutRebuilder::forceRebuildLayoutImmediate(*content);
    const float line = Font::builtin()->lineHeight(16);
    const float first = lines[0]->rectTransform()->size().y, second = lines[1]->rectTransform()->size().y;
    EXPECT_NEAR(first, line, 1e-3f);
    // How many lines the text wraps into depends on the font's metrics, so only the lower limit of
    // two is fixed.
    EXPECT_GE(second, 2 * line - 1e-3f); // wrapped at the 300-unit width
    EXPECT_NEAR(content->size().y, first + 2 + second, 1e-3f);
    // The second line starts right under the first.
    EXPECT_NEAR(lines[1]->rectTransform()->worldRect().yMax(), 600 - first - 2, 1e-3f);
}

TEST_F(UITest, HorizontalAndGridLayouts) {
    RectTransform* strip = rect(nullptr, "strip", {0.5f, 0.5f}, {0, 0}, {400, 100});
    auto* row = strip->object().addComponent<HorizontalLayoutGroup>();
    row->childForceExpandWidth = false;
    row->childAlignment = TextAnchor::MiddleCenter;
    row->spacing = 10;
    RectTransform* a = rect(&strip->object(), "a", {0.5f, 0.5f}, {0, 0}, {100, 40});
    RectTransform* b = rect(&strip->object(), "b", {0.5f, 0.5f}, {0, 0}, {50, 40});
    LayoutRebuilder::forceRebuildLayoutImmediate(*strip);
    // 160 wide in 400: starts 120 in; vertically centred.
    expectRect(a->worldRect(), 320, 280, 100, 40);
    // The free 400 - 160 = 240 is split evenly, so "a" starts at 200 + 120 = 320 and "b" at 320 +
    // 100 + 10 = 430.
    expectRect(b->worldRect(), 430, 280, 50, 40);

    // The pivot is the top left corner, placed at the screen centre, so the grid spans x 400..650
    // and hangs down from y 300.
    RectTransform* grid = rect(nullptr, "grid", {0.5f, 0.5f}, {0, 0}, {250, 300}, {0, 1});
    auto* cells = grid->object().addComponent<GridLayoutGroup>();
    cells->cellSize = {100, 50};
    cells->spacing = {10, 5};
    std::vector<RectTransform*> items;
    for (int i = 0; i < 5; ++i) items.push_back(rect(&grid->object(), "cell", {0.5f, 0.5f}, {0, 0}, {1, 1}));
    LayoutRebuilder::forceRebuildLayoutImmediate(*grid);
    expectRect(items[0]->worldRect(), 400, 250, 100, 50);
    expectRect(items[1]->worldRect(), 510, 250, 100, 50);
    // Two cells need 100 + 10 + 100 = 210 of the 250 units and a third would need 320, so the
    // third item wraps to a second row at 300 - 50 - 5 - 50 = 195.
    expectRect(items[2]->worldRect(), 400, 195, 100, 50);
    EXPECT_NEAR(cells->preferredSize().y, 3 * 50 + 2 * 5, 1e-3f);
    cells->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    cells->constraintCount = 1;
    LayoutRebuilder::forceRebuildLayoutImmediate(*grid);
    // One column puts the fifth cell under four others and four gaps, with its bottom at 300 - 250
    // - 20 = 30.
    expectRect(items[4]->worldRect(), 400, 300 - 5 * 50 - 4 * 5, 100, 50);
}

} // namespace

namespace {

TEST_F(UITest, ButtonAndLabelDrawnOffscreenShowTheButtonColourAndDarkLabelPixels) {
    Screen::setSize(400, 300);
    // A reference resolution equal to the screen size makes the scale 1, so canvas units and
    // pixels are the same in the checks below.
    canvas->referenceResolution = {400, 300};
    const Color green(0.1f, 0.7f, 0.2f);
    Image* img = image(nullptr, "Play", {0, 0}, {200, 60}, green);
    img->object().addComponent<Button>();
    RectTransform* labelRect = rect(&img->object(), "Label", {0.5f, 0.5f}, {0, 0}, {0, 0});
    labelRect->stretchToParent();
    auto* label = labelRect->object().addComponent<Text>();
    label->text = "ȘTART";
    label->fontSize = 32;
    // Nearly black but not black, so a label pixel that landed outside the button could be told
    // from the black background.
    label->color = Color(0.05f, 0.05f, 0.05f);
    label->alignment = TextAnchor::MiddleCenter;

    UIDrawList list;
    Canvas::buildAll(list);
    Texture2D target(400, 300, false);
    target.fill(Color::black());
    rasterize(list, target);

    // Inside the button (100..300 x 120..180) but away from the label: the button colour.
    const Color32 expected = toColor32(green);
    // These points lie five pixels inside the button's edges near three corners, where the centred
    // label does not reach.
    for (const Vec2 p : {Vec2{105, 125}, Vec2{295, 175}, Vec2{105, 175}}) EXPECT_EQ(target.getPixel32(int(p.x), int(p.y)), expected);
    // Outside: the background untouched.
    EXPECT_EQ(target.getPixel32(50, 50), toColor32(Color::black()));
    EXPECT_EQ(target.getPixel32(99, 150), toColor32(Color::black()));
    // Dark label pixels, all inside the button.
    int dark = 0, darkOutside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const Color32 c = target.getPixel32(x, y);
            // The button's green is about 0.7 * 255 = 178, the label's about 13. Blended glyph
            // edges count as dark once their green falls to 60 or less.
            if (c.g > 60) continue; // green button or lighter
            const bool inButton = x >= 100 && x < 300 && y >= 120 && y < 180;
            if (inButton) ++dark;
            else if (c != toColor32(Color::black())) ++darkOutside;
        }
    // A sizeable minimum, so a label of a few stray pixels does not pass as drawn text.
    EXPECT_GT(dark, 150);
    EXPECT_EQ(darkOutside, 0);
}

} // namespace
