/*
 * Gathers quads and fans into shared vertex and index arrays, cut into commands that each cover
 * one run of indices with the same texture and scissor.
 */
#include "platform/ui/UIDrawList.h"

namespace platform::ui {

void UIDrawList::clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
}

UIDrawCommand& UIDrawList::commandFor(const UIDrawState& state) {
    if (!commands.empty()) {
        UIDrawCommand& last = commands.back();
        const UIDrawState lastState{last.texture, last.clipped, last.scissor};
        // Only the last command is reused; joining an earlier one would change the draw order.
        if (lastState == state) return last;
    }
    UIDrawCommand cmd;
    cmd.texture = state.texture;
    cmd.clipped = state.clipped;
    cmd.scissor = state.scissor;
    cmd.firstIndex = static_cast<uint32_t>(indices.size());
    commands.push_back(cmd);
    return commands.back();
}

void UIDrawList::addQuad(const Vec2 (&corners)[4], const Vec2 (&uvs)[4], Color32 color, const UIDrawState& state) {
    UIDrawCommand& cmd = commandFor(state);
    // Indices count from the start of the whole list, not of the command.
    const auto base = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i < 4; ++i) vertices.push_back({corners[i], uvs[i], color});
    // Triangles 0-1-2 and 0-2-3; with base 8 that is 8, 9, 10, 8, 10, 11.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    cmd.indexCount += 6;
}

void UIDrawList::addFan(const std::vector<UIVertex>& verts, const UIDrawState& state) {
    if (verts.size() < 3) return;
    UIDrawCommand& cmd = commandFor(state);
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    // Five vertices give three triangles around the first one.
    for (uint32_t i = 1; i + 1 < verts.size(); ++i) {
        indices.push_back(base);
        indices.push_back(base + i);
        indices.push_back(base + i + 1);
        cmd.indexCount += 3;
    }
}

} // namespace platform::ui
