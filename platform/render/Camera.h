#pragma once
// A camera draws the renderers whose layer is in its culling mask, into its
// target texture or the screen, inside its viewport rectangle, after every
// camera of lower depth. See Render.h for the spaces and conventions.
//
// Perspective: fieldOfView is the vertical angle in degrees. Orthographic:
// orthographicSize is half the view's height in metres. aspect is width /
// height, taken from the pixel rectangle unless set (resetAspect() goes back
// to that).

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/math/Rect.h"
#include "platform/render/RenderListing.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class RenderTexture;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
    PLATFORM_COMPONENT(Camera)
public:
    Camera();
    ~Camera() override;

    static constexpr float kMinFieldOfView = 0.00001f; // degrees
    static constexpr float kMaxFieldOfView = 179.0f;   // degrees
    static constexpr const char* kMainCameraTag = "MainCamera";

    // ---- projection -------------------------------------------------------
    float fieldOfView() const { return m_fieldOfView; }
    void setFieldOfView(float degrees); // clamped to kMin..kMaxFieldOfView
    bool orthographic() const { return m_orthographic; }
    void setOrthographic(bool ortho) { m_orthographic = ortho; }
    float orthographicSize() const { return m_orthographicSize; }
    void setOrthographicSize(float halfHeight) { m_orthographicSize = halfHeight; }
    float aspect() const;
    void setAspect(float widthOverHeight); // <= 0 is ignored
    void resetAspect() { m_aspect = 0.0f; }
    float nearClipPlane() const { return m_near; } // m
    void setNearClipPlane(float metres);
    float farClipPlane() const { return m_far; }   // m
    void setFarClipPlane(float metres);

    // ---- target -----------------------------------------------------------
    // Normalised viewport rectangle on the target (0..1, bottom-left origin).
    Rect rect() const { return m_rect; }
    void setRect(const Rect& normalised) { m_rect = normalised; }
    // The viewport in target pixels.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    RenderTexture* targetTexture() const;
    // Refers to a texture someone else owns (nullptr: draw to the screen).
    void setTargetTexture(RenderTexture* texture);
    // A target the camera makes and owns (data: "targetTextureSize": [w, h]);
    // a size below 1 drops it.
    RenderTexture* createTargetTexture(int widthPx, int heightPx, int depthBits = 24);
    Vec2 targetTextureSize() const; // (0, 0) without a target
    void setTargetTextureSize(Vec2 sizePx);

    // ---- drawing ----------------------------------------------------------
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    uint32_t cullingMask = 0xFFFFFFFFu; // one bit per layer
    float depth = 0.0f;                 // lower draws first
    bool renderShadows = true;          // false: no shadow pass for this view (small map views)
    bool drawsLayer(int layer) const;

    // ---- matrices ---------------------------------------------------------
    Mat4 worldToCameraMatrix() const; // world to view space (scale ignored)
    Mat4 cameraToWorldMatrix() const;
    Mat4 projectionMatrix() const;    // view to clip space
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    // ---- conversions ------------------------------------------------------
    // z of the result: distance (m) in front of the camera along forward.
    Vec3 worldToScreenPoint(const Vec3& world) const;
    Vec3 worldToViewportPoint(const Vec3& world) const;
    // z of the argument: distance (m) in front of the camera.
    Vec3 screenToWorldPoint(const Vec3& screen) const;
    Vec3 viewportToWorldPoint(const Vec3& viewport) const;
    Vec3 screenToViewportPoint(const Vec3& screen) const;
    Vec3 viewportToScreenPoint(const Vec3& viewport) const;
    // From the near plane through the point (orthographic: parallel to forward).
    Ray screenPointToRay(const Vec3& screen) const;
    Ray viewportPointToRay(const Vec3& viewport) const;

    // The six planes of the view volume as (nx, ny, nz, d), inside where
    // dot(n, p) + d >= 0; and whether a world box touches that volume.
    std::vector<Vec4> frustumPlanes() const;
    bool isVisible(const Bounds& worldBounds) const;
    // The same test against planes taken once (many boxes per frame).
    static bool touches(const std::vector<Vec4>& planes, const Bounds& worldBounds);

    // ---- lookups ----------------------------------------------------------
    // The first enabled camera tagged "MainCamera" among the loaded scenes,
    // or nullptr.
    static Camera* main();
    // Enabled cameras of the loaded scenes, by depth (then scene order).
    static std::vector<Camera*> allCameras();

protected:
    void onEnable() final;
    void onDisable() final;

private:
    float m_fieldOfView = 60.0f;
    bool m_orthographic = false;
    float m_orthographicSize = 5.0f;
    float m_aspect = 0.0f; // 0: from the pixel rectangle
    float m_near = 0.3f;
    float m_far = 1000.0f;
    Rect m_rect{0, 0, 1, 1};
    Ref<RenderTexture> m_target;
    std::unique_ptr<RenderTexture> m_ownedTarget;
    RenderListing m_listing{RenderListing::Kind::Camera};
};

} // namespace platform
