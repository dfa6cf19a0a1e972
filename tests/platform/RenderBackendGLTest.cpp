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

TEST_F(RenderBackendGLTest, ASmallMeshSentAgainWithTheSameVerticesIsNotUploaded) {
    backend.beginFrame();
    backend.updateMesh(1, 2, quad.arrays()); // a first re-upload: kept to compare with
    EXPECT_EQ(backend.stats().meshUploads, 1);
    backend.updateMesh(1, 3, quad.arrays());
    EXPECT_EQ(backend.stats().meshUploads, 1) << "the same vertices under a new version";
    for (Vec3& p : quad.positions) p.x -= 0.5f;
    backend.updateMesh(1, 4, quad.arrays());
    EXPECT_EQ(backend.stats().meshUploads, 2);
    std::vector<gl::DrawItem> items{item(Color::red())};
    backend.drawView(*context, view, items, {});
    EXPECT_TRUE(near(context->readPixels().pixel(kSize / 2 + 4, kSize / 2), Color(0, 0, 1))) << "the moved shape is drawn";
    quad.indices.clear();
    backend.updateMesh(1, 5, quad.arrays()); // emptied: sent, not mistaken for the kept copy
    items = {item(Color::red())};
    backend.drawView(*context, view, items, {});
    EXPECT_TRUE(near(context->readPixels().pixel(kSize / 4, kSize / 2), Color(0, 0, 1)));
}

// A view into a render target drawn frame after frame: the picture is kept
// while nothing it is drawn from changes, and drawn again when anything does.
class RenderTargetPictureTest : public RenderBackendGLTest {
protected:
    static constexpr gl::ResourceKey kTarget = 77;
    static constexpr int kSide = 16; // pixels
    void SetUp() override {
        RenderBackendGLTest::SetUp();
        backend.updateTarget(kTarget, kSide, kSide);
        into = view;
        into.target = kTarget;
        into.viewport[2] = into.viewport[3] = kSide;
    }
    // Draws one frame of the view; the pixel at (x, y) from the top left.
    Color frame(std::vector<gl::DrawItem> items, int x = kSide / 2, int y = kSide / 2) {
        backend.beginFrame();
        backend.drawView(*context, into, items, {});
        int w = 0, h = 0;
        const std::vector<uint8_t> rgba = backend.readTarget(kTarget, &w, &h);
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return Color(rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f);
    }
    gl::DrawItem blended(const Color& color, const Mat4& model = Mat4::identity()) const {
        gl::DrawItem d = item(color, model);
        d.material.transparent = true;
        return d;
    }
    gl::ViewState into;
};

TEST_F(RenderTargetPictureTest, ThePictureIsKeptOnlyWhileNothingItShowsChanges) {
    struct Case {
        const char* what;
        gl::DrawItem drawn;
        bool kept;
        Color centre;
    };
    const Color red = Color::red(), green = Color::green();
    const Mat4 left = Mat4::translate(Vec3(-0.5f, 0, 0));
    const Case cases[] = {
        {"the same again", item(red), true, red},
        {"float noise in the pose", item(red, Mat4::translate(Vec3(2e-7f, 0, 0))), true, red},
        {"moved", item(red, left), false, Color(0, 0, 1)},
        {"moved back", item(red), false, red},
        {"another colour", item(green), false, green},
        {"the same again", item(green), true, green},
    };
    EXPECT_TRUE(near(frame({item(red)}), red));
    for (const Case& c : cases) {
        const Color centre = frame({c.drawn});
        EXPECT_EQ(backend.stats().picturesKept, c.kept ? 1 : 0) << c.what;
        EXPECT_EQ(backend.stats().drawCalls, c.kept ? 0 : 1) << c.what;
        EXPECT_TRUE(near(centre, c.centre)) << c.what;
    }
    into.clear = Color(0, 1, 0); // the view's own settings count too
    EXPECT_TRUE(near(frame({item(green, left)}, kSide - 2), Color(0, 1, 0)));
    EXPECT_EQ(backend.stats().picturesKept, 0);
    // Slow drift never adds up: each frame within the tolerance of the last,
    // but far from the picture kept.
    int drawn = 0;
    for (int i = 1; i <= 200; ++i) {
        frame({item(green, Mat4::translate(Vec3(-0.5f + 5e-6f * static_cast<float>(i), 0, 0)))});
        drawn += backend.stats().drawCalls;
    }
    EXPECT_GT(drawn, 0);
}

