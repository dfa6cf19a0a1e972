/*
 * Holds the screen's size and density in one process-wide state, which setSize and setDpi filter
 * on the way in and the getters read back unchecked.
 */
#include "platform/render/Screen.h"

namespace platform::Screen {
namespace {
struct ScreenState {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    float dpi = 160.0f;
};
ScreenState& state() {
    static ScreenState s;
    return s;
}
} // namespace

int width() { return state().width; }
int height() { return state().height; }
void setSize(int widthPx, int heightPx) {
    state().width = widthPx < 1 ? 1 : widthPx;
    state().height = heightPx < 1 ? 1 : heightPx;
}
float dpi() { return state().dpi; }
// Zero, negative and NaN values fail this test and leave the old density.
void setDpi(float dotsPerInch) {
    if (dotsPerInch > 0.0f) state().dpi = dotsPerInch;
}
void reset() { state() = ScreenState{}; }

} // namespace platform::Screen
