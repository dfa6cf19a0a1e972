#pragma once
// Small queries on whichever GL context is current, for code outside the
// backend (the window) that must not make GL calls itself.

#include <string>

namespace platform::gl {

// "4.5 (Core Profile) Mesa 22.3.6 on llvmpipe (...)"; empty without a context.
std::string contextDescription();
// Binds the window-system framebuffer of the current context.
void bindDefaultFramebuffer();

} // namespace platform::gl
