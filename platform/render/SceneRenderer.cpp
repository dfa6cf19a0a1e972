#include "platform/render/SceneRenderer.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/render/Render.h"
#include "platform/render/RenderChanges.h"
#include "platform/render/RenderSurface.h"
#include "platform/render/Overlay.h"
#include "platform/render/gl/GlBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace platform {
namespace {

constexpr int kMaxSubMeshes = 255;          // per mesh key range
constexpr uint64_t kSweepEveryFrames = 64;  // caches of things gone are forgotten this often
constexpr uint64_t kGeneratedKeys = 1ull << 63; // keys of geometry the renderer builds itself
constexpr uint64_t kContentKeys = 1ull << 62;   // keys of meshes by content hash
constexpr uint64_t kMipLimits = 4;          // texture mipmap limits 0..3
constexpr int kTransparentFromQueue = 2500; // render queues at or above blend
constexpr int kDefaultFontPx = 13;          // TextMesh font size 0
constexpr float kMinRasterPx = 48.0f;       // glyphs are rasterised at least this large, then scaled
constexpr Color kDefaultParticleColor{1, 1, 1, 1};

gl::ResourceKey meshKey(const Mesh& mesh, int subMesh) {
    return (mesh.instanceId() << 8) | static_cast<uint64_t>(subMesh);
}
gl::ResourceKey textureKey(const Texture& texture) { return texture.instanceId() << 8; }

int shadowPixels(ShadowResolution r) {
    switch (r) {
    case ShadowResolution::Low: return 512;
    case ShadowResolution::Medium: return 1024;
    case ShadowResolution::High: return 2048;
    case ShadowResolution::VeryHigh: return 4096;
    }
    return 1024;
}

// Sprites, text and particles: colour and texture only, blended, both sides, no shadow.
void makeFlatBlended(gl::MaterialState& m) {
    m.lit = false;
    m.transparent = true;
    m.castsShadows = false;
    m.doubleSided = true;
}

// Geometry the renderer builds itself; normals are not needed (unlit).
gl::MeshArrays arraysOf(const std::vector<Vec3>& positions, const std::vector<Vec2>& uvs,
                        const std::vector<Color>& colours, const std::vector<uint32_t>& indices) {
    gl::MeshArrays a;
    a.positions = positions.data();
    a.vertexCount = positions.size();
    if (uvs.size() == positions.size()) a.uvs = uvs.data();
    if (colours.size() == positions.size()) a.colors = colours.data();
    a.indices = indices.data();
    a.indexCount = indices.size();
    return a;
}

// Anchor as fractions of the text block: x from the left, y from the top.
void anchorFractions(TextAnchor a, float* x, float* y) {
    const int i = static_cast<int>(a);
    *x = static_cast<float>(i % 3) * 0.5f;
    *y = static_cast<float>(i / 3) * 0.5f;
}

TextAnchor lineAlignment(TextAlignment a) {
    switch (a) {
    case TextAlignment::Left: return TextAnchor::UpperLeft;
    case TextAlignment::Center: return TextAnchor::UpperCenter;
    case TextAlignment::Right: return TextAnchor::UpperRight;
    }
    return TextAnchor::UpperLeft;
}

} // namespace

struct SceneRenderer::Impl {
    gl::Backend backend;
    std::unique_ptr<Mesh> spriteQuad;
    std::vector<uint32_t> indexScratch;
    RenderList list;                     // the frame's, kept for its capacity
    std::vector<gl::DrawItem> items;     // a view's, likewise
    std::vector<gl::LightState> viewLights;

    // Text layouts by text mesh, rebuilt when its version or the atlas changes.
    struct TextEntry {
        Ref<TextMesh> owner;
        uint64_t version = 0;
        uint64_t atlasVersion = 0;
        gl::ResourceKey key = 0;
        float metresPerPixel = 0.0f; // layout pixels to the object's units
    };
    std::unordered_map<uint64_t, TextEntry> texts;
    // Last frame's text meshes and their entries (the map keeps its
    // elements in place), so an unchanged list finds them without a lookup.
    std::vector<TextMesh*> lastTexts;
    std::vector<TextEntry*> lastTextEntries;

    void prepareTexts(const RenderList& list) {
        if (list.textMeshes == lastTexts) return;
        lastTexts = list.textMeshes;
        lastTextEntries.resize(lastTexts.size());
        for (size_t i = 0; i < lastTexts.size(); ++i) lastTextEntries[i] = &texts[lastTexts[i]->instanceId()];
    }
    // Camera-facing quads, a mesh per camera: each view's stays as it was
    // while nothing moves, so it is not sent again.
    std::unordered_map<uint64_t, std::unordered_map<uint64_t, gl::ResourceKey>> particleKeys; // by camera, then system
    std::unique_ptr<Texture2D> flareGlow; // soft round sprite of the lens flares, made on first use
    std::unordered_map<uint64_t, gl::ResourceKey> flareKeys; // by camera
    std::unordered_map<uint64_t, Ref<RenderTexture>> targets;
    uint64_t nextGenerated = 1;
    uint64_t particleVersion = 0;

    DrawList2D overlay;
    std::vector<gl::OverlayVertex> overlayVertices;
    std::vector<gl::OverlayCommand> overlayCommands;

