// Cost of the UI per frame on a HUD-sized canvas: building the overlay draw
// list (layouts, geometry, glyph layout) and one pointer update (raycast,
// hover), for a screen of panels, buttons and changing labels.

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace platform;
using namespace platform::ui;

namespace {

// The raw pointers don't own their targets: the objects are created through runtime, so they can
// be used only while this Hud lives.
struct Hud {
    Runtime runtime;
    Object* canvas = nullptr;
    EventSystem* events = nullptr;
    std::vector<Text*> labels;

    // `rows` rows of a button with a label and a read-out in a vertical layout.
    explicit Hud(int rows) {
        Log::setConsoleEnabled(false);
        Screen::setSize(1920, 1080);
        canvas = runtime.createObject("Canvas");
        // Screen and reference are both 16:9, with the same ratio of 1.5 on each axis (1920/1280
        // and 1080/720).
        canvas->addComponent<Canvas>()->referenceResolution = {1280, 720};
        events = runtime.createObject("EventSystem")->addComponent<EventSystem>();
        // Pointer positions come from the benchmark's own processPointer calls, so a real mouse
        // must not add to them.
        events->readInputDevices = false;
        Object* column = runtime.activeScene().createObject("Column", canvas);
        auto* columnRect = column->addComponent<RectTransform>();
        columnRect->sizeDelta = {400, 700};
        auto* layout = column->addComponent<VerticalLayoutGroup>();
        layout->childForceExpandHeight = false;
        // With rows 30 high, 20 rows take 20 * 30 + 19 * 4 = 676, which still fits the column's
        // 700; more than 20 would not.
        layout->spacing = 4;
        for (int i = 0; i < rows; ++i) {
            Object* row = runtime.activeScene().createObject("Row", column);
            row->addComponent<RectTransform>()->sizeDelta = {400, 30};
            row->addComponent<Image>()->color = Color(0.2f, 0.2f, 0.2f, 0.8f);
            row->addComponent<Button>();
            Object* label = runtime.activeScene().createObject("Label", row);
            auto* rt = label->addComponent<RectTransform>();
            rt->stretchToParent();
            auto* text = label->addComponent<Text>();
            text->fontSize = 18;
            text->alignment = TextAnchor::MiddleLeft;
            // Kept so that BM_BuildOverlay can change the texts without searching the tree.
            labels.push_back(text);
        }
    }
    // Turns the console on whatever its state was before the constructor turned it off.
    ~Hud() { Log::setConsoleEnabled(true); }
};

void BM_BuildOverlay(benchmark::State& state) {
    // Built before the loop, so creating the objects isn't timed.
    Hud hud(static_cast<int>(state.range(0)));
    UIDrawList list;
    double speed = 0;
    for (auto _ : state) {
        // The number shown has no decimals, so it changes about every third iteration (1 / 0.37 is
        // about 2.7); in between, the labels get the same text again.
        speed += 0.37;
        for (Text* t : hud.labels) t->text = "Viteză " + formatFixed(speed, 0) + " km/h";
        Canvas::buildAll(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    // Size of the list after the last build, not a sum over iterations.
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
}
// The argument is the number of rows.
BENCHMARK(BM_BuildOverlay)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_PointerUpdate(benchmark::State& state) {
    Hud hud(static_cast<int>(state.range(0)));
    float y = 0;
    for (auto _ : state) {
        // Steps 7, 14, ... 1001, then back to 0: 144 positions down the middle of the 1920-wide
        // screen, all within its height of 1080.
        y = y > 1000 ? 0 : y + 7;
        hud.events->processPointer(kMousePointerId, {960, y}, false);
    }
}
BENCHMARK(BM_PointerUpdate)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
