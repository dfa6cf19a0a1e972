#include "platform/render/gl/GlBackend.h"

#include "platform/base/Log.h"
#include "platform/render/RenderSurface.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <tuple>
#include <unordered_map>

namespace platform::gl {

bool MaterialState::operator==(const MaterialState& o) const {
    return color == o.color && emission == o.emission && texture == o.texture &&
           uvTransform.x == o.uvTransform.x && uvTransform.y == o.uvTransform.y && uvTransform.z == o.uvTransform.z &&
           uvTransform.w == o.uvTransform.w && transparent == o.transparent &&
           lit == o.lit && castsShadows == o.castsShadows && doubleSided == o.doubleSided;
}

namespace {

constexpr int kMaxLights = 8;            // point and spot lights per view
constexpr uint64_t kEvictAfterFrames = 120; // unused this long: freed
constexpr float kShadowDepthBias = 0.0015f; // shadow-map depth units (0..1)
constexpr float kShadowSlopeOffset = 2.0f;  // glPolygonOffset factor in the shadow pass
constexpr float kShadowUnitsOffset = 4.0f;  // glPolygonOffset units in the shadow pass
constexpr int kFloatsPerVertex = 12;     // position 3, normal 3, uv 2, colour 4
constexpr size_t kKeptMeshFloats = 16384; // re-uploaded meshes up to this size are compared with what they hold
constexpr int kShadowUnit = 1;           // texture unit of the shadow map
constexpr GLuint kInstanceAttrib = 4;    // mat4 model: locations 4..7
// Poses (matrices, positions, depths) that differ by no more than this from
// those a picture was drawn with (relative beyond 1, so 4 mm at 400 m)
// draw the same picture: a car at rest still moves by float noise every
// step. Compared with the poses of the picture kept, so slow drift cannot
// add up past it.
constexpr float kPoseTolerance = 1e-5f;

// The main programs come in variants, built on first use from these
// sources with a preamble of #defines: TEXTURED, LIT, SUN, SHADOW (0 none,
// 1 one lookup, 2 filtered), LIGHTS, VERTEX_COLOURS. A CPU renderer runs both sides of a
// branch and at least one turn of a loop for every pixel, so what a draw
// does not need is left out of its program instead of switched off by a
// uniform.
const char* const kMainVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in mat4 a_model;
uniform mat4 u_viewProjection;
uniform mat4 u_shadowViewProjection;
uniform vec4 u_uvTransform;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_shadow;
void main() {
    vec4 world = a_model * vec4(a_position, 1.0);
#if LIT
    v_world = world.xyz;
    // The cofactor matrix is the inverse transpose up to a scale, which the
    // fragment stage normalises away; the sign of the determinant keeps
    // mirrored objects facing out. Far cheaper than inverse() per vertex.
    mat3 m = mat3(a_model);
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    v_normal = cofactor * a_normal * sign(dot(m[0], cofactor[0]));
#endif
#if TEXTURED
    v_uv = a_uv * u_uvTransform.xy + u_uvTransform.zw;
#endif
#if VERTEX_COLOURS
    v_color = a_color;
#endif
#if SHADOW
    v_shadow = u_shadowViewProjection * world;
#endif
    gl_Position = u_viewProjection * world;
}
)";

const char* const kMainFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_shadow;
uniform vec4 u_color;
uniform vec3 u_emission;
uniform sampler2D u_texture;
uniform vec3 u_ambient;
uniform vec3 u_sunDirection;
uniform vec3 u_sunColor;
uniform sampler2DShadow u_shadowMap;
uniform float u_shadowTexel;
uniform float u_shadowBias;
uniform float u_shadowStrength;
uniform int u_lightCount;
uniform vec4 u_lightPosition[8];
uniform vec4 u_lightColor[8];
uniform vec4 u_lightDirection[8];
out vec4 o_color;

#if SHADOW
float sunVisibility() {
    vec3 p = v_shadow.xyz / v_shadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float z = p.z - u_shadowBias;
#if SHADOW == 1
    return texture(u_shadowMap, vec3(p.xy, z));
#else
    // Four filtered (2x2) comparisons half a texel apart: the 3x3 texels
    // around the point with tent weights, at four lookups instead of nine.
    float h = 0.5 * u_shadowTexel;
    float sum = texture(u_shadowMap, vec3(p.x - h, p.y - h, z)) + texture(u_shadowMap, vec3(p.x + h, p.y - h, z)) +
                texture(u_shadowMap, vec3(p.x - h, p.y + h, z)) + texture(u_shadowMap, vec3(p.x + h, p.y + h, z));
    return sum * 0.25;
#endif
}
#endif

void main() {
#if VERTEX_COLOURS
    vec4 base = u_color * v_color;
#else
    vec4 base = u_color;
#endif
#if TEXTURED
    base *= texture(u_texture, v_uv);
#endif
    vec3 rgb = base.rgb;
#if LIT
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 light = u_ambient;
#if SUN
    float facing = max(dot(n, -u_sunDirection), 0.0);
#if SHADOW
    float visible = facing > 0.0 ? mix(1.0, sunVisibility(), u_shadowStrength) : 1.0;
    light += u_sunColor * facing * visible;
#else
    light += u_sunColor * facing;
#endif
#endif
#if LIGHTS
    for (int i = 0; i < u_lightCount; ++i) {
        vec3 toLight = u_lightPosition[i].xyz - v_world;
        float dist = length(toLight);
        vec3 l = toLight / max(dist, 1e-4);
        float fade = clamp(1.0 - dist / u_lightPosition[i].w, 0.0, 1.0);
        fade *= fade;
        if (u_lightColor[i].w > 0.5) { // spot
            float c = dot(-l, u_lightDirection[i].xyz);
            fade *= smoothstep(u_lightDirection[i].w, u_lightColor[i].w - 1.0, c);
        }
        light += u_lightColor[i].rgb * max(dot(n, l), 0.0) * fade;
    }
#endif
    rgb *= light;
#endif
    o_color = vec4(rgb + u_emission, base.a);
}
)";

const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 4) in mat4 a_model;
uniform mat4 u_viewProjection;
void main() { gl_Position = u_viewProjection * a_model * vec4(a_position, 1.0); }
)";

const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

const char* const kOverlayVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_textured;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out float v_textured;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_textured = a_textured;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kOverlayFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
in float v_textured;
uniform sampler2D u_texture;
out vec4 o_color;
// Untextured triangles share a call with textured ones: white for them.
void main() { o_color = mix(vec4(1.0), texture(u_texture, v_uv), v_textured) * v_color; }
)";

