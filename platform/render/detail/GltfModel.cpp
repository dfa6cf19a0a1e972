// The one translation unit that compiles the glTF reader. Images go through
// the render model's own decoder.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>

#include "platform/render/detail/GltfModel.h"

#include "platform/base/Log.h"
#include "platform/render/Model.h"
#include "platform/render/detail/ImageDecode.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace platform::render_detail {

namespace {

// Image callback for the glTF loader. decodeImage writes into the loader's own buffer, and the
// fields set afterwards describe four 8-bit channels, the layout convert tests for before it
// copies pixels. The size check comes first so that a negative size is not cast to a huge length.
bool decodeForGltf(tinygltf::Image* image, const int /*index*/, std::string* err, std::string* /*warn*/,
                   int /*reqWidth*/, int /*reqHeight*/, const unsigned char* bytes, int size, void* /*user*/) {
    int w = 0, h = 0;
    std::string error;
    if (size <= 0 || !decodeImage(std::span<const uint8_t>(bytes, static_cast<size_t>(size)), w, h, image->image, error)) {
        if (err) *err += "image: " + error + "\n";
        return false;
    }
    image->width = w;
    image->height = h;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    return true;
}

int componentCount(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    default: return 0;
    }
}

int componentBytes(int componentType) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

// Reads one component as float (normalised integers scaled to 0..1 / -1..1).
float readComponent(const unsigned char* p, int componentType, bool normalized) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        // memcpy because p can sit at any byte offset in the buffer, where reading through a float
        // pointer would be undefined.
        std::memcpy(&f, p, 4);
        return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0f : p[0];
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const auto v = static_cast<int8_t>(p[0]);
        // Signed bytes reach -128, and -128 / 127 is about -1.008, so the result is held at -1.
        // The signed 16-bit case does the same.
        return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? v / 65535.0f : v;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<float>(v);
    }
    default: return 0.0f;
    }
}

// The accessor's values, components per element as stored; false (logged)
// when it points outside its buffer.
bool readAccessor(const tinygltf::Model& m, int index, int wantComponents, std::vector<float>& out,
                  const std::string& where) {
    // wantComponents = 0 accepts any component count, which the vertex colours need. The index and
    // layout tests come before the buffer is touched, because these numbers come from the file.
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) {
        Log::error(where + ": accessor " + std::to_string(index) + " does not exist");
        return false;
    }
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    const int comps = componentCount(a.type);
    const int bytes = componentBytes(a.componentType);
    if (comps == 0 || bytes == 0 || (wantComponents > 0 && comps != wantComponents)) {
        Log::error(where + ": accessor " + std::to_string(index) + " has an unexpected layout");
        return false;
    }
    out.assign(a.count * static_cast<size_t>(comps), 0.0f);
    if (a.bufferView < 0) return true; // all zero (sparse data is not read)
    if (a.bufferView >= static_cast<int>(m.bufferViews.size())) {
        Log::error(where + ": buffer view " + std::to_string(a.bufferView) + " does not exist");
        return false;
    }
    const tinygltf::BufferView& view = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) {
        Log::error(where + ": buffer " + std::to_string(view.buffer) + " does not exist");
        return false;
    }
    const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(view.buffer)].data;
    const size_t element = static_cast<size_t>(comps) * bytes;
    const size_t stride = view.byteStride ? view.byteStride : element;
    const size_t start = view.byteOffset + a.byteOffset;
    if (a.count > 0) {
        // The last element needs its own bytes but not a full stride. For float VEC3 (element 12)
        // with stride 32 and count 3, end is start + 64 + 12, which must stay inside both the
        // buffer and the view. Count 0 is skipped because count - 1 would wrap around.
        const size_t end = start + stride * (a.count - 1) + element;
        if (end > data.size() || end > view.byteOffset + view.byteLength || stride < element) {
            Log::error(where + ": accessor " + std::to_string(index) + " reaches past its buffer");
            return false;
        }
    }
    if (a.sparse.isSparse) Log::warning(where + ": sparse accessor values are not read");
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = data.data() + start + i * stride;
        for (int c = 0; c < comps; ++c)
            out[i * comps + c] = readComponent(p + static_cast<size_t>(c) * bytes, a.componentType, a.normalized);
    }
    return true;
}

