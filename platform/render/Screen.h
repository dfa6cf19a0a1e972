#pragma once
// Size of the window (or the phone's screen) in pixels. The window layer
// sets it; cameras without a target texture render to it.

namespace platform::Screen {

inline constexpr int kDefaultWidth = 1280;  // px
inline constexpr int kDefaultHeight = 720;  // px

int width();
int height();
// Values below 1 are taken as 1.
void setSize(int widthPx, int heightPx);
float dpi(); // dots per inch, 160 unless set
void setDpi(float dotsPerInch);
// Back to the defaults (test fixtures).
void reset();

} // namespace platform::Screen
