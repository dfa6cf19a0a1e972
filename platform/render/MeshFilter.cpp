/*
 * Manages which mesh an object draws, as a slot holding a reference plus, when the filter owns the
 * mesh, the owning pointer. The shape path builds a mesh and takes ownership; the model path looks
 * one up by name and index and only refers to it. Asking for a writable mesh turns a reference
 * into an owned clone. Changes to the slot are reported through RenderChanges.
 */
#include "platform/render/MeshFilter.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Model.h"

namespace platform {

MeshSlot& MeshSlot::operator=(const MeshSlot& other) {
    if (this == &other) return *this;
    RenderChanges::filterChanged();
    // Owned means both pointers agree; the copy then gets its own clone, otherwise both slots
    // refer to the same mesh.
    if (other.owned && other.owned.get() == other.mesh.get()) {
        owned = other.owned->clone();
        mesh = owned.get();
    } else {
        owned.reset();
        mesh = other.mesh;
    }
    return *this;
}

template <>
struct FieldTraits<MeshSlot> {
    static void load(MeshSlot&, const Json&, LoadContext& ctx) { ctx.error("a mesh is set through \"shape\" or \"model\""); }
    static void copy(const MeshSlot& s, MeshSlot& d, const CloneContext&) { d = s; }
};

// Renderers find their filter again when one comes or goes.
MeshFilter::MeshFilter() { RenderChanges::filterChanged(); }
MeshFilter::~MeshFilter() { RenderChanges::filterChanged(); }

void MeshFilter::setSharedMesh(Mesh* mesh) {
    RenderChanges::filterChanged();
    // Resetting owned here would destroy the very mesh being set.
    if (mesh == m_slot.owned.get()) {
        m_slot.mesh = mesh;
        return;
    }
    m_slot.owned.reset();
    m_slot.mesh = mesh;
}

Mesh* MeshFilter::mesh() {
    Mesh* current = m_slot.mesh.get();
    // A null slot stays null, and a second call returns the same copy.
    if (!current || ownsMesh()) return current;
    RenderChanges::filterChanged();
    m_slot.owned = current->clone();
    m_slot.owned->setName(current->name() + " Instance");
    m_slot.mesh = m_slot.owned.get();
    return m_slot.owned.get();
}

void MeshFilter::setMesh(std::unique_ptr<Mesh> mesh) {
    RenderChanges::filterChanged();
    m_slot.owned = std::move(mesh);
    m_slot.mesh = m_slot.owned.get();
}

void MeshFilter::setShape(MeshShape shape) {
    m_shape = std::move(shape);
    // None keeps the current mesh.
    if (m_shape.shape == MeshShapeKind::None) return;
    setMesh(m_shape.build());
}

void MeshFilter::setModelName(std::string name) {
    m_modelName = std::move(name);
    resolveModel();
}

void MeshFilter::setModelMeshIndex(int index) {
    m_modelMesh = index;
    resolveModel();
}

void MeshFilter::resolveModel() {
    // Lets the index be set before the name without an error.
    if (m_modelName.empty()) return;
    const Model* model = Model::load(m_modelName);
    if (!model) return; // logged by the loader
    // With two meshes, index 2 is logged and the previous mesh stays.
    if (m_modelMesh < 0 || m_modelMesh >= static_cast<int>(model->meshes.size())) {
        Log::error("MeshFilter: model '" + m_modelName + "' has no mesh " + std::to_string(m_modelMesh));
        return;
    }
    setSharedMesh(model->meshes[static_cast<size_t>(m_modelMesh)].get());
}

void MeshFilter::describeFields(TypeBuilder<MeshFilter>& t) {
    // Order matters when copying: the slot comes last and wins over the
    // mesh that the shape or model setters made.
    t.property("shape", &MeshFilter::shape, &MeshFilter::setShape);
    // Comes before the name, so a fresh copy resolves once, with the right index.
    t.property("modelMesh", &MeshFilter::modelMeshIndex, &MeshFilter::setModelMeshIndex);
    t.property("model", &MeshFilter::modelName, &MeshFilter::setModelName);
    t.field("meshSlot", &MeshFilter::m_slot);
}

} // namespace platform

using platform::MeshFilter;
PLATFORM_REGISTER_COMPONENT(MeshFilter, platform::Component) { MeshFilter::describeFields(t); }