// glTF is right-handed with +z towards the viewer; we are left-handed with
// +z forward: mirror z.
Vec3 mirror(const Vec3& v) { return {v.x, v.y, -v.z}; }
// Mirroring z reverses turns about x and y and keeps turns about z, so x and y change sign: (0,
// 0.707, 0, 0.707), a quarter turn about y, becomes (0, -0.707, 0, 0.707).
Quat mirror(const Quat& q) { return Quat(-q.x, -q.y, q.z, q.w); }

// Merges the primitives of one glTF mesh into a single Mesh: vertices go into shared arrays, and
// each accepted primitive becomes one sub-mesh with one entry in materials at the same position.
// Normals, tangents, UVs and colours must match positions in length after each primitive, so a
// missing attribute is padded. A Mesh is added even if no primitive was usable, which keeps mesh
// indices equal to those in the file.
void readMesh(const tinygltf::Model& gm, const tinygltf::Mesh& src, Model& model, std::vector<int>& materials,
              const std::string& where) {
    auto mesh = std::make_unique<Mesh>(src.name.empty() ? "Mesh" + std::to_string(model.meshes.size()) : src.name);
    std::vector<Vec3> positions, normals;
    std::vector<Vec4> tangents;
    std::vector<Vec2> uv;
    std::vector<Color> colors;
    std::vector<std::vector<int>> subMeshes;
    // These flags cover the whole mesh: one primitive without normals makes the normals of all
    // primitives be recalculated at the end.
    bool allNormals = true, allTangents = true, allUv = true, anyColors = false;
    for (const tinygltf::Primitive& prim : src.primitives) {
        if (prim.mode != TINYGLTF_MODE_TRIANGLES) {
            Log::warning(where + ": a primitive that is not a triangle list is skipped");
            continue;
        }
        auto attr = [&prim](const char* name) {
            auto it = prim.attributes.find(name);
            return it == prim.attributes.end() ? -1 : it->second;
        };
        std::vector<float> p;
        if (attr("POSITION") < 0 || !readAccessor(gm, attr("POSITION"), 3, p, where)) continue;
        // Indices in the file count from the primitive's own first vertex. If earlier primitives
        // left 4 vertices, base is 4 and file indices 0, 1, 2 become 4, 5, 6.
        const size_t base = positions.size();
        const size_t count = p.size() / 3;
        for (size_t i = 0; i < count; ++i) positions.push_back(mirror(Vec3(p[i * 3], p[i * 3 + 1], p[i * 3 + 2])));
        std::vector<float> v;
        // The length test rejects an attribute whose vertex count differs from that of the
        // positions, which would shift the data of later primitives.
        if (attr("NORMAL") >= 0 && readAccessor(gm, attr("NORMAL"), 3, v, where) && v.size() == count * 3) {
            for (size_t i = 0; i < count; ++i) normals.push_back(mirror(Vec3(v[i * 3], v[i * 3 + 1], v[i * 3 + 2])));
        } else {
            allNormals = false;
            normals.resize(positions.size(), Vec3::up());
        }
        if (attr("TANGENT") >= 0 && readAccessor(gm, attr("TANGENT"), 4, v, where) && v.size() == count * 4) {
            // A mirror reverses cross products, so w flips along with z. For normal (0, 1, 0) and
            // tangent (1, 0, 0, 1) the bitangent cross(n, t) * w is (0, 0, -1); mirrored it must
            // be (0, 0, 1), which the same two vectors give with w = -1.
            for (size_t i = 0; i < count; ++i) tangents.emplace_back(v[i * 4], v[i * 4 + 1], -v[i * 4 + 2], -v[i * 4 + 3]);
        } else {
            allTangents = false;
            tangents.resize(positions.size(), Vec4(1, 0, 0, 1));
        }
        if (attr("TEXCOORD_0") >= 0 && readAccessor(gm, attr("TEXCOORD_0"), 2, v, where) && v.size() == count * 2) {
            // glTF's v runs down the image; ours runs up.
            for (size_t i = 0; i < count; ++i) uv.emplace_back(v[i * 2], 1.0f - v[i * 2 + 1]);
        } else {
            allUv = false;
            uv.resize(positions.size(), Vec2());
        }
        // Three or four components are both accepted. With 4 vertices, 12 values give n = 3 and
        // alpha 1, and 16 values give n = 4 with the stored alpha.
        if (attr("COLOR_0") >= 0 && readAccessor(gm, attr("COLOR_0"), 0, v, where) && (v.size() == count * 3 || v.size() == count * 4)) {
            anyColors = true;
            colors.resize(base, Color::white());
            const size_t n = v.size() / count;
            for (size_t i = 0; i < count; ++i)
                colors.emplace_back(v[i * n], v[i * n + 1], v[i * n + 2], n == 4 ? v[i * n + 3] : 1.0f);
        } else {
            colors.resize(positions.size(), Color::white());
        }
        std::vector<int> indices;
        if (prim.indices >= 0) {
            std::vector<float> idx;
            if (!readAccessor(gm, prim.indices, 1, idx, where)) {
                // Takes this primitive's vertices back out of all five arrays, so that they stay
                // equally long and the next base is right.
                positions.resize(base);
                normals.resize(base);
                tangents.resize(base);
                uv.resize(base);
                colors.resize(base);
                continue;
            }
            for (float f : idx) indices.push_back(static_cast<int>(base) + static_cast<int>(f));
        } else {
            for (size_t i = 0; i < count; ++i) indices.push_back(static_cast<int>(base + i));
        }
        // Mirroring flips the winding: swap two corners of every triangle.
        indices.resize(indices.size() - indices.size() % 3);
        bool inRange = true;
        // The count was cut to a multiple of three (8 becomes 6), so t + 2 stays inside the list.
        // The swap turns 0, 1, 2 into 0, 2, 1. The range is tested against this primitive's own
        // vertices, not those of the whole mesh.
        for (size_t t = 0; t < indices.size(); t += 3) {
            std::swap(indices[t + 1], indices[t + 2]);
            for (int k = 0; k < 3; ++k)
                inRange &= indices[t + k] >= static_cast<int>(base) && indices[t + k] < static_cast<int>(positions.size());
        }
        // Just the triangles and the material entry are dropped. The vertices stay in the arrays,
        // so later bases still count them.
        if (!inRange) {
            Log::error(where + ": a primitive's indices point past its vertices; skipped");
            continue;
        }
        subMeshes.push_back(std::move(indices));
        materials.push_back(prim.material);
    }
    mesh->setVertices(positions);
    mesh->setNormals(normals);
    mesh->setUV(uv);
    if (anyColors) mesh->setColors(colors);
    mesh->setSubMeshCount(static_cast<int>(std::max<size_t>(1, subMeshes.size())));
    for (size_t i = 0; i < subMeshes.size(); ++i) mesh->setTriangles(subMeshes[i], static_cast<int>(i));
    if (!allNormals) mesh->recalculateNormals();
    // Tangents from the file are used when all primitives brought them. Otherwise they are
    // computed if all have UVs, and left unset if not.
    if (allTangents && !positions.empty())
        mesh->setTangents(tangents);
    else if (allUv)
        mesh->recalculateTangents();
    mesh->recalculateBounds();
    model.meshes.push_back(std::move(mesh));
}

