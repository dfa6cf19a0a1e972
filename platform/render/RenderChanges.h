#pragma once
// Change counters for what a renderer keeps from frame to frame: every
// change a cached draw item depends on counts one up, so a frame in which
// none moved skips looking at each mesh, material and filter again.
// Process-wide, like the render rolls; a renderer keeps the values it saw.

#include <atomic>
#include <cstdint>

namespace platform {

class RenderChanges {
public:
    // Which mesh a filter holds: set, copied, a filter made or freed, a mesh freed.
    static void filterChanged() { s_filters.fetch_add(1, std::memory_order_relaxed); }
    // What is drawn with a mesh or material: its content, a renderer's
    // material slots, a mesh or material freed.
    static void contentChanged() { s_contents.fetch_add(1, std::memory_order_relaxed); }

    static uint64_t filters() { return s_filters.load(std::memory_order_relaxed); }
    static uint64_t contents() { return s_contents.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<uint64_t> s_filters{1};
    static inline std::atomic<uint64_t> s_contents{1};
};

} // namespace platform
