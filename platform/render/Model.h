#pragma once
// A 3D model read from a glTF 2.0 file (.gltf with its buffers, or .glb):
// its meshes (one sub-mesh per primitive), materials ("Standard" with
// "_Color", "_MainTex", "_Metallic", "_Glossiness", "_EmissionColor") and
// node tree. glTF is right-handed; positions and normals are mirrored on z
// (and triangle winding reversed) into our left-handed frame.

#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct ModelNode {
    std::string name;
    Vec3 position;             // local (m)
    Quat rotation;
    Vec3 scale = Vec3::one();
    int mesh = -1;             // index into meshes, -1 for none
    std::vector<int> materials; // per sub-mesh, index into materials (-1: default)
    std::vector<int> children;  // indices into nodes
};

class Model {
public:
    std::string name;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<Texture2D>> textures;
    std::vector<ModelNode> nodes;
    std::vector<int> roots; // top-level nodes of the default scene

    // Parses a file; nullptr (error logged) when it is missing or malformed.
    static std::unique_ptr<Model> fromFile(const std::string& path);
    // Parses a binary .glb held in memory.
    static std::unique_ptr<Model> fromGlb(std::span<const uint8_t> bytes, const std::string& name);
    // A model by resource name: NAME.glb or NAME.gltf below the data root,
    // kept for the process; nullptr (logged) when missing.
    static const Model* load(const std::string& name);
    static void resetLoaded(); // test fixtures only

    // Builds the node tree under parent (nullptr: the active scene) with
    // mesh filters referring to this model's meshes and renderers using its
    // materials. The model must outlive the objects (loaded models do).
    Object* instantiate(Object* parent = nullptr) const;
};

} // namespace platform