// Builds the model in dependency order: images, materials, meshes, nodes, then roots. The first
// four lists get one entry per glTF entry in the same order, unusable ones included, so an index
// from the file works on the model's lists after a range check.
std::unique_ptr<Model> convert(const tinygltf::Model& gm, const std::string& name) {
    auto model = std::make_unique<Model>();
    model->name = name;
    const std::string where = "Model '" + name + "'";

    for (const tinygltf::Image& image : gm.images) {
        auto texture = std::make_unique<Texture2D>(1, 1);
        texture->setName(image.name.empty() ? name + " image " + std::to_string(model->textures.size()) : image.name);
        // The copy below relies on exactly four bytes per pixel. An image that fails the test
        // stays in the list as a 1×1 white texture, so later image indices keep their place.
        if (image.width > 0 && image.height > 0 && image.component == 4 && image.bits == 8 &&
            image.image.size() == static_cast<size_t>(image.width) * image.height * 4) {
            texture->reinitialize(image.width, image.height);
            std::vector<Color32> pixels(static_cast<size_t>(image.width) * image.height);
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    const unsigned char* s = &image.image[(static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4];
                    pixels[static_cast<size_t>(y) * image.width + x] = {s[0], s[1], s[2], s[3]};
                }
            texture->setPixels32(pixels);
        }
        model->textures.push_back(std::move(texture));
    }
    // glTF textures pair an image with a sampler; ours carry both.
    auto textureOf = [&](int textureIndex) -> Texture2D* {
        // An absent texture has index -1, so it ends here too and the caller leaves the slot
        // unset.
        if (textureIndex < 0 || textureIndex >= static_cast<int>(gm.textures.size())) return nullptr;
        const tinygltf::Texture& t = gm.textures[static_cast<size_t>(textureIndex)];
        if (t.source < 0 || t.source >= static_cast<int>(model->textures.size())) return nullptr;
        Texture2D* texture = model->textures[static_cast<size_t>(t.source)].get();
        // The sampler is written to the image's Texture2D, so materials that share an image share
        // its filter and wrap mode. wrapS sets the mode for both axes, because a Texture has a
        // single wrap mode.
        if (t.sampler >= 0 && t.sampler < static_cast<int>(gm.samplers.size())) {
            const tinygltf::Sampler& s = gm.samplers[static_cast<size_t>(t.sampler)];
            if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST) texture->setFilterMode(FilterMode::Point);
            if (s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE) texture->setWrapMode(TextureWrapMode::Clamp);
            if (s.wrapS == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT) texture->setWrapMode(TextureWrapMode::Mirror);
        }
        return texture;
    };

    for (const tinygltf::Material& src : gm.materials) {
        auto material = std::make_unique<Material>("Standard");
        material->setName(src.name.empty() ? name + " material " + std::to_string(model->materials.size()) : src.name);
        const auto& pbr = src.pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4)
            material->setColor("_Color", Color(static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                                               static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])));
        if (Texture2D* t = textureOf(pbr.baseColorTexture.index)) material->setTexture("_MainTex", t);
        material->setFloat("_Metallic", static_cast<float>(pbr.metallicFactor));
        // Glossiness is the complement of roughness: 0.3 becomes 0.7.
        material->setFloat("_Glossiness", 1.0f - static_cast<float>(pbr.roughnessFactor));
        if (Texture2D* t = textureOf(src.normalTexture.index)) material->setTexture("_BumpMap", t);
        if (src.emissiveFactor.size() == 3) {
            const Color e(static_cast<float>(src.emissiveFactor[0]), static_cast<float>(src.emissiveFactor[1]),
                          static_cast<float>(src.emissiveFactor[2]), 1.0f);
            material->setColor("_EmissionColor", e);
            // glTF multiplies the emissive map by this factor, so with a black factor nothing
            // glows even if a map is set.
            if (e.r > 0 || e.g > 0 || e.b > 0) material->enableKeyword("_EMISSION");
        }
        if (Texture2D* t = textureOf(src.emissiveTexture.index)) material->setTexture("_EmissionMap", t);
        if (src.alphaMode == "BLEND") material->setRenderQueue(Material::kTransparentQueue);
        if (src.alphaMode == "MASK") material->setFloat("_Cutoff", static_cast<float>(src.alphaCutoff));
        model->materials.push_back(std::move(material));
    }

    // Entry i holds the material index of each sub-mesh of mesh i. The lists line up because
    // readMesh adds exactly one mesh per call.
    std::vector<std::vector<int>> meshMaterials;
    for (const tinygltf::Mesh& src : gm.meshes) {
        std::vector<int> materials;
        readMesh(gm, src, *model, materials, where);
        meshMaterials.push_back(std::move(materials));
    }

    for (const tinygltf::Node& src : gm.nodes) {
        ModelNode node;
        node.name = src.name.empty() ? "Node" + std::to_string(model->nodes.size()) : src.name;
        // A full matrix takes precedence; the separate translation, rotation and scale are read
        // when there is none.
        if (src.matrix.size() == 16) {
            Mat4 m;
            for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(src.matrix[static_cast<size_t>(i)]);
            // S·M·S with S = mirror on z.
            for (int i = 0; i < 4; ++i) {
                // Entry (2, 2) is negated twice and so keeps its sign, while the z translation is
                // negated once.
                m(2, i) = -m(2, i);
                m(i, 2) = -m(i, 2);
            }
            node.position = m.getPosition();
            node.rotation = m.getRotation();
            node.scale = m.getScale();
        } else {
            if (src.translation.size() == 3)
                node.position = mirror(Vec3(static_cast<float>(src.translation[0]), static_cast<float>(src.translation[1]),
                                            static_cast<float>(src.translation[2])));
            if (src.rotation.size() == 4)
                node.rotation = mirror(Quat(static_cast<float>(src.rotation[0]), static_cast<float>(src.rotation[1]),
                                            static_cast<float>(src.rotation[2]), static_cast<float>(src.rotation[3])))
                                    .normalized();
            // Scale needs no mirror: flipping z before and after cancels out along each axis.
            if (src.scale.size() == 3)
                node.scale = Vec3(static_cast<float>(src.scale[0]), static_cast<float>(src.scale[1]), static_cast<float>(src.scale[2]));
        }
        if (src.mesh >= 0 && src.mesh < static_cast<int>(model->meshes.size())) {
            node.mesh = src.mesh;
            // Materials follow the sub-mesh order. -1 marks a sub-mesh with no material, or with
            // an index that is not in the list.
            for (int mat : meshMaterials[static_cast<size_t>(src.mesh)])
                node.materials.push_back(mat >= 0 && mat < static_cast<int>(model->materials.size()) ? mat : -1);
        }
        model->nodes.push_back(std::move(node));
    }
    // A node has one parent at most; a damaged file listing one twice would
    // otherwise multiply the tree.
    std::vector<bool> hasParent(gm.nodes.size(), false);
    // The first node to list a child keeps it. If nodes 0 and 1 both list node 2, node 2 goes to
    // node 0 and the second entry is ignored with a warning.
    for (size_t i = 0; i < gm.nodes.size(); ++i)
        for (int child : gm.nodes[i].children) {
            if (child < 0 || child >= static_cast<int>(gm.nodes.size()) || hasParent[static_cast<size_t>(child)] ||
                child == static_cast<int>(i)) {
                Log::warning(where + ": node " + std::to_string(child) + " listed as a child again is ignored");
                continue;
            }
            hasParent[static_cast<size_t>(child)] = true;
            model->nodes[i].children.push_back(child);
        }
    // A file without a default scene (-1) uses scene 0; if that does not exist either, the roots
    // are worked out from the child lists below.
    const int sceneIndex = gm.defaultScene >= 0 ? gm.defaultScene : 0;
    if (sceneIndex < static_cast<int>(gm.scenes.size())) {
        for (int n : gm.scenes[static_cast<size_t>(sceneIndex)].nodes)
            if (n >= 0 && n < static_cast<int>(model->nodes.size())) model->roots.push_back(n);
    } else {
        // No scene: every node nobody lists as a child is a root.
        std::vector<bool> isChild(model->nodes.size(), false);
        // These child numbers passed the range check when they were copied, so they index without
        // another test.
        for (const ModelNode& n : model->nodes)
            for (int c : n.children) isChild[static_cast<size_t>(c)] = true;
        for (size_t i = 0; i < isChild.size(); ++i)
            if (!isChild[i]) model->roots.push_back(static_cast<int>(i));
    }
    return model;
}

