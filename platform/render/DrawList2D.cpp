/*
 * Batches screen-space triangles into draw commands. Quads, fans and whole lists go through
 * commandFor, which extends the last command or opens one at the current end of the index array,
 * so a command's triangles stay one contiguous range in drawing order.
 */
#include "platform/render/DrawList2D.h"

#include <algorithm>

namespace platform {

void DrawList2D::clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
}

// Compares with the last command alone, as joining an earlier one would change what covers what:
// states A, B, A give three commands. The reference points into the vector, so use it before the
// next call.
DrawCommand2D& DrawList2D::commandFor(const DrawState2D& state) {
    if (!commands.empty()) {
        DrawCommand2D& last = commands.back();
        const DrawState2D lastState{last.texture, last.clipped, last.scissor};
        if (lastState == state) return last;
    }
    DrawCommand2D cmd;
    cmd.texture = state.texture;
    cmd.clipped = state.clipped;
    cmd.scissor = state.scissor;
    cmd.firstIndex = static_cast<uint32_t>(indices.size());
    commands.push_back(cmd);
    return commands.back();
}

void DrawList2D::addQuad(const Vec2 (&corners)[4], const Vec2 (&uvs)[4], Color32 color, const DrawState2D& state) {
    if (color.a == 0) return; // blends to what is under it: nothing to draw
    // Must precede the index pushes, because a new command takes its firstIndex from the current
    // index count.
    DrawCommand2D& cmd = commandFor(state);
    const auto base = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i < 4; ++i) vertices.push_back({corners[i], uvs[i], color});
    // Two triangles sharing the diagonal 0-2. With four vertices already stored, base is 4 and the
    // indices are 4, 5, 6, 4, 6, 7.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    cmd.indexCount += 6;
}

void DrawList2D::addFan(const std::vector<DrawVertex2D>& verts, const DrawState2D& state) {
    if (verts.size() < 3) return;
    if (std::all_of(verts.begin(), verts.end(), [](const DrawVertex2D& v) { return v.color.a == 0; })) return;
    DrawCommand2D& cmd = commandFor(state);
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    // n vertices make n - 2 triangles: five give (0, 1, 2), (0, 2, 3), (0, 3, 4), so nine indices.
    for (uint32_t i = 1; i + 1 < verts.size(); ++i) {
        indices.push_back(base);
        indices.push_back(base + i);
        indices.push_back(base + i + 1);
        cmd.indexCount += 3;
    }
}

void DrawList2D::append(const DrawList2D& other) {
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (const DrawCommand2D& c : other.commands) {
        DrawCommand2D& cmd = commandFor({c.texture, c.clipped, c.scissor});
        // The other list counts its vertices from 0, so its indices shift by the number already
        // here.
        for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i) indices.push_back(other.indices[i] + base);
        cmd.indexCount += c.indexCount;
    }
}

} // namespace platform