TEST_F(RenderTargetPictureTest, OnlyWhatBlendsChangedItIsDrawnOverTheKeptOpaqueLayer) {
    // Opaque green on the left half, in front; half-transparent colour over
    // the whole target behind it, shown on the right half only.
    const Mat4 leftFront = Mat4::translate(Vec3(-0.5f, 0, 0)) * Mat4::scale(Vec3(1, 2, 1));
    const Mat4 behind = Mat4::translate(Vec3(0, 0, 0.5f)) * Mat4::scale(Vec3(2, 2, 1));
    const auto items = [&](const Color& over) {
        return std::vector<gl::DrawItem>{item(Color::green(), leftFront), blended(over, behind)};
    };
    frame(items(Color(1, 0, 0, 0.5f)));
    const Color right = frame(items(Color(1, 1, 1, 0.5f)), kSide - 2);
    EXPECT_EQ(backend.stats().layersKept, 1);
    EXPECT_EQ(backend.stats().drawCalls, 1) << "only the blended item";
    // White over the clear blue once, not over last frame's red as well.
    EXPECT_TRUE(near(right, Color(0.5f, 0.5f, 1.0f))) << right.r << " " << right.g << " " << right.b;
    EXPECT_TRUE(near(frame(items(Color(1, 1, 1, 0.5f)), 2), Color::green())) << "the layer's depth still hides it";
}

TEST_F(RenderTargetPictureTest, ATargetTwoViewsDrawIntoIsDrawnEveryTime) {
    // The second view clears nothing and blends over the first one's picture.
    gl::ViewState second = into;
    second.clearColor = second.clearDepth = false;
    const auto both = [&] {
        backend.beginFrame();
        std::vector<gl::DrawItem> first{item(Color::red())};
        backend.drawView(*context, into, first, {});
        std::vector<gl::DrawItem> over{blended(Color(0, 1, 0, 0.5f))};
        backend.drawView(*context, second, over, {});
        int w = 0, h = 0;
        const std::vector<uint8_t> rgba = backend.readTarget(kTarget, &w, &h);
        const size_t i = (static_cast<size_t>(kSide / 2) * static_cast<size_t>(w) + kSide / 2) * 4;
        return Color(rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f);
    };
    for (int i = 0; i < 3; ++i) {
        const Color c = both();
        EXPECT_TRUE(near(c, Color(0.5f, 0.5f, 0))) << "frame " << i << ": " << c.r << " " << c.g;
        EXPECT_EQ(backend.stats().picturesKept + backend.stats().layersKept, 0);
    }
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
    EXPECT_EQ(backend.stats().drawCalls, 2); // one clipped, one not: two calls
    const platform::Image image = context->readPixels();
    const Color grey = image.pixel(kSize * 3 / 8, kSize * 7 / 8); // the quarter's right half
    EXPECT_NEAR(grey.r, 0.5f, 0.03f);
    EXPECT_NEAR(grey.b, 0.5f, 0.03f);
    EXPECT_TRUE(near(image.pixel(kSize / 8, kSize * 7 / 8), Color::red()));
    EXPECT_TRUE(near(image.pixel(kSize * 3 / 4, kSize / 4), Color::black())); // top right untouched
}

TEST_F(RenderBackendGLTest, UntexturedAndTexturedOverlayCommandsShareOneCall) {
    std::vector<gl::DrawItem> none;
    view.clear = Color(0, 0, 0);
    backend.drawView(*context, view, none, {});
    constexpr gl::ResourceKey kGreen = 5;
    const uint8_t green[4] = {0, 255, 0, 255};
    backend.updateTexture(kGreen, 1, 1, 1, green, false, false, false);
    // Four quads side by side along the bottom: white, textured, white, textured.
    constexpr float kStep = kSize / 4.0f;
    std::vector<gl::OverlayVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<gl::OverlayCommand> commands;
    for (int q = 0; q < 4; ++q) {
        const float x0 = kStep * static_cast<float>(q), x1 = x0 + kStep;
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        for (const auto& c : {std::array<float, 2>{x0, 0}, {x0, kStep}, {x1, kStep}, {x1, 0}}) {
            gl::OverlayVertex v;
            v.x = c[0];
            v.y = c[1];
            v.u = v.v = 0.5f;
            vertices.push_back(v);
        }
        gl::OverlayCommand cmd;
        cmd.texture = q % 2 ? kGreen : 0;
        cmd.firstIndex = static_cast<uint32_t>(indices.size());
        cmd.indexCount = 6;
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
        commands.push_back(cmd);
    }
    backend.drawOverlay(*context, vertices, indices, commands);
    EXPECT_EQ(backend.stats().drawCalls, 1);
    const platform::Image image = context->readPixels();
    for (int q = 0; q < 4; ++q) {
        const Color c = image.pixel(static_cast<int>(kStep * (static_cast<float>(q) + 0.5f)), kSize - 1 - static_cast<int>(kStep / 2));
        EXPECT_TRUE(near(c, q % 2 ? Color::green() : Color::white())) << "quad " << q;
    }
}

} // namespace