    // The interface's overlay, one more pass over the cameras' picture.
    void drawOverlay(RenderSurface& surface) {
        const Overlay::Builder build = Overlay::builder();
        if (!build) return;
        build(overlay);
        if (overlay.empty()) return;
        overlayVertices.resize(overlay.vertices.size());
        for (size_t i = 0; i < overlay.vertices.size(); ++i) {
            const DrawVertex2D& v = overlay.vertices[i];
            gl::OverlayVertex& o = overlayVertices[i];
            o.x = v.position.x;
            o.y = v.position.y;
            o.u = v.uv.x;
            o.v = v.uv.y;
            o.rgba[0] = v.color.r;
            o.rgba[1] = v.color.g;
            o.rgba[2] = v.color.b;
            o.rgba[3] = v.color.a;
        }
        overlayCommands.clear();
        for (const DrawCommand2D& c : overlay.commands) {
            gl::OverlayCommand o;
            // The backend only reads the pixels; the list hands out const textures.
            o.texture = textureFor(const_cast<Texture*>(c.texture));
            o.firstIndex = c.firstIndex;
            o.indexCount = c.indexCount;
            o.clipped = c.clipped;
            if (c.clipped) {
                o.scissor[0] = static_cast<int>(std::floor(c.scissor.x));
                o.scissor[1] = static_cast<int>(std::floor(c.scissor.y));
                o.scissor[2] = static_cast<int>(std::ceil(c.scissor.xMax())) - o.scissor[0];
                o.scissor[3] = static_cast<int>(std::ceil(c.scissor.yMax())) - o.scissor[1];
            }
            overlayCommands.push_back(o);
        }
        backend.drawOverlay(surface, overlayVertices, overlay.indices, overlayCommands);
    }

    gl::ResourceKey generatedKey() { return kGeneratedKeys | (nextGenerated++ << 8); }

    // GPU meshes by content: copies of one mesh (every car built from the
    // same data owns its own) share one upload and one batch. A sub-mesh's
    // key is looked up again only when its mesh's version changes.
    struct SubMeshEntry {
        Ref<Mesh> mesh; // to forget meshes that are gone
        uint64_t version = 0;
        gl::ResourceKey content = 0;
    };
    std::unordered_map<gl::ResourceKey, SubMeshEntry> contentOf;

