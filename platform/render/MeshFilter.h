#pragma once
// Holds the mesh an object draws (with the MeshRenderer on the same object).
//
// Mesh ownership: a filter either refers to a mesh someone else owns (a
// loaded model's, shared between cars) or owns one (built from a MeshShape
// in data, or handed over). Reading mesh() gives the filter its own copy of
// a mesh it does not own, as material() does for materials; sharedMesh()
// never copies. Game code that writes vertices (dents, skid strips) goes
// through mesh().
//
// Data: {"type": "MeshFilter", "shape": {"shape": "Box", "size": [1, 0.5, 2]}}
//   or {"type": "MeshFilter", "model": "CityHatchBody", "modelMesh": 0}

#include "platform/core/Component.h"
#include "platform/render/Mesh.h"

#include <memory>
#include <string>

namespace platform {

template <class T>
class TypeBuilder;

// The filter's mesh: a reference, plus the mesh itself when the filter owns
// it. Copying a filter (instantiate) deep-copies an owned mesh.
struct MeshSlot {
    Ref<Mesh> mesh;
    std::unique_ptr<Mesh> owned;

    MeshSlot() = default;
    MeshSlot(const MeshSlot& other) { *this = other; }
    MeshSlot& operator=(const MeshSlot& other);
};

class MeshFilter : public Component {
    PLATFORM_COMPONENT(MeshFilter)
public:
    MeshFilter();
    ~MeshFilter() override;

    Mesh* sharedMesh() const { return m_slot.mesh.get(); }
    void setSharedMesh(Mesh* mesh); // refer, do not own
    // The filter's own mesh (a copy of a referred one, made on first read).
    Mesh* mesh();
    void setMesh(std::unique_ptr<Mesh> mesh); // take ownership
    bool ownsMesh() const { return m_slot.owned != nullptr && m_slot.owned.get() == m_slot.mesh.get(); }

    // Authored procedural shape; setting it builds and owns the mesh.
    const MeshShape& shape() const { return m_shape; }
    void setShape(MeshShape shape);
    // Authored model mesh: refers to mesh index modelMesh of the named glTF model.
    const std::string& modelName() const { return m_modelName; }
    void setModelName(std::string name);
    int modelMeshIndex() const { return m_modelMesh; }
    void setModelMeshIndex(int index);

    // Field registration (engine internals).
    static void describeFields(TypeBuilder<MeshFilter>& t);

private:
    void resolveModel();

    MeshSlot m_slot;
    MeshShape m_shape;
    std::string m_modelName;
    int m_modelMesh = 0;
};

} // namespace platform
