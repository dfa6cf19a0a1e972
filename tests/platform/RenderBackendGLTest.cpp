// The GL backend on the offscreen context (Mesa llvmpipe, no display):
// clear and readback, the framebuffer's orientation, instanced batching by
// mesh and material, and mesh re-upload by version.

#include "platform/render/gl/GlBackend.h"
#include "platform/render/gl/OffscreenContext.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using platform::Color;
using platform::Mat4;
using platform::Vec3;
namespace gl = platform::gl;

constexpr int kSize = 64; // pixels

// A unit quad in the xy plane facing -z, in clip space when drawn with identity matrices.
struct Quad {
    std::vector<Vec3> positions{{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    std::vector<Vec3> normals{4, Vec3(0, 0, 1)};
    std::vector<uint32_t> indices{0, 2, 1, 0, 3, 2}; // clockwise on screen
    gl::MeshArrays arrays() const {
        gl::MeshArrays a;
        a.positions = positions.data();
        a.normals = normals.data();
        a.vertexCount = positions.size();
        a.indices = indices.data();
        a.indexCount = indices.size();
        return a;
    }
};

bool near(const Color& a, const Color& b, float tolerance = 0.02f) {
    return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
}

class RenderBackendGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = platform::OffscreenContext::create(kSize, kSize);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(backend.init());
        view.viewport[2] = kSize;
        view.viewport[3] = kSize;
        view.clear = Color(0.0f, 0.0f, 1.0f);
        view.shadows.enabled = false;
        backend.beginFrame();
        backend.updateMesh(1, 1, quad.arrays());
    }
    gl::DrawItem item(const Color& color, const Mat4& model = Mat4::identity()) const {
        gl::DrawItem d;
        d.mesh = 1;
        d.material.color = color;
        d.material.lit = false;
        d.model = model;
        return d;
    }

    std::unique_ptr<platform::OffscreenContext> context;
    gl::Backend backend;
    gl::ViewState view;
    Quad quad;
};

TEST_F(RenderBackendGLTest, ClearsAndReadsBackWithTheTopRowFirst) {
    std::vector<gl::DrawItem> none;
    backend.drawView(*context, view, none, {});
    // A view in the top half only, in green: GL's y runs up, the image's down.
    gl::ViewState top = view;
    top.viewport[1] = kSize / 2;
    top.viewport[3] = kSize / 2;
    top.clear = Color(0, 1, 0);
    backend.drawView(*context, top, none, {});
    const platform::Image image = context->readPixels();
    ASSERT_EQ(image.width, kSize);
    ASSERT_EQ(image.height, kSize);
    EXPECT_TRUE(near(image.pixel(2, 2), Color(0, 1, 0)));
    EXPECT_TRUE(near(image.pixel(2, kSize - 3), Color(0, 0, 1)));
}

TEST_F(RenderBackendGLTest, SameMeshAndMaterialIsOneCallWhateverTheCount) {
    struct Case {
        int copies;
        int colours;
        int calls;
    };
    for (const Case c : {Case{1, 1, 1}, Case{50, 1, 1}, Case{50, 2, 2}, Case{3, 3, 3}}) {
        backend.beginFrame();
        std::vector<gl::DrawItem> items;
        for (int i = 0; i < c.copies; ++i)
            items.push_back(item(Color(static_cast<float>(i % c.colours) / 4.0f, 0, 0),
                                 Mat4::translate(Vec3(0.01f * static_cast<float>(i), 0, 0))));
        backend.drawView(*context, view, items, {});
        EXPECT_EQ(backend.stats().drawCalls, c.calls) << c.copies << " copies in " << c.colours << " colours";
    }
}

TEST_F(RenderBackendGLTest, MeshIsUploadedAgainOnlyWhenItsVersionChanges) {
    std::vector<gl::DrawItem> items{item(Color::red())};
    backend.drawView(*context, view, items, {});
    EXPECT_TRUE(near(context->readPixels().pixel(kSize / 2, kSize / 2), Color::red()));

    backend.beginFrame();
    for (Vec3& p : quad.positions) p.x -= 0.5f; // whole quad moves to the left half
    backend.updateMesh(1, 1, quad.arrays());    // same version: the old shape stays
    EXPECT_EQ(backend.stats().meshUploads, 0);
    backend.updateMesh(1, 2, quad.arrays());
    EXPECT_EQ(backend.stats().meshUploads, 1);
    items = {item(Color::red())};
    backend.drawView(*context, view, items, {});
    const platform::Image image = context->readPixels();
    EXPECT_TRUE(near(image.pixel(kSize / 2 + 4, kSize / 2), Color(0, 0, 1))); // right of centre: cleared
    EXPECT_TRUE(near(image.pixel(kSize / 4, kSize / 2), Color::red()));
}

TEST_F(RenderBackendGLTest, TrianglesOutsideTheVerticesAreDroppedNotDrawn) {
    quad.indices = {0, 2, 1, 0, 3, 99};
    backend.updateMesh(1, 2, quad.arrays());
    std::vector<gl::DrawItem> items{item(Color::red())};
    backend.drawView(*context, view, items, {});
    const platform::Image image = context->readPixels();
    // Only the lower-right triangle (0, 2, 1) remains.
    EXPECT_TRUE(near(image.pixel(kSize * 5 / 8, kSize * 5 / 8), Color::red()));
    EXPECT_TRUE(near(image.pixel(kSize * 3 / 8, kSize * 3 / 8), Color(0, 0, 1)));
}

} // namespace

namespace {

TEST_F(RenderBackendGLTest, OverlayBlendsInPixelsFromTheBottomLeftAndClips) {
    std::vector<gl::DrawItem> none;
    view.clear = Color(0, 0, 0);
    backend.drawView(*context, view, none, {});
    // The bottom-left quarter twice: half-transparent white, then opaque red
    // clipped to the quarter's left half; then a command with a bad index.
    const float h = kSize / 2.0f;
    const float corners[4][2] = {{0, 0}, {0, h}, {h, h}, {h, 0}};
    std::vector<gl::OverlayVertex> vertices;
    const std::array<uint8_t, 4> colours[2] = {{255, 255, 255, 128}, {255, 0, 0, 255}};
    for (const auto& rgba : colours)
        for (const auto& c : corners) {
            gl::OverlayVertex v;
            v.x = c[0];
            v.y = c[1];
            std::copy(rgba.begin(), rgba.end(), v.rgba);
            vertices.push_back(v);
        }
    const std::vector<uint32_t> indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 0, 1, 99};
    gl::OverlayCommand white;
    white.indexCount = 6;
    gl::OverlayCommand red;
    red.firstIndex = 6;
    red.indexCount = 6;
    red.clipped = true;
    red.scissor[2] = kSize / 4;
    red.scissor[3] = kSize / 2;
    gl::OverlayCommand broken;
    broken.firstIndex = 12;
    broken.indexCount = 3;
    backend.drawOverlay(*context, vertices, indices, {white, red, broken});
    EXPECT_EQ(backend.stats().drawCalls, 2);
    const platform::Image image = context->readPixels();
    const Color grey = image.pixel(kSize * 3 / 8, kSize * 7 / 8); // the quarter's right half
    EXPECT_NEAR(grey.r, 0.5f, 0.03f);
    EXPECT_NEAR(grey.b, 0.5f, 0.03f);
    EXPECT_TRUE(near(image.pixel(kSize / 8, kSize * 7 / 8), Color::red()));
    EXPECT_TRUE(near(image.pixel(kSize * 3 / 4, kSize / 4), Color::black())); // top right untouched
}

} // namespace