    static uint64_t hashBytes(uint64_t h, const void* data, size_t bytes) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull; // FNV-1a
        return h;
    }
    template <class T>
    static uint64_t hashVector(uint64_t h, const std::vector<T>& v) {
        const uint64_t count = v.size();
        h = hashBytes(h, &count, sizeof count);
        return v.empty() ? h : hashBytes(h, v.data(), v.size() * sizeof(T));
    }

    gl::ResourceKey meshFor(const Mesh& mesh, int sub) {
        SubMeshEntry& e = contentOf[meshKey(mesh, sub)];
        if (e.content && e.version == mesh.version() && backend.meshCurrent(e.content, 1)) return e.content;
        const std::vector<int>& tris = mesh.triangles(sub);
        uint64_t h = 14695981039346656037ull;
        h = hashVector(h, mesh.vertices());
        h = hashVector(h, mesh.normals());
        h = hashVector(h, mesh.uv());
        h = hashVector(h, mesh.colors());
        h = hashVector(h, tris);
        e.mesh = Ref<Mesh>(const_cast<Mesh*>(&mesh));
        e.version = mesh.version();
        e.content = kContentKeys | (h & ~kGeneratedKeys & ~kContentKeys);
        if (backend.meshCurrent(e.content, 1)) return e.content; // a copy uploaded it already
        indexScratch.assign(tris.begin(), tris.end()); // negative indices wrap past the vertices: dropped
        gl::MeshArrays a;
        a.positions = mesh.vertices().data();
        a.vertexCount = mesh.vertices().size();
        if (mesh.normals().size() == a.vertexCount) a.normals = mesh.normals().data();
        if (mesh.uv().size() == a.vertexCount) a.uvs = mesh.uv().data();
        if (mesh.colors().size() == a.vertexCount) a.colors = mesh.colors().data();
        a.indices = indexScratch.data();
        a.indexCount = indexScratch.size();
        backend.updateMesh(e.content, 1, a); // content never changes under its key
        return e.content;
    }

    // A render texture's GPU target, made the first time the texture is drawn
    // into or shown (the backend clears a new target, so it never shows
    // what a camera has not drawn yet); 0 when it cannot be created.
    gl::ResourceKey targetFor(RenderTexture& rt) {
        if (!rt.isCreated() && !rt.create()) return 0;
        const gl::ResourceKey key = textureKey(rt);
        backend.updateTarget(key, rt.width(), rt.height());
        targets[key] = Ref<RenderTexture>(&rt);
        return key;
    }

    // Texture2D uploaded, RenderTexture's target made; 0 for none.
    gl::ResourceKey textureFor(Texture* texture) {
        if (!texture) return 0;
        if (auto* rt = dynamic_cast<RenderTexture*>(texture)) return targetFor(*rt);
        auto* t2d = dynamic_cast<Texture2D*>(texture);
        return t2d ? uploaded(*t2d) : 0;
    }

    // A Texture2D uploaded at the quality's mipmap limit.
    gl::ResourceKey uploaded(Texture2D& texture) {
        Texture2D* t2d = &texture;
        const gl::ResourceKey key = textureKey(*t2d);
        // The quality's mipmap limit is part of what was uploaded.
        const int firstMip = t2d->mipmaps() ? QualitySettings::globalTextureMipmapLimit() : 0;
        const uint64_t uploaded = t2d->version() * kMipLimits + static_cast<uint64_t>(firstMip);
        if (!backend.textureCurrent(key, uploaded)) {
            static_assert(sizeof(Color32) == 4, "Color32 is packed RGBA bytes");
            backend.updateTexture(key, uploaded, t2d->width(), t2d->height(),
                                  reinterpret_cast<const uint8_t*>(t2d->pixels().data()),
                                  t2d->filterMode() != FilterMode::Point, t2d->wrapMode() == TextureWrapMode::Repeat,
                                  t2d->mipmaps(), firstMip);
        }
        return key;
    }

    // The shader's roles name the properties: "_Color" or "_DiffuseColor"
    // tints, its main texture is sampled, its emission is added.
    gl::MaterialState materialState(const Material* material) {
        gl::MaterialState s;
        if (!material) return s;
        const Shader* shader = material->shader();
        if (!shader) shader = &Shader::standard(); // unknown shaders draw as the standard one
        if (!shader->colorProperty.empty()) s.color = material->getColor(shader->colorProperty);
        if (!shader->emissionProperty.empty()) s.emission = material->getColor(shader->emissionProperty);
        if (!shader->opacityProperty.empty())
            s.color.a *= std::clamp(material->getFloat(shader->opacityProperty), 0.0f, 1.0f);
        if (!shader->mainTextureProperty.empty())
            if (Texture* tex = material->getTexture(shader->mainTextureProperty)) {
                s.texture = textureFor(tex);
                const Vec2 scale = material->getTextureScale(shader->mainTextureProperty);
                const Vec2 offset = material->getTextureOffset(shader->mainTextureProperty);
                s.uvTransform = Vec4(scale.x, scale.y, offset.x, offset.y);
            }
        s.transparent = material->renderQueue() >= kTransparentFromQueue || shader->transparent;
        s.lit = shader->lit;
        return s;
    }

    // Material states by material, worked out again when the material
    // changes or its texture is gone; every car owns copies of its
    // materials, so there are as many as there are drawn pairs. Once a frame
    // the texture is looked up again (it may have been re-uploaded at
    // another mipmap limit, or a render texture released).
    struct MaterialEntry {
        Ref<Material> material;
        uint64_t version = 0;
        uint64_t frame = 0;
        Ref<Texture> texture; // the main texture when the state was made
        bool textured = false;
        bool target = false; // the texture is a render texture (else a Texture2D or neither)
        gl::MaterialState state;
    };
    std::unordered_map<const Material*, MaterialEntry> materialStates;
    uint64_t frameNumber = 0;

    // The material's cached state, made again when the material changed or
    // its texture is gone; nullptr for no material.
    MaterialEntry* materialEntry(const Material* material) {
        if (!material) return nullptr;
        MaterialEntry& e = materialStates[material];
        if (e.material.get() != material || e.version != material->version() || (e.textured && e.texture.missing())) {
            e.material = Ref<Material>(const_cast<Material*>(material));
            e.version = material->version();
            e.state = materialState(material);
            const Shader* shader = material->shader() ? material->shader() : &Shader::standard();
            e.texture = shader->mainTextureProperty.empty() ? nullptr : material->getTexture(shader->mainTextureProperty);
            e.textured = e.texture.get() != nullptr;
            e.target = dynamic_cast<RenderTexture*>(e.texture.get()) != nullptr;
            e.textured = e.textured && (e.target || dynamic_cast<Texture2D*>(e.texture.get()));
            e.frame = frameNumber;
        } else {
            refreshTexture(e);
        }
        return &e;
    }

    // The texture of a cached material state, looked up again once a frame.
    void refreshTexture(MaterialEntry& e) {
        if (e.frame == frameNumber) return;
        e.frame = frameNumber;
        if (!e.textured) return;
        Texture* texture = e.texture.get();
        if (!texture) e.state.texture = 0;
        else if (e.target) e.state.texture = targetFor(static_cast<RenderTexture&>(*texture));
        else e.state.texture = uploaded(static_cast<Texture2D&>(*texture));
    }

    // What a mesh renderer draws, kept from frame to frame: made again when
    // its mesh (or the mesh's version), a material (or its version), its
    // shadow mode or sorting order changes, or a mesh it used was evicted;
    // carried to a new pose when only the object moved.
    struct RendererCache {
        Ref<MeshRenderer> owner; // to forget renderers that are gone
        uint64_t rendererId = 0, meshId = 0, meshVersion = 0;
        const Mesh* standIn = nullptr; // neither it nor closed bumps the mesh's version
        bool closed = false;
        std::vector<uint64_t> materialIds, materialVersions; // per slot
        ShadowCastingMode shadowMode = ShadowCastingMode::On;
        int sortingOrder = 0;
        uint64_t meshesFreed = 0; // the backend's count when the items were made
        uint64_t pose = 0;        // the object's poseVersion() for model and bounds
        Mat4 model;
        Mat4 placement = Mat4::identity(); // the drawn mesh's place in the renderer's mesh
        Bounds bounds;
        bool posed = false;
        bool made = false;
        std::vector<gl::DrawItem> items;
        std::vector<MaterialEntry*> states; // per item; null without a material
    };
    std::unordered_map<uint64_t, RendererCache> rendererCaches; // by renderer instance

    // True when what the cache was made from still holds.
    static bool sameSource(const RendererCache& c, const MeshRenderer& r, const Mesh& mesh) {
        if (c.meshId != mesh.instanceId() || c.meshVersion != mesh.version() || c.standIn != mesh.standIn() ||
            c.closed != mesh.isClosed() || c.shadowMode != r.shadowCastingMode || c.sortingOrder != r.sortingOrder)
            return false;
        const std::vector<Ref<Material>>& slots = r.slots().shared;
        if (slots.size() != c.materialIds.size()) return false;
        for (size_t i = 0; i < slots.size(); ++i) {
            const Material* m = slots[i].get();
            if ((m ? m->instanceId() : 0) != c.materialIds[i] || (m ? m->version() : 0) != c.materialVersions[i])
                return false;
        }
        return true;
    }

    static void noteSource(RendererCache& c, const MeshRenderer& r, const Mesh& mesh) {
        c.rendererId = r.instanceId();
        c.meshId = mesh.instanceId();
        c.meshVersion = mesh.version();
        c.standIn = mesh.standIn();
        c.closed = mesh.isClosed();
        c.shadowMode = r.shadowCastingMode;
        c.sortingOrder = r.sortingOrder;
        const std::vector<Ref<Material>>& slots = r.slots().shared;
        c.materialIds.resize(slots.size());
        c.materialVersions.resize(slots.size());
        for (size_t i = 0; i < slots.size(); ++i) {
            const Material* m = slots[i].get();
            c.materialIds[i] = m ? m->instanceId() : 0;
            c.materialVersions[i] = m ? m->version() : 0;
        }
    }

    // The frame's mesh renderers with what every view needs of them, side
    // by side for the views' culling: world bounds, layer and the cache; the
    // draw items are made the first time a view sees the renderer (so
    // meshes nobody sees are not uploaded).
    struct FrameMesh {
        Vec3 centre;  // m, world
        Vec3 extents; // m, half sizes
        int layer = 0;
        RendererCache* cache = nullptr;
        MeshRenderer* renderer = nullptr;
        Mesh* mesh = nullptr;
    };
    std::vector<FrameMesh> frameMeshes;
    // Last frame's list and each renderer's cache (null: skipped for an
    // empty mesh), so an unchanged list finds its caches without a lookup,
    // and, while no mesh, material or slot changed anywhere
    // (RenderChanges::contents()), without comparing what they were made from.
    std::vector<MeshRenderer*> lastRenderers;
    std::vector<RendererCache*> lastCaches;
    std::vector<Mesh*> lastMeshes; // each renderer's mesh last frame
    uint64_t lastRoll = 0, lastContents = 0, lastFilters = 0, lastFreed = 0;

    // The meshes, materials and renderers changed since last frame, when
    // few: a bit per hashed id to rule most out at once, then the sorted ids.
    struct ChangedIds {
        static constexpr size_t kBits = 4096;
        std::vector<uint64_t> ids;
        uint64_t bits[kBits / 64] = {};
        static size_t bit(uint64_t id) { return static_cast<size_t>((id * 0x9E3779B97F4A7C15ull) >> 52); }
        void seal() {
            std::fill(std::begin(bits), std::end(bits), 0);
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            for (uint64_t id : ids) bits[bit(id) / 64] |= 1ull << (bit(id) % 64);
        }
        bool has(uint64_t id) const {
            const size_t b = bit(id);
            return (bits[b / 64] >> (b % 64) & 1) && std::binary_search(ids.begin(), ids.end(), id);
        }
        bool touches(const RendererCache& c) const {
            if (has(c.rendererId) || has(c.meshId)) return true;
            for (uint64_t m : c.materialIds)
                if (m && has(m)) return true;
            return false;
        }
    };
    ChangedIds changed;

    void prepareMeshes(const RenderList& list) {
        frameMeshes.clear();
        const uint64_t freed = backend.meshesFreed();
        const uint64_t contents = RenderChanges::contents();
        const uint64_t filters = RenderChanges::filters();
        const bool sameList = list.meshRendererChanges != 0 && list.meshRendererChanges == lastRoll &&
                              list.meshRenderers == lastRenderers;
        const bool steady = sameList && freed == lastFreed;
        const bool sameSources = steady && contents == lastContents && filters == lastFilters;
        // After a few named changes only the renderers that use one of them,
        // or whose filter now holds another mesh, are looked at again.
        bool named = false;
        if (steady && !sameSources) {
            changed.ids.clear();
            named = RenderChanges::changedSince(lastContents, contents, changed.ids);
            if (named) changed.seal();
        }
        if (!sameList) {
            lastRenderers = list.meshRenderers;
            lastCaches.assign(list.meshRenderers.size(), nullptr);
        }
        lastRoll = list.meshRendererChanges;
        lastContents = contents;
        lastFilters = filters;
        lastFreed = freed;
        // Renderers and caches scatter over memory: fetched a few ahead.
        constexpr size_t kAhead = 16;
        for (size_t i = 0; i < list.meshRenderers.size(); ++i) {
            if (i + kAhead < list.meshRenderers.size()) {
                __builtin_prefetch(list.meshRenderers[i + kAhead]);
                if (sameSources || named) __builtin_prefetch(lastCaches[i + kAhead]);
                else __builtin_prefetch(list.meshes[i + kAhead]);
            }

            MeshRenderer* r = list.meshRenderers[i];
            Mesh* mesh = list.meshes[i];
            RendererCache* cached = sameList ? lastCaches[i] : nullptr;
            bool check = !sameSources;
            if (check && named)
                check = mesh != lastMeshes[i] || (cached ? changed.touches(*cached) : changed.has(mesh->instanceId()));
            if (!check && !cached) continue; // its mesh was empty and still is
            if (check) {
                if (mesh->vertexCount() == 0) {
                    lastCaches[i] = nullptr;
                    continue;
                }
                if (!cached) cached = &rendererCaches[r->instanceId()];
                lastCaches[i] = cached;
            }
            RendererCache& c = *cached;
            // The renderer's own fields are plain members: always compared.
            if (c.shadowMode != r->shadowCastingMode || c.sortingOrder != r->sortingOrder ||
                (check && (c.owner.rawUnchecked() != r || !sameSource(c, *r, *mesh) || c.meshesFreed != freed))) {
                c.owner = Ref<MeshRenderer>(r);
                noteSource(c, *r, *mesh);
                c.made = false;
                c.posed = false;
            }
            const uint64_t pose = list.meshPoses[i];
            if (!c.posed || c.pose != pose) {
                const Mat4& model = r->object().localToWorldMatrix();
                c.posed = true;
                c.pose = pose;
                c.model = model;
                c.bounds = r->bounds();
                const float radius = c.bounds.extents.magnitude();
                for (gl::DrawItem& d : c.items) {
                    d.model = model * c.placement;
                    d.boundsCentre = c.bounds.center;
                    d.boundsRadius = radius;
                }
            }
            frameMeshes.push_back({c.bounds.center, c.bounds.extents, list.meshLayers[i], &c, r, mesh});
        }
        lastMeshes.assign(list.meshes.begin(), list.meshes.end());
    }

    void makeItems(FrameMesh& f) {
        RendererCache& c = *f.cache;
        c.made = true;
        c.meshesFreed = backend.meshesFreed();
        c.items.clear();
        c.states.clear();
        const MeshRenderer* r = f.renderer;
        const Mesh& mesh = *f.mesh;
        c.placement = mesh.drawnPlacement();
        const std::vector<Ref<Material>>& materials = r->slots().shared;
        const float radius = c.bounds.extents.magnitude();
        const int subMeshes = std::min(std::max(mesh.subMeshCount(), 1), kMaxSubMeshes);
        for (int sub = 0; sub < subMeshes; ++sub) {
            gl::DrawItem d;
            d.mesh = meshFor(mesh.drawnMesh(), sub);
            const Material* mat =
                materials.empty() ? nullptr : materials[static_cast<size_t>(std::min<int>(sub, static_cast<int>(materials.size()) - 1))].get();
            MaterialEntry* state = materialEntry(mat);
            if (state) d.material = state->state;
            d.material.castsShadows = r->shadowCastingMode != ShadowCastingMode::Off;
            d.material.doubleSided = r->shadowCastingMode == ShadowCastingMode::TwoSided;
            d.shadowOnly = r->shadowCastingMode == ShadowCastingMode::ShadowsOnly;
            d.model = c.model * c.placement;
            d.sortOrder = r->sortingOrder;
            d.boundsCentre = c.bounds.center;
            d.boundsRadius = radius;
            d.closed = mesh.isClosed() && !d.material.doubleSided;
            c.items.push_back(d);
            c.states.push_back(state);
        }
    }

    void collectMeshes(const Camera& camera, const Vec3& eye, const Vec3& forward, std::vector<gl::DrawItem>& items) {
        const std::vector<Vec4> planes = camera.frustumPlanes();
        for (FrameMesh& f : frameMeshes) {
            if (!camera.drawsLayer(f.layer)) continue;
            Bounds box;
            box.center = f.centre;
            box.extents = f.extents;
            if (!Camera::touches(planes, box)) continue;
            RendererCache& c = *f.cache;
            if (!c.made) makeItems(f);
            const float depth = Vec3::dot(f.centre - eye, forward);
            for (size_t i = 0; i < c.items.size(); ++i) {
                items.push_back(c.items[i]);
                gl::DrawItem& d = items.back();
                d.viewDepth = depth;
                if (MaterialEntry* state = c.states[i]) {
                    refreshTexture(*state);
                    d.material.texture = state->state.texture;
                }
            }
        }
    }

    void collectSprites(const RenderList& list, const Camera& camera, const Vec3& eye, const Vec3& forward,
                        std::vector<gl::DrawItem>& items) {
        const std::vector<SpriteRenderer*> sprites = RenderWorld::visibleSprites(list, camera);
        if (sprites.empty()) return;
        if (!spriteQuad) spriteQuad = Mesh::quad(Vec2(1, 1));
        const gl::ResourceKey quadKey = meshFor(*spriteQuad, 0);
        for (SpriteRenderer* s : sprites) {
            const Vec2 size = s->sprite.size();
            const Vec2 pivot = s->sprite.pivot;
            const Mat4 local = Mat4::translate(Vec3((0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y, 0)) *
                               Mat4::scale(Vec3(size.x * (s->flipX ? -1.0f : 1.0f), size.y * (s->flipY ? -1.0f : 1.0f), 1));
            gl::DrawItem d;
            d.mesh = quadKey;
            d.material = materialState(s->sharedMaterial());
            d.material.color = d.material.color * s->color;
            if (Texture2D* tex = s->sprite.texture.get()) {
                d.material.texture = textureFor(tex);
                const Rect rect = s->sprite.rect;
                if (rect.width > 0 && rect.height > 0 && tex->width() > 0 && tex->height() > 0) {
                    const float w = static_cast<float>(tex->width());
                    const float h = static_cast<float>(tex->height());
                    d.material.uvTransform = Vec4(rect.width / w, rect.height / h, rect.x / w, rect.y / h);
                } else {
                    d.material.uvTransform = Vec4(1, 1, 0, 0);
                }
            }
            makeFlatBlended(d.material);
            d.model = s->object().localToWorldMatrix() * local;
            d.viewDepth = Vec3::dot(s->object().position() - eye, forward);
            d.sortOrder = s->sortingOrder;
            items.push_back(d);
        }
    }

    // Glyph quads of the shared TrueType font in the object's x-y plane,
    // readable from -z; characterSize metres per 10 font pixels.
    void collectTexts(const RenderList& list, const Camera& camera, const Vec3& eye, const Vec3& forward,
                      std::vector<gl::DrawItem>& items) {
        if (list.textMeshes.empty()) return;
        TextShaper* shaper = TextShaper::current();
        if (!shaper || !shaper->atlas()) return; // no font: logged by the font
        // The atlas uploaded again only after a layout added glyphs to it.
        gl::ResourceKey atlasKey = 0;
        uint64_t atlasKeyAt = 0;
        for (size_t i = 0; i < list.textMeshes.size(); ++i) {
            TextMesh* t = list.textMeshes[i];
            if (!camera.drawsLayer(t->object().layer())) continue;
            TextEntry& e = *lastTextEntries[i];
            if (!e.key) e.key = generatedKey();
            const uint64_t atlasBefore = shaper->atlas()->version();
            if (e.owner.get() != t || e.version != t->version() || e.atlasVersion != atlasBefore ||
                !backend.meshCurrent(e.key, e.version)) {
                e.owner = Ref<TextMesh>(t);
                e.version = t->version();
                buildText(*shaper, *t, e);
            }
            gl::DrawItem d;
            d.mesh = e.key;
            d.material.color = t->color();
            if (!atlasKey || atlasKeyAt != shaper->atlas()->version()) {
                atlasKey = uploaded(*const_cast<Texture2D*>(shaper->atlas()));
                atlasKeyAt = shaper->atlas()->version();
            }
            d.material.texture = atlasKey;
            makeFlatBlended(d.material);
            d.model = t->object().localToWorldMatrix() * Mat4::scale(Vec3(e.metresPerPixel, e.metresPerPixel, 1));
            d.viewDepth = Vec3::dot(t->object().position() - eye, forward);
            items.push_back(d);
        }
    }

    void buildText(TextShaper& shaper, const TextMesh& t, TextEntry& e) {
        const float fontPx = static_cast<float>(t.fontSize() > 0 ? t.fontSize() : kDefaultFontPx);
        const float rasterPx = std::max(fontPx, kMinRasterPx);
        const ShapedText layout = shaper.shape(t.text(), rasterPx, t.lineSpacing(), lineAlignment(t.alignment()));
        e.atlasVersion = shaper.atlas() ? shaper.atlas()->version() : 0; // the layout may have added glyphs
        e.metresPerPixel = t.characterSize() / 10.0f * fontPx / rasterPx;
        float ax = 0, ay = 0;
        anchorFractions(t.anchor(), &ax, &ay);
        const Vec2 shift(-ax * layout.width, ay * layout.height); // layout origin: top-left, y up
        std::vector<Vec3> positions;
        std::vector<Vec2> uvs;
        std::vector<uint32_t> indices;
        for (const ShapedGlyph& g : layout.glyphs) {
            const uint32_t base = static_cast<uint32_t>(positions.size());
            const Vec2 lo = g.min + shift, hi = g.max + shift;
            positions.insert(positions.end(), {Vec3(lo.x, hi.y, 0), Vec3(hi.x, hi.y, 0), Vec3(hi.x, lo.y, 0),
                                               Vec3(lo.x, lo.y, 0)});
            uvs.insert(uvs.end(), {Vec2(g.uvMin.x, g.uvMax.y), g.uvMax, Vec2(g.uvMax.x, g.uvMin.y), g.uvMin});
            // Top-left, top-right, bottom-right: clockwise seen from -z.
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        backend.updateMesh(e.key, e.version, arraysOf(positions, uvs, {}, indices));
    }

    // Camera-facing quads, rebuilt for every view.
    void collectParticles(const RenderList& list, const Camera& camera, const Vec3& eye, const Vec3& forward,
                          std::vector<gl::DrawItem>& items) {
        const Object& view = camera.object();
        const Vec3 right = view.right();
        const Vec3 up = view.up();
        for (ParticleSystem* p : RenderWorld::visibleParticleSystems(list, camera)) {
            const std::vector<Particle>& particles = p->particles();
            if (particles.empty()) continue;
            const bool local = p->main.simulationSpace == ParticleSimulationSpace::Local;
            const Mat4& toWorld = p->object().localToWorldMatrix();
            std::vector<Vec3> positions;
            std::vector<Color> colours;
            std::vector<Vec2> uvs;
            std::vector<uint32_t> indices;
            positions.reserve(particles.size() * 4);
            for (const Particle& particle : particles) {
                const Vec3 c = local ? toWorld.multiplyPoint3x4(particle.position) : particle.position;
                const float half = particle.size * 0.5f;
                const float rad = particle.rotation * 3.14159265f / 180.0f;
                const float cs = std::cos(rad) * half, sn = std::sin(rad) * half;
                const Vec3 r = right * cs + up * sn;
                const Vec3 u = up * cs - right * sn;
                const uint32_t base = static_cast<uint32_t>(positions.size());
                positions.insert(positions.end(), {c - r - u, c - r + u, c + r + u, c + r - u});
                uvs.insert(uvs.end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
                colours.insert(colours.end(), 4, particle.color);
                indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
            gl::ResourceKey& key = particleKeys[camera.instanceId()][p->instanceId()];
            if (!key) key = generatedKey();
            backend.updateMesh(key, ++particleVersion, arraysOf(positions, uvs, colours, indices));
            gl::DrawItem d;
            d.mesh = key;
            d.material = p->material ? materialState(p->material.get()) : gl::MaterialState{};
            if (!p->material) d.material.color = kDefaultParticleColor;
            makeFlatBlended(d.material);
            d.viewDepth = Vec3::dot(p->object().position() - eye, forward);
            items.push_back(d);
        }
    }

    // A white disc whose alpha falls off towards the rim.
    Texture2D& glowTexture() {
        if (!flareGlow) {
            constexpr int kSize = 32; // pixels
            flareGlow = std::make_unique<Texture2D>(kSize, kSize, false);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
                    const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
                    const float edge = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                    flareGlow->setPixel(x, y, Color(1, 1, 1, edge * edge));
                }
        }
        return *flareGlow;
    }

    // Lens flares: a glow facing the camera at each flare's object, the same
    // size on screen at any distance, drawn just in front of its lamp so the
    // lamp's own glass does not hide it (other things in front still do).
    void collectLensFlares(const RenderList& list, const Camera& camera, const Vec3& eye, const Vec3& forward,
                           std::vector<gl::DrawItem>& items) {
        constexpr float kRadiusPerBrightness = 0.1f;  // half size per unit brightness, per metre of depth
        constexpr float kMaxBrightness = 3.0f;
        constexpr float kTowardsCamera = 0.25f; // m
        const Object& view = camera.object();
        const Vec3 right = view.right();
        const Vec3 up = view.up();
        std::vector<Vec3> positions;
        std::vector<Color> colours;
        std::vector<Vec2> uvs;
        std::vector<uint32_t> indices;
        float nearest = 0.0f;
        for (const LensFlare* flare : list.lensFlares) {
            if (!camera.drawsLayer(flare->object().layer())) continue;
            const Vec3 at = flare->object().position();
            const float depth = Vec3::dot(at - eye, forward);
            if (depth <= kTowardsCamera + camera.nearClipPlane()) continue;
            const float b = std::min(flare->brightness, kMaxBrightness);
            const Vec3 c = at + (eye - at).normalized() * kTowardsCamera;
            const float half = (depth - kTowardsCamera) * kRadiusPerBrightness * b;
            const Vec3 r = right * half, u = up * half;
            const uint32_t base = static_cast<uint32_t>(positions.size());
            positions.insert(positions.end(), {c - r - u, c - r + u, c + r + u, c + r - u});
            uvs.insert(uvs.end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
            Color tint = flare->color;
            tint.a = std::min(1.0f, b);
            colours.insert(colours.end(), 4, tint);
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            nearest = base == 0 ? depth : std::min(nearest, depth);
        }
        if (positions.empty()) return;
        gl::ResourceKey& flareKey = flareKeys[camera.instanceId()];
        if (!flareKey) flareKey = generatedKey();
        backend.updateMesh(flareKey, ++particleVersion, arraysOf(positions, uvs, colours, indices));
        gl::DrawItem d;
        d.mesh = flareKey;
        d.material.texture = textureFor(&glowTexture());
        makeFlatBlended(d.material);
        d.viewDepth = nearest;
        items.push_back(d);
    }

    std::vector<gl::LightState> lightsOf(const RenderList& list) {
        std::vector<gl::LightState> out;
        for (const Light* light : list.lights) {
            gl::LightState l;
            const Object& o = light->object();
            l.color = light->finalColor();
            l.position = o.position();
            l.direction = o.forward();
            l.range = light->range;
            switch (light->type) {
            case LightType::Directional:
                l.kind = gl::LightState::Kind::Directional;
                l.shadows = light->shadows != LightShadows::None;
                l.softShadows = light->shadows == LightShadows::Soft;
                l.shadowStrength = light->shadowStrength;
                break;
            case LightType::Point: l.kind = gl::LightState::Kind::Point; break;
            case LightType::Spot: {
                l.kind = gl::LightState::Kind::Spot;
                constexpr float kHalfRadians = 3.14159265f / 360.0f; // full-angle degrees to half-angle radians
                l.cosOuter = std::cos(light->spotAngle * kHalfRadians);
                l.cosInner = std::cos(std::min(light->innerSpotAngle, light->spotAngle) * kHalfRadians);
                break;
            }
            }
            out.push_back(l);
        }
        return out;
    }

    // Frees the GPU side of render textures released or destroyed, and
    // forgets text meshes and meshes that are gone.
    void releaseStaleTargets() {
        for (auto it = targets.begin(); it != targets.end();) {
            RenderTexture* rt = it->second.get();
            if (!rt || !rt->isCreated()) {
                backend.releaseTarget(it->first);
                it = targets.erase(it);
            } else {
                ++it;
            }
        }
        // The caches are many (a car's copies each have their own): looked
        // over now and then, which only delays forgetting.
        if (frameNumber % kSweepEveryFrames != 0) return;
        const size_t caches = rendererCaches.size();
        for (auto it = rendererCaches.begin(); it != rendererCaches.end();)
            it = it->second.owner.missing() ? rendererCaches.erase(it) : std::next(it);
        if (rendererCaches.size() != caches) lastRenderers.clear(); // its caches may be among those gone
        const size_t textCount = texts.size();
        for (auto it = texts.begin(); it != texts.end();)
            it = it->second.owner.missing() ? texts.erase(it) : std::next(it);
        if (texts.size() != textCount) lastTexts.clear(); // its entries may be among those gone
        for (auto it = contentOf.begin(); it != contentOf.end();)
            it = it->second.mesh.missing() ? contentOf.erase(it) : std::next(it);
        for (auto it = materialStates.begin(); it != materialStates.end();)
            it = it->second.material.missing() ? materialStates.erase(it) : std::next(it);
    }
};

SceneRenderer::SceneRenderer() : m(std::make_unique<Impl>()) {}
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::init() { return m->backend.init(); }
void SceneRenderer::setDryRun(bool dryRun) { m->backend.setDryRun(dryRun); }
void SceneRenderer::setKeepPictures(bool keep) { m->backend.setKeepPictures(keep); }

void SceneRenderer::render(RenderSurface& surface) {
    Runtime* runtime = Runtime::currentOrNull();
    if (!runtime) {
        Log::error("SceneRenderer: no runtime to draw");
        return;
    }
    render(*runtime, surface);
}

void SceneRenderer::render(Runtime& runtime, RenderSurface& surface) {
    gl::Backend& backend = m->backend;
    if (!backend.ready()) return;
    Screen::setSize(surface.width(), surface.height());
    backend.beginFrame();
    ++m->frameNumber;
    m->releaseStaleTargets();

    RenderList& list = m->list;
    RenderWorld::collect(runtime, list);
    m->prepareMeshes(list);
    m->prepareTexts(list);
    const std::vector<gl::LightState> lights = m->lightsOf(list);
    gl::ShadowSettings shadows;
    shadows.enabled = QualitySettings::shadows() != ShadowQuality::Disable;
    shadows.soft = QualitySettings::shadows() == ShadowQuality::All;
    shadows.distance = QualitySettings::shadowDistance();
    shadows.resolution = shadowPixels(QualitySettings::shadowResolution());

    // Targets first so a screen camera shows this frame's picture of them.
    std::vector<Camera*> cameras = list.cameras;
    std::stable_partition(cameras.begin(), cameras.end(), [](const Camera* c) { return c->targetTexture() != nullptr; });

    std::vector<gl::DrawItem>& items = m->items;
    std::vector<gl::LightState>& viewLights = m->viewLights;
    for (Camera* camera : cameras) {
        gl::ViewState view;
        if (RenderTexture* rt = camera->targetTexture()) {
            view.target = m->targetFor(*rt);
            if (!view.target) continue;
        }
        const Rect px = camera->pixelRect();
        view.viewport[0] = static_cast<int>(std::lround(px.x));
        view.viewport[1] = static_cast<int>(std::lround(px.y));
        view.viewport[2] = std::max(1, static_cast<int>(std::lround(px.width)));
        view.viewport[3] = std::max(1, static_cast<int>(std::lround(px.height)));
        view.view = camera->worldToCameraMatrix();
        view.projection = camera->projectionMatrix();
        const Object& eyeObject = camera->object();
        view.eye = eyeObject.position();
        view.forward = eyeObject.forward();
        view.clear = camera->backgroundColor;
        view.clear.a = 1.0f;
        view.clearColor = camera->clearFlags == CameraClearFlags::Skybox || camera->clearFlags == CameraClearFlags::SolidColor;
        view.clearDepth = camera->clearFlags != CameraClearFlags::Nothing;
        view.ambient = ambient;
        view.shadows = shadows;
        view.shadows.enabled = shadows.enabled && camera->renderShadows;
        view.samples = QualitySettings::antiAliasing();

        items.clear();
        m->collectMeshes(*camera, view.eye, view.forward, items);
        m->collectSprites(list, *camera, view.eye, view.forward, items);
        m->collectTexts(list, *camera, view.eye, view.forward, items);
        m->collectParticles(list, *camera, view.eye, view.forward, items);
        m->collectLensFlares(list, *camera, view.eye, view.forward, items);
        // The backend keeps the first lights it can take: the nearest ones.
        viewLights = lights;
        std::stable_sort(viewLights.begin(), viewLights.end(), [&](const gl::LightState& a, const gl::LightState& b) {
            const bool aSun = a.kind == gl::LightState::Kind::Directional;
            const bool bSun = b.kind == gl::LightState::Kind::Directional;
            if (aSun != bSun) return aSun;
            return (a.position - view.eye).sqrMagnitude() < (b.position - view.eye).sqrMagnitude();
        });
        backend.drawView(surface, view, items, viewLights);
    }
    if (cameras.empty()) {
        // Nothing looks at the scene: a defined picture instead of last frame's.
        gl::ViewState view;
        view.viewport[2] = surface.width();
        view.viewport[3] = surface.height();
        items.clear();
        backend.drawView(surface, view, items, {});
    }
    backend.resolveScreen(surface);
    if (&runtime == Runtime::currentOrNull()) m->drawOverlay(surface); // the overlay shows the current runtime
    backend.endFrame();
    m_stats.drawCalls = backend.stats().drawCalls;
    m_stats.cameras = static_cast<int>(cameras.size());
    m_stats.meshUploads = backend.stats().meshUploads;
    m_stats.picturesKept = backend.stats().picturesKept;
    m_stats.layersKept = backend.stats().layersKept;
    m_stats.shadowMapsKept = backend.stats().shadowMapsKept;
    m_stats.triangles = backend.stats().triangles;
}

Image SceneRenderer::readRenderTexture(const RenderTexture& texture) {
    Image image;
    image.rgba = m->backend.readTarget(textureKey(texture), &image.width, &image.height);
    if (image.rgba.empty()) image.width = image.height = 0;
    return image;
}

} // namespace platform
