/*
 * Draws the list's triangles on the CPU into a copy of the target's pixels, which is stored back
 * at the end. Each triangle's bounding box is cut to the clip rectangle, pixel centres are tested
 * with barycentric weights, and the interpolated colour is blended over what is there. Later
 * triangles blend over earlier ones, so list order is layer order.
 */
#include "platform/ui/UIRasterizer.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {
// Twice the signed area of triangle a, b, p: for (0,0), (4,0), (0,3) it is 12, and swapping two
// points flips the sign.
float edge(const Vec2& a, const Vec2& b, const Vec2& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }
} // namespace

void rasterize(const UIDrawList& list, Texture2D& target) {
    const int w = target.width(), h = target.height();
    std::vector<Color32> pixels = target.pixels();
    for (const UIDrawCommand& cmd : list.commands) {
        // A render texture's pixels live on the GPU: drawn here in its vertex colour.
        const auto* texture = dynamic_cast<const Texture2D*>(cmd.texture);
        int clipX0 = 0, clipY0 = 0, clipX1 = w, clipY1 = h;
        if (cmd.clipped) {
            // Rounds to the first pixel whose centre is at or past the edge. A scissor from 10 to
            // 20.5 covers pixels 10 to 19, as centre 20.5 lies on the excluded end.
            clipX0 = std::max(0, static_cast<int>(std::ceil(cmd.scissor.x - 0.5f)));
            clipY0 = std::max(0, static_cast<int>(std::ceil(cmd.scissor.y - 0.5f)));
            clipX1 = std::min(w, static_cast<int>(std::ceil(cmd.scissor.xMax() - 0.5f)));
            clipY1 = std::min(h, static_cast<int>(std::ceil(cmd.scissor.yMax() - 0.5f)));
        }
        for (uint32_t i = cmd.firstIndex; i + 2 < cmd.firstIndex + cmd.indexCount && i + 2 < list.indices.size(); i += 3) {
            const UIVertex& a = list.vertices[list.indices[i]];
            const UIVertex& b = list.vertices[list.indices[i + 1]];
            const UIVertex& c = list.vertices[list.indices[i + 2]];
            const float area = edge(a.position, b.position, c.position);
            // A triangle without area covers nothing and would divide by zero below.
            if (std::fabs(area) < 1e-12f) continue;
            const int x0 = std::max(clipX0, static_cast<int>(std::floor(std::min({a.position.x, b.position.x, c.position.x}))));
            const int x1 = std::min(clipX1, static_cast<int>(std::ceil(std::max({a.position.x, b.position.x, c.position.x}))));
            const int y0 = std::max(clipY0, static_cast<int>(std::floor(std::min({a.position.y, b.position.y, c.position.y}))));
            const int y1 = std::min(clipY1, static_cast<int>(std::ceil(std::max({a.position.y, b.position.y, c.position.y}))));
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const Vec2 p{x + 0.5f, y + 0.5f};
                    // Barycentric weights; the sign of the area takes care of the winding.
                    const float wa = edge(b.position, c.position, p) / area;
                    const float wb = edge(c.position, a.position, p) / area;
                    // Taken as the remainder so that the three weights sum to one.
                    const float wc = 1.0f - wa - wb;
                    if (wa < 0 || wb < 0 || wc < 0) continue;
                    const Color va = toColor(a.color), vb = toColor(b.color), vc = toColor(c.color);
                    Color src = va * wa + vb * wb + vc * wc;
                    if (texture) {
                        const Vec2 uv = a.uv * wa + b.uv * wb + c.uv * wc;
                        src = src * texture->getPixelBilinear(uv.x, uv.y);
                    }
                    Color32& out = pixels[static_cast<size_t>(y) * w + x];
                    const Color dst = toColor(out);
                    const float alpha = math::clamp01(src.a);
                    Color blended = src * alpha + dst * (1.0f - alpha);
                    // Alpha needs its own formula, because the line above multiplies src.a by
                    // itself: 0.5 over a clear pixel would give 0.25 instead of 0.5.
                    blended.a = alpha + dst.a * (1.0f - alpha);
                    out = toColor32(blended);
                }
            }
        }
    }
    target.setPixels32(pixels);
}

} // namespace platform::ui