GLuint compile(GLenum type, const char* preamble, const char* source) {
    GLuint shader = glCreateShader(type);
    const char* parts[2] = {preamble, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        Log::error(std::string("Shader did not compile: ") + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// preamble: what comes before both sources (the version line of sources without one, #defines).
GLuint link(const char* vertex, const char* fragment, const char* preamble = "") {
    GLuint vs = compile(GL_VERTEX_SHADER, preamble, vertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, preamble, fragment);
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        Log::error(std::string("Shader program did not link: ") + log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

Vec3 normalizedOr(const Vec3& v, const Vec3& fallback) {
    return v.sqrMagnitude() > 1e-12f ? v.normalized() : fallback;
}

// The sun's view: looks along its direction at the centre, GL conventions.
Mat4 sunView(const Vec3& centre, const Vec3& direction, float radius) {
    const Vec3 f = normalizedOr(direction, Vec3(0, -1, 0));
    const Vec3 up = std::abs(f.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Vec3 s = normalizedOr(Vec3::cross(f, up), Vec3(1, 0, 0));
    const Vec3 u = Vec3::cross(s, f);
    const Vec3 eye(centre.x - f.x * radius * 2, centre.y - f.y * radius * 2, centre.z - f.z * radius * 2);
    Mat4 m = Mat4::identity();
    m.m[0] = s.x; m.m[4] = s.y; m.m[8] = s.z;
    m.m[1] = u.x; m.m[5] = u.y; m.m[9] = u.z;
    m.m[2] = -f.x; m.m[6] = -f.y; m.m[10] = -f.z;
    m.m[12] = -Vec3::dot(s, eye);
    m.m[13] = -Vec3::dot(u, eye);
    m.m[14] = Vec3::dot(f, eye);
    return m;
}
Mat4 orthoBox(float half, float nearZ, float farZ) {
    Mat4 m = Mat4::identity();
    m.m[0] = 1.0f / half;
    m.m[5] = 1.0f / half;
    m.m[10] = -2.0f / (farZ - nearZ);
    m.m[14] = -(farZ + nearZ) / (farZ - nearZ);
    return m;
}

struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
    bool colours = false; // has its own vertex colours
    uint64_t version = 0;
    uint64_t content = 0; // changes only when what was uploaded differs
    uint64_t lastUsed = 0;
    // A small mesh uploaded again (particles, glows, text): what it holds,
    // so an upload of the same vertices is skipped.
    bool kept = false; // keptVertices and keptIndices hold what was uploaded last
    std::vector<float> keptVertices;
    std::vector<uint32_t> keptIndices;
};
struct GpuTexture {
    GLuint texture = 0;
    int width = 0, height = 0;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
};
// What a picture was drawn from: keys, versions and settings compared
// exactly, poses within kPoseTolerance. The same inputs draw the same
// pixels, so a picture whose inputs have not changed is kept as it is.
struct Signature {
    std::vector<uint64_t> exact;
    std::vector<float> poses;

    void clear() {
        exact.clear();
        poses.clear();
    }
    void add(uint64_t v) { exact.push_back(v); }
    void addBits(float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        exact.push_back(u);
    }
    void addColor(const Color& c) {
        for (float f : {c.r, c.g, c.b, c.a}) addBits(f);
    }
    void addPose(const float* v, size_t n) { poses.insert(poses.end(), v, v + n); }
    void addPose(const Vec3& v) { poses.insert(poses.end(), {v.x, v.y, v.z}); }
    bool matches(const Signature& o) const {
        if (exact != o.exact || poses.size() != o.poses.size()) return false;
        for (size_t i = 0; i < poses.size(); ++i)
            if (!(std::abs(poses[i] - o.poses[i]) <= kPoseTolerance * std::max(1.0f, std::abs(o.poses[i])))) return false;
        return true;
    }
};

struct GpuTarget {
    GLuint framebuffer = 0, colour = 0, depth = 0;
    int width = 0, height = 0;
    // What its opaque layer (the view's settings, lights and opaque items)
    // and what is blended over it were drawn from. The layer's colour is
    // kept in a second buffer (its depth stays in the target's: blended
    // items write none): while it holds, a view that clears all of the
    // target copies the layer back and draws only what blends over it
    // (smoke, glows, icons), or nothing when that holds too.
    Signature drawn, over;
    bool kept = false;       // drawn, over and the layer hold the picture's inputs
    GLuint layerFramebuffer = 0, layerColour = 0;
    int layerWidth = 0, layerHeight = 0;
    uint64_t content = 1;    // changes whenever its pixels may have
    uint64_t viewFrame = 0;  // the frame a view last drew into it
    bool shared = false;     // more than one view draws into it: never kept
};

// What a main program variant does, as bits.
enum Variant : unsigned {
    kTextured = 1u,
    kLit = 2u,
    kSun = 4u,
    kHardShadow = 8u,
    kSoftShadow = 16u,
    kLights = 32u,
    kVertexColours = 64u, // the mesh has colours of its own, else they are white
    kAllVariants = 128u,
};

std::string variantPreamble(unsigned v) {
    const int shadow = (v & kSoftShadow) ? 2 : (v & kHardShadow) ? 1 : 0;
    return "#version 330 core\n#define TEXTURED " + std::to_string((v & kTextured) ? 1 : 0) + "\n#define LIT " +
           std::to_string((v & kLit) ? 1 : 0) + "\n#define SUN " + std::to_string((v & kSun) ? 1 : 0) +
           "\n#define SHADOW " + std::to_string(shadow) + "\n#define LIGHTS " + std::to_string((v & kLights) ? 1 : 0) +
           "\n#define VERTEX_COLOURS " + std::to_string((v & kVertexColours) ? 1 : 0) + "\n";
}

struct MainProgram {
    GLuint id = 0; // 0: did not build
    struct {
        GLint viewProjection, shadowViewProjection, color, emission, texture, ambient, sunDirection, sunColor,
            shadowMap, shadowTexel, lightCount, lightPosition, lightColor, lightDirection, shadowBias, uvTransform,
            shadowStrength;
    } u{};
    uint64_t view = 0; // the view whose settings it holds
};

// The settings of a view every main program reads.
struct ViewUniforms {
    uint64_t serial = 0;
    Mat4 viewProjection = Mat4::identity();
    Mat4 shadowViewProjection = Mat4::identity();
    Color ambient;
    Vec3 sunDirection{0, -1, 0};
    Color sunColor;
    float shadowTexel = 0.0f;
    float shadowStrength = 1.0f;
    unsigned features = 0; // kSun, kHardShadow or kSoftShadow, kLights
    int lightCount = 0;
    float positions[kMaxLights * 4] = {};
    float colours[kMaxLights * 4] = {};
    float directions[kMaxLights * 4] = {};
};

} // namespace

struct Backend::Impl {
    bool ready = false;
    GLuint depthProgram = 0, overlayProgram = 0;
    std::unordered_map<unsigned, MainProgram> programs; // by variant, built on first use
    GLuint currentProgram = 0;                          // in use by the view's pass
    ViewUniforms viewUniforms;
    GLuint overlayVao = 0, overlayVertices = 0, overlayIndices = 0;
    std::vector<OverlayVertex> overlayScratch; // a frame's overlay as drawn, kept for its capacity
    std::vector<uint32_t> overlayIndexScratch;
    GLint overlayScreen = -1, overlayTexture = -1;
    GLuint instanceBuffer = 0;
    GLuint shadowFramebuffer = 0, shadowMap = 0;
    int shadowResolution = 0;
    // What the shadow map was last drawn from (the casters, the sun's box)
    // and that box: the map is kept while they hold.
    Signature shadowDrawn, signature;
    bool shadowKept = false;
    Mat4 shadowDrawnViewProjection = Mat4::identity();
    GLint shadowFilter = GL_LINEAR; // the shadow map's filter as last set
    GLuint whiteTexture = 0;
    std::unordered_map<ResourceKey, GpuMesh> meshes;
    uint64_t meshesFreed = 0; // unused meshes evicted, ever
    std::unordered_map<ResourceKey, GpuTexture> textures;
    std::unordered_map<ResourceKey, GpuTarget> targets;
    uint64_t frame = 1;
    FrameStats stats;
    std::vector<float> scratch;
    std::vector<float> instances;
    // A view's items by index, the lists kept for their capacity: the
    // shadow pass's casters, the opaque shadow-only items in list order.
    std::vector<uint32_t> casters;
    std::vector<uint32_t> shadowOnly;
    bool dryRun = false;
    bool keepPictures = true;
    struct Batch {
        float reach; // m along the view
        size_t begin, end;
        bool shadowed; // some item reaches into the shadow map's box
    };
    // Off: the batch's program leaves the shadow lookup out (outside the
    // shadow map's box every point is lit).
    bool receivesShadows = true;
    std::vector<Batch> batches; // opaque runs of one mesh and material, in draw order
    // The multisampled screen buffer; pending: views drew into it since the last resolve.
    GLuint msaaFramebuffer = 0, msaaColour = 0, msaaDepth = 0;
    int msaaWidth = 0, msaaHeight = 0, msaaSamples = 0;
    bool msaaPending = false;

    // Binds the multisampled buffer at the surface's size; false when the
    // GPU has none to give.
    bool bindMultisampled(int width, int height, int samples) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples = std::min(samples, static_cast<int>(most));
        if (samples < 2) return false;
        if (!msaaFramebuffer) {
            glGenFramebuffers(1, &msaaFramebuffer);
            glGenRenderbuffers(1, &msaaColour);
            glGenRenderbuffers(1, &msaaDepth);
        }
        if (msaaWidth != width || msaaHeight != height || msaaSamples != samples) {
            glBindRenderbuffer(GL_RENDERBUFFER, msaaColour);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
            glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
            glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColour);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
            msaaWidth = width;
            msaaHeight = height;
            msaaSamples = samples;
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Log::error("The multisampled screen buffer is incomplete; drawing without multisampling");
                msaaSamples = 0;
            }
        }
        if (msaaSamples < 2) return false;
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
        return true;
    }

    GLint depthViewProjection = -1;

    void ensureShadowMap(int resolution) {
        if (shadowMap && shadowResolution == resolution) return;
        shadowKept = false;
        if (!shadowMap) {
            glGenTextures(1, &shadowMap);
            glGenFramebuffers(1, &shadowFramebuffer);
        }
        shadowResolution = resolution;
        shadowFilter = GL_LINEAR;
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }

    // What a key's pixels or vertices are at now: a version that changes with them.
    uint64_t meshContent(ResourceKey key) const {
        auto it = meshes.find(key);
        return it == meshes.end() ? 0 : it->second.content;
    }
    uint64_t textureContent(ResourceKey key) const {
        if (!key) return 0;
        if (auto it = targets.find(key); it != targets.end()) return it->second.content;
        auto it = textures.find(key);
        return it == textures.end() ? 0 : it->second.version;
    }

    // An item as the picture depends on it; with material for the views, without for the shadow map.
    void sign(Signature& sig, const DrawItem& d, bool material) const {
        sig.add(d.mesh);
        sig.add(meshContent(d.mesh));
        sig.add((d.closed ? 1u : 0u) | (d.shadowOnly ? 2u : 0u));
        sig.addPose(d.model.m, 16);
        if (!material) return;
        const MaterialState& m = d.material;
        sig.addColor(m.color);
        sig.addColor(m.emission);
        for (float f : {m.uvTransform.x, m.uvTransform.y, m.uvTransform.z, m.uvTransform.w}) sig.addBits(f);
        sig.add(m.texture);
        sig.add(textureContent(m.texture));
        sig.add((m.transparent ? 1u : 0u) | (m.lit ? 2u : 0u) | (m.castsShadows ? 4u : 0u) | (m.doubleSided ? 8u : 0u));
        sig.add(static_cast<uint64_t>(static_cast<int64_t>(d.sortOrder)));
        sig.addBits(d.boundsRadius);
        sig.addPose(d.boundsCentre);
        sig.poses.push_back(d.viewDepth);
    }

    // The view's settings, its lights and its opaque items (shadow-only ones included).
    void signLayer(Signature& sig, const ViewState& v, const std::vector<DrawItem>& items, size_t opaqueCount,
                   const std::vector<LightState>& lights) const {
        sig.clear();
        sig.addPose(v.view.m, 16);
        sig.addPose(v.projection.m, 16);
        sig.addPose(v.eye);
        sig.addPose(v.forward);
        for (int i = 0; i < 4; ++i) sig.add(static_cast<uint64_t>(v.viewport[i]));
        sig.add((v.clearColor ? 1u : 0u) | (v.clearDepth ? 2u : 0u) | (v.shadows.enabled ? 4u : 0u) |
                (v.shadows.soft ? 8u : 0u));
        sig.addColor(v.clear);
        sig.addColor(v.ambient);
        sig.addBits(v.shadows.distance);
        sig.add(static_cast<uint64_t>(v.shadows.resolution));
        sig.add(lights.size());
        for (const LightState& l : lights) {
            sig.add(static_cast<uint64_t>(l.kind));
            sig.addPose(l.position);
            sig.addPose(l.direction);
            sig.addColor(l.color);
            for (float f : {l.range, l.cosOuter, l.cosInner, l.shadowStrength}) sig.addBits(f);
            sig.add((l.shadows ? 1u : 0u) | (l.softShadows ? 2u : 0u));
        }
        sig.add(opaqueCount);
        for (size_t i = 0; i < opaqueCount; ++i) sign(sig, items[order[i]], true);
        sig.add(shadowOnly.size());
        for (uint32_t index : shadowOnly) sign(sig, items[index], true);
    }
    void signOver(Signature& sig, const std::vector<DrawItem>& items, size_t opaqueCount) const {
        sig.clear();
        sig.add(order.size() - opaqueCount);
        for (size_t i = opaqueCount; i < order.size(); ++i) sign(sig, items[order[i]], true);
    }

    GLuint textureFor(ResourceKey key) {
        if (!key) return whiteTexture;
        if (auto it = targets.find(key); it != targets.end()) return it->second.colour;
        if (auto it = textures.find(key); it != textures.end()) {
            it->second.lastUsed = frame;
            return it->second.texture;
        }
        return whiteTexture;
    }

    // Every item's model matrix into the instance buffer at once, in the
    // items' order: one upload a pass instead of one a draw.
    // A view's draw order as keys over item indices; ties keep list order.
    struct SortKey {
        uint64_t major; // opaque: the mesh; transparent: the sorting order
        uint64_t minor; // opaque: the material's hash; transparent: far to near
        uint32_t index;
        bool operator<(const SortKey& o) const {
            if (major != o.major) return major < o.major;
            if (minor != o.minor) return minor < o.minor;
            return index < o.index;
        }
    };
    std::vector<SortKey> opaqueKeys, transparentKeys; // a view's, kept for their capacity
    std::vector<uint32_t> order; // a view's draw order by item index: opaque, then transparent
    // Each view's sorted keys of the last frame (opaque, transparent), by
    // the view's place in the frame: a view whose keys are the same again
    // (nothing added, gone or changed) is in that order already.
    static constexpr size_t kRememberedViews = 16;
    std::vector<SortKey> lastSorted[kRememberedViews][2];
    std::vector<uint32_t> placeOf; // item index -> place among the last sorted keys

    bool sameKeys(const std::vector<SortKey>& keys, const std::vector<SortKey>& last, size_t itemCount) {
        if (keys.size() != last.size()) return false;
        constexpr uint32_t kNone = ~0u;
        placeOf.assign(itemCount, kNone);
        for (size_t k = 0; k < last.size(); ++k) {
            if (last[k].index >= itemCount) return false;
            placeOf[last[k].index] = static_cast<uint32_t>(k);
        }
        // Indices are unique: every key found in its place means the same set.
        for (const SortKey& key : keys) {
            const uint32_t k = placeOf[key.index];
            if (k == kNone || last[k].major != key.major || last[k].minor != key.minor) return false;
        }
        return true;
    }

    // keys sorted; last holds them sorted afterwards.
    void sortKeys(std::vector<SortKey>& keys, std::vector<SortKey>* last, size_t itemCount) {
        if (last && sameKeys(keys, *last, itemCount)) {
            keys.assign(last->begin(), last->end());
            return;
        }
        std::sort(keys.begin(), keys.end());
        if (last) last->assign(keys.begin(), keys.end());
    }

    static uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull + (h >> 29); }
    static uint64_t bitsOf(float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }
    // Equal materials hash alike; unequal ones that collide only share a
    // sort position (runs still split them by comparing).
    static uint64_t materialHash(const MaterialState& m) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (float f : {m.color.r, m.color.g, m.color.b, m.color.a, m.emission.r, m.emission.g, m.emission.b, m.emission.a,
                        m.uvTransform.x, m.uvTransform.y, m.uvTransform.z, m.uvTransform.w})
            h = mix(h, bitsOf(f));
        h = mix(h, m.texture);
        return mix(h, (m.lit ? 1u : 0u) | (m.castsShadows ? 2u : 0u) | (m.doubleSided ? 4u : 0u));
    }
    // Larger for nearer: a float's bits turned so unsigned order is numeric order, then flipped.
    static uint64_t farFirst(float depth) {
        const uint64_t u = bitsOf(depth);
        const uint64_t ordered = (u & 0x80000000u) ? (~u & 0xFFFFFFFFu) : (u | 0x80000000u);
        return 0xFFFFFFFFu - ordered;
    }

    // The draw order: opaque (by mesh and material) then transparent (by
    // sorting order, far to near); opaque shadow-only items listed in
    // shadowOnly in list order, transparent ones dropped. The items stay
    // where they are.
    void orderItems(const std::vector<DrawItem>& items) {
        opaqueKeys.clear();
        transparentKeys.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            const DrawItem& d = items[i];
            const uint32_t index = static_cast<uint32_t>(i);
            if (d.shadowOnly) {
                if (!d.material.transparent) shadowOnly.push_back(index);
            } else if (d.material.transparent) {
                const uint64_t order = static_cast<uint64_t>(static_cast<int64_t>(d.sortOrder) + (int64_t{1} << 32));
                transparentKeys.push_back({order, farFirst(d.viewDepth), index});
            } else {
                opaqueKeys.push_back({d.mesh, materialHash(d.material), index});
            }
        }
        const size_t view = static_cast<size_t>(stats.views - 1);
        const bool remembered = view < kRememberedViews;
        sortKeys(opaqueKeys, remembered ? &lastSorted[view][0] : nullptr, items.size());
        sortKeys(transparentKeys, remembered ? &lastSorted[view][1] : nullptr, items.size());
        order.clear();
        for (const SortKey& k : opaqueKeys) order.push_back(k.index);
        for (const SortKey& k : transparentKeys) order.push_back(k.index);
    }

    // The listed items' model matrices into the instance buffer at once, in
    // the list's order: one upload a pass instead of one a draw.
    void uploadInstances(const std::vector<DrawItem>& items, const std::vector<uint32_t>& which) {
        instances.resize(which.size() * 16);
        for (size_t k = 0; k < which.size(); ++k)
            std::memcpy(&instances[k * 16], items[which[k]].model.m, 16 * sizeof(float));
        if (dryRun || instances.empty()) return;
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)), instances.data(),
                     GL_STREAM_DRAW);
    }

    // Draws runs of listed items sharing mesh and material (depth only: mesh)
    // as instanced calls; their matrices are in the instance buffer in the
    // list's order (uploadInstances).
    void drawRuns(const std::vector<DrawItem>& items, const std::vector<uint32_t>& which, size_t begin, size_t end,
                  bool depthOnly) {
        size_t i = begin;
        while (i < end) {
            const DrawItem& first = items[which[i]];
            size_t j = i + 1;
            while (j < end && items[which[j]].mesh == first.mesh && (depthOnly || items[which[j]].material == first.material))
                ++j;
            auto mesh = meshes.find(first.mesh);
            if (mesh != meshes.end() && mesh->second.indexCount > 0) {
                mesh->second.lastUsed = frame;
                ++stats.drawCalls;
                stats.triangles += static_cast<int64_t>(mesh->second.indexCount / 3) * static_cast<int64_t>(j - i);
                if (dryRun) {
                    i = j;
                    continue;
                }
                if (!depthOnly && !applyMaterial(first.material, mesh->second.colours)) {
                    i = j;
                    continue;
                }
                glBindVertexArray(mesh->second.vao);
                glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
                for (GLuint c = 0; c < 4; ++c)
                    glVertexAttribPointer(kInstanceAttrib + c, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                          reinterpret_cast<void*>((i * 16 + c * 4) * sizeof(float)));
                glDrawElementsInstanced(GL_TRIANGLES, mesh->second.indexCount, GL_UNSIGNED_INT, nullptr,
                                        static_cast<GLsizei>(j - i));
            }
            i = j;
        }
    }

    MainProgram& program(unsigned variant) {
        auto [it, fresh] = programs.try_emplace(variant);
        MainProgram& p = it->second;
        if (!fresh) return p;
        p.id = link(kMainVertex, kMainFragment, variantPreamble(variant).c_str());
        if (!p.id) {
            Log::error("Main program variant " + std::to_string(variant) + " did not build; its draws are skipped");
            return p;
        }
        auto& u = p.u;
        u.viewProjection = glGetUniformLocation(p.id, "u_viewProjection");
        u.shadowViewProjection = glGetUniformLocation(p.id, "u_shadowViewProjection");
        u.color = glGetUniformLocation(p.id, "u_color");
        u.emission = glGetUniformLocation(p.id, "u_emission");
        u.texture = glGetUniformLocation(p.id, "u_texture");
        u.ambient = glGetUniformLocation(p.id, "u_ambient");
        u.sunDirection = glGetUniformLocation(p.id, "u_sunDirection");
        u.sunColor = glGetUniformLocation(p.id, "u_sunColor");
        u.shadowMap = glGetUniformLocation(p.id, "u_shadowMap");
        u.shadowTexel = glGetUniformLocation(p.id, "u_shadowTexel");
        u.shadowBias = glGetUniformLocation(p.id, "u_shadowBias");
        u.uvTransform = glGetUniformLocation(p.id, "u_uvTransform");
        u.shadowStrength = glGetUniformLocation(p.id, "u_shadowStrength");
        u.lightCount = glGetUniformLocation(p.id, "u_lightCount");
        u.lightPosition = glGetUniformLocation(p.id, "u_lightPosition");
        u.lightColor = glGetUniformLocation(p.id, "u_lightColor");
        u.lightDirection = glGetUniformLocation(p.id, "u_lightDirection");
        glUseProgram(p.id);
        glUniform1i(u.texture, 0);
        glUniform1i(u.shadowMap, kShadowUnit);
        glUniform1f(u.shadowBias, kShadowDepthBias);
        currentProgram = p.id;
        return p;
    }

    // The variant a material needs in the current view.
    unsigned variantFor(const MaterialState& mat, bool vertexColours) const {
        unsigned v = (mat.texture ? kTextured : 0u) | (vertexColours ? kVertexColours : 0u);
        if (mat.lit) v |= kLit | viewUniforms.features;
        if (!receivesShadows) v &= ~(kHardShadow | kSoftShadow);
        return v;
    }

    // Uses the material's program, with the view's settings, and sets the
    // material; false when its program did not build.
    bool applyMaterial(const MaterialState& mat, bool vertexColours) {
        MainProgram& p = program(variantFor(mat, vertexColours));
        if (!p.id) return false;
        if (currentProgram != p.id) {
            glUseProgram(p.id);
            currentProgram = p.id;
        }
        const auto& u = p.u;
        if (p.view != viewUniforms.serial) {
            p.view = viewUniforms.serial;
            const ViewUniforms& v = viewUniforms;
            glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, v.viewProjection.m);
            glUniformMatrix4fv(u.shadowViewProjection, 1, GL_FALSE, v.shadowViewProjection.m);
            glUniform3f(u.ambient, v.ambient.r, v.ambient.g, v.ambient.b);
            glUniform3f(u.sunDirection, v.sunDirection.x, v.sunDirection.y, v.sunDirection.z);
            glUniform3f(u.sunColor, v.sunColor.r, v.sunColor.g, v.sunColor.b);
            glUniform1f(u.shadowTexel, v.shadowTexel);
            glUniform1f(u.shadowStrength, v.shadowStrength);
            glUniform1i(u.lightCount, v.lightCount);
            glUniform4fv(u.lightPosition, kMaxLights, v.positions);
            glUniform4fv(u.lightColor, kMaxLights, v.colours);
            glUniform4fv(u.lightDirection, kMaxLights, v.directions);
        }
        glUniform4f(u.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
        glUniform3f(u.emission, mat.emission.r, mat.emission.g, mat.emission.b);
        glUniform4f(u.uvTransform, mat.uvTransform.x, mat.uvTransform.y, mat.uvTransform.z, mat.uvTransform.w);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textureFor(mat.texture));
        if (mat.doubleSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        return true;
    }

    // The casters' depths from the sun into the shadow map; casters lists
    // the closed meshes' items first.
    void drawShadowMap(const std::vector<DrawItem>& items, size_t closedCount, const Mat4& viewProjection) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glViewport(0, 0, shadowResolution, shadowResolution);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        if (!dryRun) glClear(GL_DEPTH_BUFFER_BIT);
        // Slope-scaled offset: surfaces at a grazing angle to the sun do not shadow themselves.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(kShadowSlopeOffset, kShadowUnitsOffset);
        glUseProgram(depthProgram);
        glUniformMatrix4fv(depthViewProjection, 1, GL_FALSE, viewProjection.m);
        // Grouping by mesh alone: the depth pass needs no material. Closed
        // meshes with the faces away from the light culled: half their
        // triangles, the same depths.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW); // the sun's view mirrors x against a camera's: front faces turn anticlockwise
        uploadInstances(items, casters);
        drawRuns(items, casters, 0, closedCount, true);
        glDisable(GL_CULL_FACE); // thin walls and quads cast from both sides
        drawRuns(items, casters, closedCount, casters.size(), true);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    void setupVertexArray(GpuMesh& mesh) {
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
        const GLsizei stride = kFloatsPerVertex * sizeof(float);
        const int sizes[4] = {3, 3, 2, 4};
        size_t offset = 0;
        for (GLuint a = 0; a < 4; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
            offset += static_cast<size_t>(sizes[a]) * sizeof(float);
        }
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        for (GLuint c = 0; c < 4; ++c) {
            const GLuint a = kInstanceAttrib + c;
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                  reinterpret_cast<void*>(static_cast<size_t>(c) * 4 * sizeof(float)));
            glVertexAttribDivisor(a, 1);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
        glBindVertexArray(0);
    }

    void deleteMesh(GpuMesh& mesh) {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vertices);
        glDeleteBuffers(1, &mesh.indices);
    }
    void deleteTarget(GpuTarget& t) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.colour);
        glDeleteRenderbuffers(1, &t.depth);
        glDeleteFramebuffers(1, &t.layerFramebuffer);
        glDeleteRenderbuffers(1, &t.layerColour);
    }

    // Copies the colour between a target and its kept layer; false when
    // the layer buffer cannot be had.
    bool copyLayer(GpuTarget& t, bool toLayer) {
        if (!t.layerFramebuffer) {
            glGenFramebuffers(1, &t.layerFramebuffer);
            glGenRenderbuffers(1, &t.layerColour);
        }
        if (t.layerWidth != t.width || t.layerHeight != t.height) {
            glBindRenderbuffer(GL_RENDERBUFFER, t.layerColour);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, t.width, t.height);
            glBindFramebuffer(GL_FRAMEBUFFER, t.layerFramebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.layerColour);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Log::error("A render texture's kept layer is incomplete; it is drawn in full every time");
                glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
                return false;
            }
            t.layerWidth = t.width;
            t.layerHeight = t.height;
        }
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, toLayer ? t.framebuffer : t.layerFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, toLayer ? t.layerFramebuffer : t.framebuffer);
        glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        return true;
    }
};

