/*
 * Turns a camera's settings and its object's pose into matrices, point conversions, pick rays and
 * visibility tests, and finds which camera is the main one. Pixel size comes from the target
 * texture if there is one, otherwise from the screen; it is cut to the camera's rectangle, and
 * that result feeds the aspect ratio, the projection and the screen conversions. Screen
 * conversions pass through viewport space, where 0 to 1 spans the rectangle and z is the distance
 * along the view. Enabling and disabling maintain a shared list of cameras, which the main camera
 * lookup reads instead of searching the scenes.
 */
#include "platform/render/Camera.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// Also the smallest gap kept between the near and far planes when far is set.
constexpr float kMinClip = 0.01f; // m, nearest allowed near plane
} // namespace

void Camera::setFieldOfView(float degrees) { m_fieldOfView = std::clamp(degrees, kMinFieldOfView, kMaxFieldOfView); }

// A positive explicit aspect wins; otherwise it follows the pixel rectangle, so 1920 by 1080 gives
// about 1.78. A rectangle with no height gives 1 rather than a division by zero.
float Camera::aspect() const {
    if (m_aspect > 0.0f) return m_aspect;
    const Rect r = pixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

void Camera::setAspect(float widthOverHeight) {
    if (widthOverHeight > 0.0f) m_aspect = widthOverHeight;
}

void Camera::setNearClipPlane(float metres) { m_near = std::max(kMinClip, metres); }

// Measured against the near plane as it stands now, so set near first: with near at 0.3, asking
// for 0.1 gives 0.31.
void Camera::setFarClipPlane(float metres) { m_far = std::max(m_near + kMinClip, metres); }

Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    if (const RenderTexture* target = m_target.get()) {
        w = static_cast<float>(target->width());
        h = static_cast<float>(target->height());
    }
    // Clamps the edges, not the width, so a rectangle hanging over the border is cut off: x 0.75
    // with width 0.5 on a 1000 pixel target starts at 750 and is 250 wide.
    const float x0 = std::clamp(m_rect.x, 0.0f, 1.0f), y0 = std::clamp(m_rect.y, 0.0f, 1.0f);
    const float x1 = std::clamp(m_rect.x + m_rect.width, 0.0f, 1.0f);
    const float y1 = std::clamp(m_rect.y + m_rect.height, 0.0f, 1.0f);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

Camera::Camera() = default;
Camera::~Camera() = default;

RenderTexture* Camera::targetTexture() const { return m_target.get(); }

void Camera::setTargetTexture(RenderTexture* texture) {
    m_target = texture;
    // The camera's own texture is freed once something else, or nothing, becomes the target;
    // passing that same texture back keeps it alive.
    if (texture != m_ownedTarget.get()) m_ownedTarget.reset();
}

RenderTexture* Camera::createTargetTexture(int widthPx, int heightPx, int depthBits) {
    if (widthPx < 1 || heightPx < 1) {
        setTargetTexture(nullptr);
        return nullptr;
    }
    // Replacing the owned texture destroys the previous one, so raw pointers from an earlier call
    // end here.
    m_ownedTarget = std::make_unique<RenderTexture>(widthPx, heightPx, depthBits);
    m_ownedTarget->setName("Camera Target");
    m_target = m_ownedTarget.get();
    return m_ownedTarget.get();
}

Vec2 Camera::targetTextureSize() const {
    const RenderTexture* t = m_target.get();
    return t ? Vec2(static_cast<float>(t->width()), static_cast<float>(t->height())) : Vec2();
}

// Rounds to whole pixels. A size below 1 on either axis after rounding, such as (0, 0), removes
// the target.
void Camera::setTargetTextureSize(Vec2 sizePx) {
    createTargetTexture(static_cast<int>(std::lround(sizePx.x)), static_cast<int>(std::lround(sizePx.y)));
}

// The range check comes first because shifting a 32-bit value by 32 or more is undefined.
bool Camera::drawsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask & (1u << layer)) != 0; }

// Unit scale keeps the object's own scale out of the view.
Mat4 Camera::cameraToWorldMatrix() const { return Mat4::trs(object().position(), object().rotation(), Vec3::one()); }

Mat4 Camera::worldToCameraMatrix() const { return cameraToWorldMatrix().inverse(); }

