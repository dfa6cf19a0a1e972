#pragma once
// Change counters for what a renderer keeps from frame to frame: every
// change a cached draw item depends on counts one up, so a frame in which
// none moved skips looking at each mesh, material and filter again.
// Process-wide, like the render rolls; a renderer keeps the values it saw.
//
// A content change names what changed (the mesh, material or renderer's
// instance id) in a short log, so a frame after a few changes looks again
// only at the renderers that use one of them. A change without a name, or
// more changes than the log holds, means every cache is looked at again.
// Named changes are made on the main thread, like every scene write.

#include <atomic>
#include <cstdint>
#include <vector>

namespace platform {

class RenderChanges {
public:
    // Which mesh a filter holds: set, copied, a filter made or freed, a mesh freed.
    static void filterChanged() { s_filters.fetch_add(1, std::memory_order_relaxed); }
    // What is drawn with a mesh or material: its content, a renderer's
    // material slots, a mesh or material freed. id: the instance id of the
    // mesh, material or renderer that changed; 0 when not known.
    static void contentChanged(uint64_t id = 0) {
        const uint64_t n = s_contents.fetch_add(1, std::memory_order_relaxed) + 1;
        s_log[n % kLogged].store(id, std::memory_order_relaxed);
    }

    static uint64_t filters() { return s_filters.load(std::memory_order_relaxed); }
    static uint64_t contents() { return s_contents.load(std::memory_order_relaxed); }

    // The ids of the content changes after count since up to now, appended
    // to out (repeats left in); false when one of them has no id or the log
    // no longer holds them all.
    static bool changedSince(uint64_t since, uint64_t now, std::vector<uint64_t>& out) {
        if (now < since || now - since > kLogged) return false;
        for (uint64_t n = since + 1; n <= now; ++n) {
            const uint64_t id = s_log[n % kLogged].load(std::memory_order_relaxed);
            if (id == 0) return false;
            out.push_back(id);
        }
        return true;
    }

private:
    static constexpr uint64_t kLogged = 1024; // changes a frame may make and still be looked at one by one
    static inline std::atomic<uint64_t> s_filters{1};
    static inline std::atomic<uint64_t> s_contents{1};
    static inline std::atomic<uint64_t> s_log[kLogged] = {};
};

} // namespace platform