// Common end of both readers. Warnings are logged even when the load failed; convert runs only
// after a successful load, and a failure gives nullptr.
std::unique_ptr<Model> finish(bool ok, const tinygltf::Model& gm, const std::string& err, const std::string& warn,
                              const std::string& name) {
    if (!warn.empty()) Log::warning("Model '" + name + "': " + warn);
    if (!ok) {
        Log::error("Model '" + name + "' cannot be read: " + (err.empty() ? std::string("unknown error") : err));
        return nullptr;
    }
    return convert(gm, name);
}

} // namespace

// The extension picks the reader: .glb is binary, anything else is read as JSON text. The image
// loader must be set before loading, since the built-in decoder is compiled out at the top. The
// model takes the file's stem as its name, so car.glb gives "car".
std::unique_ptr<Model> readGltfFile(const std::string& path) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&decodeForGltf, nullptr);
    tinygltf::Model gm;
    std::string err, warn;
    const std::filesystem::path p(path);
    const bool binary = p.extension() == ".glb";
    const bool ok = binary ? loader.LoadBinaryFromFile(&gm, &err, &warn, path) : loader.LoadASCIIFromFile(&gm, &err, &warn, path);
    return finish(ok, gm, err, warn, p.stem().string());
}

std::unique_ptr<Model> readGlb(std::span<const uint8_t> bytes, const std::string& name) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&decodeForGltf, nullptr);
    tinygltf::Model gm;
    std::string err, warn;
    // The loader takes an unsigned int length, so a larger span is refused rather than cut short.
    // In that case err is empty and finish logs "unknown error".
    const bool ok = bytes.size() <= 0xFFFFFFFFu &&
                    loader.LoadBinaryFromMemory(&gm, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size()));
    return finish(ok, gm, err, warn, name);
}

} // namespace platform::render_detail
