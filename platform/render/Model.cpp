/*
 * Reads glTF models through the render_detail parsers and turns a model's flat node list into a
 * tree of objects. Loading by name goes through fromFile and keeps the result in a shared map, so
 * later calls get the same model. instantiate builds a temporary tree recursively with buildNode
 * and returns what platform::instantiate makes of it.
 */
#include "platform/render/Model.h"

#include "platform/base/Log.h"
#include "platform/data/Resources.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/detail/DataFiles.h"
#include "platform/render/detail/GltfModel.h"

#include <map>

namespace platform {

std::unique_ptr<Model> Model::fromFile(const std::string& path) { return render_detail::readGltfFile(path); }

std::unique_ptr<Model> Model::fromGlb(std::span<const uint8_t> bytes, const std::string& name) {
    return render_detail::readGlb(bytes, name);
}

namespace {
// Null entries remember names that failed, so they are reported once.
std::map<std::string, std::unique_ptr<Model>>& loadedModels() {
    static std::map<std::string, std::unique_ptr<Model>> models;
    return models;
}
} // namespace

const Model* Model::load(const std::string& name) {
    auto& loaded = loadedModels();
    if (auto it = loaded.find(name); it != loaded.end()) return it->second.get();
    std::unique_ptr<Model> model;
    if (const std::optional<std::string> path = render_detail::findDataFile(name, {".glb", ".gltf"}))
        model = fromFile(*path);
    else
        Log::error("Model '" + name + "' not found (no " + name + ".glb or .gltf in the data)");
    if (model) model->name = name;
    // Taken before the move, which leaves model empty; after a failed load both this and the
    // stored entry are null.
    const Model* raw = model.get();
    loaded[name] = std::move(model);
    return raw;
}

void Model::resetLoaded() { loadedModels().clear(); }

namespace {
std::unique_ptr<Object> buildNode(const Model& model, int index, int depth) {
    const ModelNode& node = model.nodes[static_cast<size_t>(index)];
    auto object = std::make_unique<Object>(node.name);
    object->setLocalPosition(node.position);
    object->setLocalRotation(node.rotation);
    object->setLocalScale(node.scale);
    if (node.mesh >= 0) {
        object->addComponent<MeshFilter>()->setSharedMesh(model.meshes[static_cast<size_t>(node.mesh)].get());
        std::vector<Material*> materials;
        // A negative index still fills a slot, with nullptr, so later materials stay with their
        // sub-meshes: {0, -1, 1} gives three slots.
        for (int m : node.materials)
            materials.push_back(m >= 0 ? model.materials[static_cast<size_t>(m)].get() : nullptr);
        object->addComponent<MeshRenderer>()->setSharedMaterials(materials);
    }
    constexpr int kMaxDepth = 64; // a node tree deeper than this is a cycle in a damaged file
    // Root nodes have depth 0, so nodes down to depth 64 are built and the children of those are
    // left out.
    if (depth < kMaxDepth)
        for (int child : node.children) object->adoptChild(buildNode(model, child, depth + 1));
    return object;
}
} // namespace

Object* Model::instantiate(Object* parent) const {
    // Lives on the stack, so this first tree is gone once the function returns.
    Object root(name);
    for (int r : roots) root.adoptChild(buildNode(*this, r, 0));
    return platform::instantiate(root, parent);
}

} // namespace platform