Backend::Backend() : m(std::make_unique<Impl>()) {}

Backend::~Backend() {
    if (!m->ready) return;
    for (auto& [k, mesh] : m->meshes) m->deleteMesh(mesh);
    for (auto& [k, t] : m->textures) glDeleteTextures(1, &t.texture);
    for (auto& [k, t] : m->targets) m->deleteTarget(t);
    glDeleteTextures(1, &m->whiteTexture);
    glDeleteTextures(1, &m->shadowMap);
    glDeleteFramebuffers(1, &m->shadowFramebuffer);
    glDeleteBuffers(1, &m->instanceBuffer);
    glDeleteFramebuffers(1, &m->msaaFramebuffer);
    glDeleteRenderbuffers(1, &m->msaaColour);
    glDeleteRenderbuffers(1, &m->msaaDepth);
    for (auto& [v, p] : m->programs) glDeleteProgram(p.id);
    glDeleteProgram(m->depthProgram);
    glDeleteProgram(m->overlayProgram);
    glDeleteVertexArrays(1, &m->overlayVao);
    glDeleteBuffers(1, &m->overlayVertices);
    glDeleteBuffers(1, &m->overlayIndices);
}

bool Backend::ready() const { return m->ready; }
void Backend::setKeepPictures(bool keep) {
    m->keepPictures = keep;
    m->shadowKept = false;
    for (auto& [key, t] : m->targets) t.kept = false;
}