Mat4 Camera::projectionMatrix() const {
    const float a = aspect();
    if (m_orthographic) {
        // The orthographic size is half the height: size 5 at aspect 2 shows 10 units by 20.
        const float h = m_orthographicSize, w = h * a;
        return Mat4::ortho(-w, w, -h, h, m_near, m_far);
    }
    return Mat4::perspective(m_fieldOfView, a, m_near, m_far);
}

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
    const Vec3 view = worldToCameraMatrix().multiplyPoint3x4(world);
    const Vec4 clip = projectionMatrix() * Vec4(view.x, view.y, view.z, 1.0f);
    // In perspective w is zero for a point level with the camera, so a tiny value stands in to
    // avoid dividing by zero.
    const float w = clip.w != 0.0f ? clip.w : 1e-20f;
    // Maps clip -1..1 to 0..1, while z stays the view distance that viewportToWorldPoint needs to
    // undo this.
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, view.z};
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const { return viewportToScreenPoint(worldToViewportPoint(world)); }

Vec3 Camera::viewportToScreenPoint(const Vec3& viewport) const {
    const Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vec3 Camera::screenToViewportPoint(const Vec3& screen) const {
    const Rect r = pixelRect();
    return {r.width > 0.0f ? (screen.x - r.x) / r.width : 0.0f, r.height > 0.0f ? (screen.y - r.y) / r.height : 0.0f,
            screen.z};
}

Vec3 Camera::viewportToWorldPoint(const Vec3& viewport) const {
    const float nx = viewport.x * 2.0f - 1.0f, ny = viewport.y * 2.0f - 1.0f;
    const float a = aspect();
    float halfH = m_orthographicSize;
    // In perspective the visible half height grows with depth: 60 degrees at depth 10 gives about
    // 5.77. In orthographic it is the same at every depth.
    if (!m_orthographic) halfH = viewport.z * std::tan(m_fieldOfView * 0.5f * kDegToRad);
    const Vec3 view(nx * halfH * a, ny * halfH, viewport.z);
    return cameraToWorldMatrix().multiplyPoint3x4(view);
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const { return viewportToWorldPoint(screenToViewportPoint(screen)); }

Ray Camera::viewportPointToRay(const Vec3& viewport) const {
    const Vec3 onNear = viewportToWorldPoint(Vec3(viewport.x, viewport.y, m_near));
    if (m_orthographic) return Ray(onNear, object().forward());
    // The ray starts on the near plane and points away from the camera position, so its direction
    // differs for each viewport point.
    return Ray(onNear, onNear - object().position());
}

Ray Camera::screenPointToRay(const Vec3& screen) const { return viewportPointToRay(screenToViewportPoint(screen)); }

std::vector<Vec4> Camera::frustumPlanes() const {
    const Mat4 m = viewProjectionMatrix();
    const Vec4 r0 = m.row(0), r1 = m.row(1), r2 = m.row(2), r3 = m.row(3);
    // A point is inside when -w <= x <= w, and likewise for y and z. Each sum or difference of
    // rows is one of those six inequalities written as a plane, with its positive side facing
    // inwards.
    std::vector<Vec4> planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (Vec4& p : planes) {
        // Scaling the normal to unit length makes the plane equation give a distance in world
        // units.
        const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (len > 0.0f) p = p * (1.0f / len);
    }
    return planes;
}

bool Camera::isVisible(const Bounds& worldBounds) const { return touches(frustumPlanes(), worldBounds); }

// Rejects a box only when it lies wholly behind one plane, so a box outside near a frustum corner
// may still pass. Callers with many boxes can compute the planes once and reuse them.
bool Camera::touches(const std::vector<Vec4>& planes, const Bounds& worldBounds) {
    const Vec3 c = worldBounds.center, e = worldBounds.extents;
    for (const Vec4& p : planes) {
        const float distance = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
        // The box's half extent along the plane normal: a centre 2 behind the plane with a reach
        // of 3 still touches.
        const float reach = std::fabs(p.x) * e.x + std::fabs(p.y) * e.y + std::fabs(p.z) * e.z;
        if (distance + reach < 0.0f) return false;
    }
    return true;
}

namespace {
// The enabled cameras, kept as they are enabled and disabled: every car's
// lamps and labels ask for the main camera each frame, and a search of the
// whole scene for it cost more than the rest of their frame.
std::vector<Ref<Camera>>& enabledCameras() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}
// A component's place in scene order: its scene among the loaded ones, then
// each ancestor's index among its siblings from the root down, then its own
// index on its object. False when it is in none of the scenes.
bool scenePlace(const Component& component, const std::vector<Scene*>& scenes, std::vector<size_t>& place) {
    place.clear();
    const Object& o = component.object();
    size_t own = 0;
    while (own < o.componentCount() && o.componentAt(own) != &component) ++own;
    place.push_back(own);
    const Object* at = &o;
    for (; at->parent(); at = at->parent()) {
        const Object& parent = *at->parent();
        size_t i = 0;
        while (i < parent.childCount() && parent.child(i) != at) ++i;
        place.push_back(i);
    }
    Scene* scene = at->scene();
    const auto sceneIt = std::find(scenes.begin(), scenes.end(), scene);
    if (!scene || sceneIt == scenes.end()) return false;
    size_t root = 0;
    while (root < scene->rootCount() && scene->rootAt(root) != at) ++root;
    if (root == scene->rootCount()) return false;
    place.push_back(root);
    place.push_back(static_cast<size_t>(sceneIt - scenes.begin()));
    // Collected from the component up to the scene, then reversed so that vector comparison looks
    // at the scene first. {1, 0, 2, 0} is the second scene, first root, its third child, first
    // component.
    std::reverse(place.begin(), place.end());
    return true;
}
} // namespace

void Camera::onEnable() {
    m_listing.join(*this);
    std::vector<Ref<Camera>>& all = enabledCameras();
    // Listing a camera twice would make main() count two tagged cameras and take its slower path.
    if (std::find(all.begin(), all.end(), Ref<Camera>(this)) == all.end()) all.emplace_back(this);
}

void Camera::onDisable() {
    m_listing.leave();
    std::vector<Ref<Camera>>& all = enabledCameras();
    // Also sweeps out entries whose camera no longer exists.
    all.erase(std::remove_if(all.begin(), all.end(), [&](const Ref<Camera>& c) { return c.missing() || c.get() == this; }),
              all.end());
}

Camera* Camera::main() {
    Runtime* runtime = Runtime::currentOrNull();
    if (!runtime) return nullptr;
    Camera* only = nullptr;
    int tagged = 0;
    for (const Ref<Camera>& ref : enabledCameras()) {
        Camera* c = ref.get();
        if (!c || !c->object().compareTag(kMainCameraTag)) continue;
        only = c;
        ++tagged;
    }
    // With none or one tagged there is nothing to order, so the walk up the hierarchy is skipped;
    // none gives null.
    if (tagged <= 1) return only;
    // Several: the first in scene order, as a search of the scenes would find
    // it, worked out from the candidates' places instead of searching.
    Camera* first = nullptr;
    std::vector<size_t> firstPlace, place;
    const std::vector<Scene*> scenes = runtime->loadedScenes();
    for (const Ref<Camera>& ref : enabledCameras()) {
        Camera* c = ref.get();
        if (!c || !c->object().compareTag(kMainCameraTag) || !c->object().activeInHierarchy()) continue;
        if (!scenePlace(*c, scenes, place)) continue;
        // Compares places element by element, so the earliest scene wins, then the earliest root,
        // and so on down.
        if (!first || place < firstPlace) {
            first = c;
            firstPlace = place;
        }
    }
    return first;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    Runtime* runtime = Runtime::currentOrNull();
    if (!runtime) return out;
    for (Camera* c : runtime->findAllOfType<Camera>(false))
        if (c->enabled()) out.push_back(c);
    // Lower depth comes first; the stable sort leaves cameras of equal depth in the order the
    // search found them.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

} // namespace platform

using platform::Camera;
PLATFORM_REGISTER_ENUM(platform::CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing");
PLATFORM_REGISTER_COMPONENT(Camera, platform::Component) {
    // Properties are set through their setters, so a field of view is clamped and a target size
    // creates or drops the texture.
    t.property("fieldOfView", &Camera::fieldOfView, &Camera::setFieldOfView);
    t.property("orthographic", &Camera::orthographic, &Camera::setOrthographic);
    t.property("orthographicSize", &Camera::orthographicSize, &Camera::setOrthographicSize);
    t.property("nearClipPlane", &Camera::nearClipPlane, &Camera::setNearClipPlane);
    t.property("farClipPlane", &Camera::farClipPlane, &Camera::setFarClipPlane);
    t.field("clearFlags", &Camera::clearFlags);
    t.field("backgroundColor", &Camera::backgroundColor);
    t.field("cullingMask", &Camera::cullingMask);
    t.field("depth", &Camera::depth);
    t.field("renderShadows", &Camera::renderShadows);
    t.property("targetTextureSize", &Camera::targetTextureSize, &Camera::setTargetTextureSize);
}
