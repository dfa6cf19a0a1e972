/*
 * Holds the registered overlay builder and text shaper in two process-wide pointers, null at
 * first, which each setter simply overwrites.
 */
#include "platform/render/Overlay.h"

namespace platform {
namespace {
Overlay::Builder g_builder = nullptr;
TextShaper* g_shaper = nullptr;
} // namespace

void Overlay::setBuilder(Builder builder) { g_builder = builder; }
Overlay::Builder Overlay::builder() { return g_builder; }

void TextShaper::setCurrent(TextShaper* shaper) { g_shaper = shaper; }
TextShaper* TextShaper::current() { return g_shaper; }

} // namespace platform