void Backend::setDryRun(bool dryRun) {
    m->dryRun = dryRun;
    // Pictures kept from before hold what was drawn then; a dry run draws nothing.
    m->shadowKept = false;
    for (auto& [key, t] : m->targets) t.kept = false;
}
const FrameStats& Backend::stats() const { return m->stats; }

bool Backend::init() {
    if (m->ready) return true;
    // The variant with everything shows at once whether the sources build here.
    const bool main = m->program(kAllVariants - 1).id != 0;
    m->depthProgram = link(kDepthVertex, kDepthFragment);
    m->overlayProgram = link(kOverlayVertex, kOverlayFragment);
    if (!main || !m->depthProgram || !m->overlayProgram) return false;
    m->overlayScreen = glGetUniformLocation(m->overlayProgram, "u_screen");
    m->overlayTexture = glGetUniformLocation(m->overlayProgram, "u_texture");
    glGenVertexArrays(1, &m->overlayVao);
    glGenBuffers(1, &m->overlayVertices);
    glGenBuffers(1, &m->overlayIndices);
    glBindVertexArray(m->overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, m->overlayVertices);
    constexpr GLsizei kOverlayStride = sizeof(OverlayVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kOverlayStride, reinterpret_cast<void*>(offsetof(OverlayVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kOverlayStride, reinterpret_cast<void*>(offsetof(OverlayVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kOverlayStride,
                          reinterpret_cast<void*>(offsetof(OverlayVertex, rgba)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, kOverlayStride, reinterpret_cast<void*>(offsetof(OverlayVertex, textured)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->overlayIndices);
    glBindVertexArray(0);
    m->depthViewProjection = glGetUniformLocation(m->depthProgram, "u_viewProjection");

    glGenBuffers(1, &m->instanceBuffer);
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m->whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m->whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m->ready = true;
    return true;
}

void Backend::beginFrame() {
    m->stats = FrameStats{};
    ++m->frame;
}

void Backend::endFrame() {
    const uint64_t now = m->frame;
    for (auto it = m->meshes.begin(); it != m->meshes.end();) {
        if (now - it->second.lastUsed > kEvictAfterFrames) {
            m->deleteMesh(it->second);
            it = m->meshes.erase(it);
            ++m->meshesFreed;
        } else {
            ++it;
        }
    }
    for (auto it = m->textures.begin(); it != m->textures.end();) {
        if (now - it->second.lastUsed > kEvictAfterFrames) {
            glDeleteTextures(1, &it->second.texture);
            it = m->textures.erase(it);
        } else {
            ++it;
        }
    }
}

uint64_t Backend::meshesFreed() const { return m->meshesFreed; }

bool Backend::meshCurrent(ResourceKey key, uint64_t version) {
    auto it = m->meshes.find(key);
    if (it == m->meshes.end() || it->second.version != version) return false;
    it->second.lastUsed = m->frame;
    return true;
}

bool Backend::textureCurrent(ResourceKey key, uint64_t version) {
    auto it = m->textures.find(key);
    if (it == m->textures.end() || it->second.version != version) return false;
    it->second.lastUsed = m->frame;
    return true;
}

void Backend::updateMesh(ResourceKey key, uint64_t version, const MeshArrays& a) {
    if (!m->ready || !key) return;
    auto [it, fresh] = m->meshes.try_emplace(key);
    GpuMesh& mesh = it->second;
    mesh.lastUsed = m->frame;
    if (!fresh && mesh.version == version) return;
    if (fresh) {
        glGenVertexArrays(1, &mesh.vao);
        glGenBuffers(1, &mesh.vertices);
        glGenBuffers(1, &mesh.indices);
        m->setupVertexArray(mesh);
    }
    mesh.version = version;
    std::vector<float>& v = m->scratch;
    v.resize(a.vertexCount * kFloatsPerVertex);
    for (size_t i = 0; i < a.vertexCount; ++i) {
        float* out = &v[i * kFloatsPerVertex];
        const Vec3 p = a.positions[i];
        const Vec3 n = a.normals ? a.normals[i] : Vec3(0, 1, 0);
        const Vec2 uv = a.uvs ? a.uvs[i] : Vec2();
        const Color c = a.colors ? a.colors[i] : Color::white();
        const float vals[kFloatsPerVertex] = {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
        std::memcpy(out, vals, sizeof vals);
    }
    // Indices past the vertex array would read outside the buffer on some drivers.
    size_t valid = 0;
    for (size_t i = 0; i + 2 < a.indexCount; i += 3)
        if (a.indices[i] < a.vertexCount && a.indices[i + 1] < a.vertexCount && a.indices[i + 2] < a.vertexCount)
            valid += 3;
    std::vector<uint32_t> indices;
    const uint32_t* idx = a.indices;
    if (valid != a.indexCount - a.indexCount % 3 || a.indexCount % 3) {
        Log::warning("Mesh " + std::to_string(key) + " has triangles outside its vertices; they are dropped");
        indices.reserve(valid);
        for (size_t i = 0; i + 2 < a.indexCount; i += 3)
            if (a.indices[i] < a.vertexCount && a.indices[i + 1] < a.vertexCount && a.indices[i + 2] < a.vertexCount)
                indices.insert(indices.end(), {a.indices[i], a.indices[i + 1], a.indices[i + 2]});
        idx = indices.data();
    }
    // The same vertices again (a glow or smoke puff that did not move): nothing to send.
    const bool colours = a.colors != nullptr;
    const bool small = v.size() <= kKeptMeshFloats;
    if (mesh.kept && small && colours == mesh.colours && v == mesh.keptVertices &&
        mesh.keptIndices.size() == valid && std::equal(idx, idx + valid, mesh.keptIndices.begin()))
        return;
    mesh.kept = !fresh && small;
    if (mesh.kept) {
        mesh.keptVertices = v;
        mesh.keptIndices.assign(idx, idx + valid);
    } else {
        mesh.keptVertices.clear();
        mesh.keptIndices.clear();
    }
    mesh.colours = colours;
    ++mesh.content;
    ++m->stats.meshUploads;
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(valid * sizeof(uint32_t)), idx, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    mesh.indexCount = static_cast<GLsizei>(valid);
}

void Backend::updateTexture(ResourceKey key, uint64_t version, int width, int height, const uint8_t* rgba, bool smooth,
                            bool repeat, bool mipmaps, int firstMip) {
    if (!m->ready || !key || width <= 0 || height <= 0 || !rgba) return;
    auto [it, fresh] = m->textures.try_emplace(key);
    GpuTexture& t = it->second;
    t.lastUsed = m->frame;
    if (!fresh && t.version == version) return;
    if (fresh) glGenTextures(1, &t.texture);
    t.version = version;
    t.width = width;
    t.height = height;
    ++m->stats.textureUploads;
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        int levels = 0; // below the full size
        for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::clamp(firstMip, 0, levels));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void Backend::updateTarget(ResourceKey key, int width, int height) {
    if (!m->ready || !key) return;
    width = std::max(1, width);
    height = std::max(1, height);
    auto [it, fresh] = m->targets.try_emplace(key);
    GpuTarget& t = it->second;
    if (!fresh && t.width == width && t.height == height) return;
    t.kept = false;
    ++t.content;
    if (fresh) {
        glGenFramebuffers(1, &t.framebuffer);
        glGenTextures(1, &t.colour);
        glGenRenderbuffers(1, &t.depth);
    }
    t.width = width;
    t.height = height;
    glBindTexture(GL_TEXTURE_2D, t.colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::error("Render texture framebuffer " + std::to_string(key) + " is incomplete");
        return;
    }
    // New storage holds whatever the driver left there: start transparent, so a
    // texture shown before its camera draws shows nothing rather than white or garbage.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Backend::releaseTarget(ResourceKey key) {
    auto it = m->targets.find(key);
    if (it == m->targets.end()) return;
    m->deleteTarget(it->second);
    m->targets.erase(it);
}

void Backend::drawView(RenderSurface& surface, const ViewState& view, std::vector<DrawItem>& items,
                       const std::vector<LightState>& lights) {
    if (!m->ready) return;
    ++m->stats.views;
    Impl& s = *m;

    // Shadow-only items (opaque ones: a transparent item casts no shadow) go
    // to the shadow pass alone. Opaque first, grouped by mesh and material;
    // then transparent back to front. Sorted as keys over indices, moved once.
    std::vector<uint32_t>& shadowOnly = s.shadowOnly;
    shadowOnly.clear();
    s.orderItems(items);
    const std::vector<uint32_t>& order = s.order;
    const size_t opaqueCount = s.opaqueKeys.size();

    // A target's picture: kept as it is when this view would draw it again
    // from the same inputs; its opaque layer copied back when only what
    // blends over it changed.
    GpuTarget* target = nullptr;
    bool keepable = false, restoreLayer = false;
    if (view.target) {
        auto it = s.targets.find(view.target);
        if (it == s.targets.end()) return;
        target = &it->second;
        if (target->viewFrame == s.frame) target->shared = true; // another view drew into it this frame
        target->viewFrame = s.frame;
        keepable = s.keepPictures && !s.dryRun && !target->shared && view.clearColor && view.clearDepth &&
                   view.viewport[0] == 0 && view.viewport[1] == 0 && view.viewport[2] == target->width &&
                   view.viewport[3] == target->height;
        if (keepable) {
            s.signLayer(s.signature, view, items, opaqueCount, lights);
            restoreLayer = target->kept && s.signature.matches(target->drawn);
            if (!restoreLayer) std::swap(target->drawn, s.signature);
            s.signOver(s.signature, items, opaqueCount);
            if (restoreLayer && s.signature.matches(target->over)) {
                ++s.stats.picturesKept;
                return;
            }
            std::swap(target->over, s.signature);
        }
        target->kept = false; // until the layer is kept below
        ++target->content;
    }

    // The sun and its shadow map.
    const LightState* sun = nullptr;
    for (const LightState& l : lights)
        if (l.kind == LightState::Kind::Directional && (!sun || (l.shadows && !sun->shadows))) sun = &l;
    const bool shadowsOn = sun && sun->shadows && view.shadows.enabled && view.shadows.resolution > 0 &&
                           view.shadows.distance > 0.0f;
    Mat4 shadowViewProjection = Mat4::identity();
    // Whether an item's bounds reach into the shadow map's box (orthographic:
    // a sphere does when its centre is within its radius of it); unknown
    // bounds always do.
    float boxHalf = 1.0f, boxDepth = 1.0f; // m: the box's half side, its near to far
    const auto inShadowBox = [&](const DrawItem& item) {
        if (item.boundsRadius < 0.0f) return true;
        const Vec3 c = shadowViewProjection.multiplyPoint3x4(item.boundsCentre);
        const float side = 1.0f + item.boundsRadius / boxHalf;
        const float depth = 1.0f + 2.0f * item.boundsRadius / boxDepth;
        return std::abs(c.x) <= side && std::abs(c.y) <= side && std::abs(c.z) <= depth;
    };
    if (shadowsOn) {
        s.ensureShadowMap(view.shadows.resolution);
        const float radius = view.shadows.distance * 0.5f;
        const Vec3 centre(view.eye.x + view.forward.x * radius, view.eye.y + view.forward.y * radius,
                          view.eye.z + view.forward.z * radius);
        shadowViewProjection = orthoBox(radius, 0.1f, radius * 4.0f) * sunView(centre, sun->direction, radius);
        std::vector<uint32_t>& casters = s.casters;
        casters.clear();
        boxHalf = radius;
        boxDepth = radius * 4.0f - 0.1f;
        // Closed meshes first: the depth pass culls their faces away from the light.
        const auto addCasters = [&](bool closed) {
            const auto add = [&](uint32_t index) {
                const DrawItem& item = items[index];
                if (item.closed == closed && item.material.castsShadows && item.material.lit && inShadowBox(item))
                    casters.push_back(index);
            };
            for (size_t i = 0; i < opaqueCount; ++i) add(order[i]);
            for (uint32_t index : shadowOnly) add(index);
        };
        addCasters(true);
        const size_t closedCount = casters.size();
        addCasters(false);
        Signature& sig = s.signature;
        sig.clear();
        sig.add(static_cast<uint64_t>(s.shadowResolution));
        sig.addPose(shadowViewProjection.m, 16);
        sig.add(casters.size());
        for (uint32_t c : casters) s.sign(sig, items[c], false);
        if (s.keepPictures && s.shadowKept && sig.matches(s.shadowDrawn)) {
            ++s.stats.shadowMapsKept;
            shadowViewProjection = s.shadowDrawnViewProjection; // what the map was drawn with
        } else {
            std::swap(s.shadowDrawn, sig);
            s.shadowKept = !s.dryRun;
            s.shadowDrawnViewProjection = shadowViewProjection;
            s.drawShadowMap(items, closedCount, shadowViewProjection);
        }
    }
    // The view's target.
    if (target) {
        glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
        if (restoreLayer && !s.copyLayer(*target, false)) {
            restoreLayer = false;
            keepable = false;
        }
    } else {
        surface.bindForDrawing();
        if (view.samples > 1) {
            if (s.bindMultisampled(surface.width(), surface.height(), view.samples)) s.msaaPending = true;
            else surface.bindForDrawing();
        }
    }
    glViewport(view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]);
    glEnable(GL_SCISSOR_TEST);
    glScissor(view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]);
    glDepthMask(GL_TRUE);
    GLbitfield clear = 0;
    if (view.clearColor) {
        glClearColor(view.clear.r, view.clear.g, view.clear.b, view.clear.a);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    if (view.clearDepth) clear |= GL_DEPTH_BUFFER_BIT;
    if (restoreLayer) clear = 0; // the layer covers all of it
    if (clear && !s.dryRun) glClear(clear);

    // The view's settings reach each program as the view first uses it.
    ViewUniforms& vu = s.viewUniforms;
    ++vu.serial;
    vu.viewProjection = view.projection * view.view;
    vu.shadowViewProjection = shadowViewProjection;
    vu.ambient = view.ambient;
    vu.shadowTexel = shadowsOn ? 1.0f / static_cast<float>(s.shadowResolution) : 0.0f;
    vu.shadowStrength = sun ? std::clamp(sun->shadowStrength, 0.0f, 1.0f) : 1.0f;
    vu.features = 0;
    if (sun) {
        vu.features |= kSun;
        vu.sunDirection = normalizedOr(sun->direction, Vec3(0, -1, 0));
        vu.sunColor = sun->color;
        if (shadowsOn) vu.features |= sun->softShadows && view.shadows.soft ? kSoftShadow : kHardShadow;
    }
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadowsOn ? s.shadowMap : 0);
    if (shadowsOn) {
        // A hard shadow's one lookup reads one texel; a soft one's taps each
        // filter between four (a software rasteriser pays for every read).
        const GLint filter = (vu.features & kSoftShadow) ? GL_LINEAR : GL_NEAREST;
        if (s.shadowFilter != filter) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            s.shadowFilter = filter;
        }
    }
    int count = 0;
    std::fill(std::begin(vu.positions), std::end(vu.positions), 0.0f);
    std::fill(std::begin(vu.colours), std::end(vu.colours), 0.0f);
    std::fill(std::begin(vu.directions), std::end(vu.directions), 0.0f);
    for (const LightState& l : lights) {
        if (l.kind == LightState::Kind::Directional || count == kMaxLights) continue;
        const Vec3 d = normalizedOr(l.direction, Vec3(0, 0, 1));
        const float p[4] = {l.position.x, l.position.y, l.position.z, std::max(l.range, 1e-3f)};
        // w of the colour flags a spot and carries 1 + cos(inner).
        const float c[4] = {l.color.r, l.color.g, l.color.b,
                            l.kind == LightState::Kind::Spot ? 1.0f + std::max(l.cosInner, l.cosOuter + 1e-3f) : 0.0f};
        const float dir[4] = {d.x, d.y, d.z, l.cosOuter};
        std::memcpy(&vu.positions[count * 4], p, sizeof p);
        std::memcpy(&vu.colours[count * 4], c, sizeof c);
        std::memcpy(&vu.directions[count * 4], dir, sizeof dir);
        ++count;
    }
    vu.lightCount = count;
    if (count > 0) vu.features |= kLights;
    s.currentProgram = 0; // the shadow pass or the overlay used another

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    // Batches nearest first, so the depth test spares the fragments they
    // hide; a batch counts at its farthest reach, which puts the ground and
    // other large surfaces that everything stands on last.
    s.batches.clear();
    for (size_t i = 0; i < opaqueCount;) {
        size_t j = i + 1;
        const DrawItem& first = items[order[i]];
        float reach = first.viewDepth + std::max(first.boundsRadius, 0.0f);
        bool shadowed = shadowsOn && inShadowBox(first);
        while (j < opaqueCount && items[order[j]].mesh == first.mesh && items[order[j]].material == first.material) {
            const DrawItem& next = items[order[j]];
            reach = std::min(reach, next.viewDepth + std::max(next.boundsRadius, 0.0f));
            shadowed = shadowed || (shadowsOn && inShadowBox(next));
            ++j;
        }
        s.batches.push_back({reach, i, j, shadowed});
        i = j;
    }
    std::stable_sort(s.batches.begin(), s.batches.end(),
                     [](const Impl::Batch& a, const Impl::Batch& b) { return a.reach < b.reach; });
    s.uploadInstances(items, order);
    if (restoreLayer) {
        ++s.stats.layersKept;
    } else {
        for (const Impl::Batch& b : s.batches) {
            s.receivesShadows = b.shadowed;
            s.drawRuns(items, order, b.begin, b.end, false);
        }
    }
    s.receivesShadows = true;
    if (keepable) {
        target->kept = restoreLayer || s.copyLayer(*target, true);
        glEnable(GL_SCISSOR_TEST);
    }

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    s.drawRuns(items, order, opaqueCount, order.size(), false);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

void Backend::resolveScreen(RenderSurface& surface) {
    if (!m->ready || !m->msaaPending) return;
    m->msaaPending = false;
    if (m->dryRun) return;
    surface.bindForDrawing();
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m->msaaFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
    glDisable(GL_SCISSOR_TEST);
    const int w = std::min(m->msaaWidth, surface.width()), h = std::min(m->msaaHeight, surface.height());
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    surface.bindForDrawing();
}

void Backend::drawOverlay(RenderSurface& surface, const std::vector<OverlayVertex>& vertices,
                          const std::vector<uint32_t>& indices, const std::vector<OverlayCommand>& commands) {
    if (!m->ready || commands.empty() || vertices.empty()) return;
    Impl& s = *m;
    // Valid commands merged into calls: a run shares its clipping, and its
    // commands are untextured or share one texture, whose untextured
    // vertices are told to draw white.
    std::vector<OverlayVertex>& verts = s.overlayScratch;
    verts = vertices;
    struct Call {
        const OverlayCommand* first;
        ResourceKey texture;
        size_t begin, end; // into order
    };
    std::vector<uint32_t>& order = s.overlayIndexScratch;
    order.clear();
    std::vector<Call> calls;
    for (const OverlayCommand& c : commands) {
        if (c.indexCount == 0 || static_cast<size_t>(c.firstIndex) + c.indexCount > indices.size()) continue;
        // An index past the vertices would read outside the buffer.
        if (std::any_of(indices.begin() + c.firstIndex, indices.begin() + c.firstIndex + c.indexCount,
                        [&](uint32_t i) { return i >= vertices.size(); }))
            continue;
        const bool joins = !calls.empty() && [&] {
            const OverlayCommand& f = *calls.back().first;
            if (f.clipped != c.clipped) return false;
            if (c.clipped && !std::equal(std::begin(f.scissor), std::end(f.scissor), std::begin(c.scissor))) return false;
            return !c.texture || !calls.back().texture || c.texture == calls.back().texture;
        }();
        if (!joins) {
            calls.push_back({&c, c.texture, order.size(), order.size()});
        } else if (c.texture && !calls.back().texture) {
            calls.back().texture = c.texture;
        }
        order.insert(order.end(), indices.begin() + c.firstIndex, indices.begin() + c.firstIndex + c.indexCount);
        calls.back().end = order.size();
    }
    // Untextured commands inside a textured call draw white.
    for (const OverlayCommand& c : commands)
        if (!c.texture && static_cast<size_t>(c.firstIndex) + c.indexCount <= indices.size())
            for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i)
                if (indices[i] < verts.size()) verts[indices[i]].textured = 0;
    if (s.dryRun) {
        s.stats.drawCalls += static_cast<int>(calls.size());
        return;
    }
    if (calls.empty()) return;

    surface.bindForDrawing();
    glViewport(0, 0, surface.width(), surface.height());
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(s.overlayProgram);
    glUniform2f(s.overlayScreen, static_cast<float>(surface.width()), static_cast<float>(surface.height()));
    glUniform1i(s.overlayTexture, 0);
    glBindVertexArray(s.overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.overlayVertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(OverlayVertex)), verts.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(order.size() * sizeof(uint32_t)), order.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const Call& call : calls) {
        const OverlayCommand& c = *call.first;
        if (c.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(c.scissor[0], c.scissor[1], std::max(0, c.scissor[2]), std::max(0, c.scissor[3]));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, s.textureFor(call.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(call.end - call.begin), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(call.begin * sizeof(uint32_t)));
        ++s.stats.drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

std::vector<uint8_t> Backend::readTarget(ResourceKey key, int* width, int* height) {
    auto it = m->targets.find(key);
    if (it == m->targets.end()) return {};
    const GpuTarget& t = it->second;
    std::vector<uint8_t> rgba(static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const size_t row = static_cast<size_t>(t.width) * 4;
    for (int y = 0; y < t.height / 2; ++y)
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y + 1) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(t.height - 1 - y) * row));
    if (width) *width = t.width;
    if (height) *height = t.height;
    return rgba;
}

} // namespace platform::gl
