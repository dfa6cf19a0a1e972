/*
 * Keeps a renderer's material slots as two parallel lists: shared holds the material each slot
 * draws with, instances the renderer's own copy where one was made. A slot counts as instanced
 * while both entries point at the same material. The shared accessors only read or replace what a
 * slot points at, while material() and materials() swap in a private copy the first time they are
 * asked. Edits to the slots are counted in RenderChanges, so cached draw items get looked at
 * again.
 */
#include "platform/render/Renderer.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace platform {

MaterialSlots::MaterialSlots(const MaterialSlots& other) { *this = other; }

// The slots don't know their renderer, so the change is counted without an id, which makes every
// cache look again. Example: from shared {A', B} with instances {A', none}, the copy ends with
// {A'', B} and {A'', none}; B stays common to both.
MaterialSlots& MaterialSlots::operator=(const MaterialSlots& other) {
    if (this == &other) return *this;
    RenderChanges::contentChanged();
    shared = other.shared;
    instances.clear();
    instances.resize(other.shared.size());
    for (size_t i = 0; i < other.shared.size(); ++i) {
        // The instance list may be shorter than the shared one; slots past its end have no copy.
        const Material* source = i < other.instances.size() ? other.instances[i].get() : nullptr;
        // A slot that used the other renderer's own copy gets a copy of its own.
        if (source && other.shared[i].get() == source) {
            instances[i] = Material::copyOf(*source);
            shared[i] = instances[i].get();
        }
    }
    return *this;
}

// Data: "materials": ["@BodyPaint", "@Glass"].
template <>
struct FieldTraits<MaterialSlots> {
    static void load(MaterialSlots& slots, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.error("expected an array of material names \"@Name\"");
            return;
        }
        // Counted only past the array check: data of another type leaves the slots as they were.
        RenderChanges::contentChanged();
        slots.shared.clear();
        slots.instances.clear();
        const std::string base = ctx.path;
        for (size_t i = 0; i < j.size(); ++i) {
            // Errors in an entry then name its index, such as "[1]" after the field's path; the
            // path is put back after the loop.
            ctx.path = base + "[" + std::to_string(i) + "]";
            Material* material = nullptr;
            FieldTraits<Material*>::load(material, j[i], ctx);
            // An entry that yields no material still takes a slot, so later ones keep their index.
            slots.shared.emplace_back(material);
        }
        slots.instances.resize(slots.shared.size());
        ctx.path = base;
    }
    static void copy(const MaterialSlots& s, MaterialSlots& d, const CloneContext&) { d = s; }
};

Material* Renderer::sharedMaterial() const { return m_slots.shared.empty() ? nullptr : m_slots.shared[0].get(); }

std::vector<Material*> Renderer::sharedMaterials() const {
    std::vector<Material*> out;
    out.reserve(m_slots.shared.size());
    for (const Ref<Material>& m : m_slots.shared) out.push_back(m.get());
    return out;
}

void Renderer::setSharedMaterial(Material* material) {
    RenderChanges::contentChanged(instanceId());
    if (m_slots.shared.empty()) {
        setSharedMaterials({material});
        return;
    }
    m_slots.shared[0] = material;
    m_slots.instances.resize(m_slots.shared.size());
    // Handing a slot its own instance back keeps it; any other material, or null, frees the
    // instance.
    if (m_slots.instances[0].get() != material) m_slots.instances[0].reset();
}

void Renderer::setSharedMaterials(const std::vector<Material*>& materials) {
    RenderChanges::contentChanged(instanceId());
    std::vector<std::unique_ptr<Material>> kept(materials.size());
    // Keep an instance only where the slot is given that same instance back.
    for (size_t i = 0; i < materials.size() && i < m_slots.instances.size(); ++i)
        if (m_slots.instances[i] && m_slots.instances[i].get() == materials[i]) kept[i] = std::move(m_slots.instances[i]);
    m_slots.shared.assign(materials.begin(), materials.end());
    m_slots.instances = std::move(kept);
}

// Null for a slot out of range or empty. With A in the slot, the first call puts a copy A' there;
// later calls return A' and count no change.
Material* Renderer::materialAt(int slot) {
    if (slot < 0 || slot >= materialCount()) return nullptr;
    const size_t i = static_cast<size_t>(slot);
    m_slots.instances.resize(m_slots.shared.size());
    Material* current = m_slots.shared[i].get();
    if (!current) return nullptr;
    if (m_slots.instances[i] && m_slots.instances[i].get() == current) return current;
    RenderChanges::contentChanged(instanceId());
    m_slots.instances[i] = Material::instanceOf(*current);
    m_slots.shared[i] = m_slots.instances[i].get();
    return m_slots.instances[i].get();
}

Material* Renderer::material() { return materialAt(0); }

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    out.reserve(m_slots.shared.size());
    for (int i = 0; i < materialCount(); ++i) out.push_back(materialAt(i));
    return out;
}

// Being const, this can't grow the instance list as materialAt does, so it checks that length too.
bool Renderer::hasInstance(int slot) const {
    if (slot < 0 || slot >= materialCount() || static_cast<size_t>(slot) >= m_slots.instances.size()) return false;
    const auto& instance = m_slots.instances[static_cast<size_t>(slot)];
    return instance && instance.get() == m_slots.shared[static_cast<size_t>(slot)].get();
}

bool Renderer::isVisibleCandidate() const { return isActiveAndEnabled(); }

void Renderer::describeFields(TypeBuilder<Renderer>& t) {
    t.field("materials", &Renderer::m_slots);
    t.field("shadowCastingMode", &Renderer::shadowCastingMode);
    t.field("receiveShadows", &Renderer::receiveShadows);
    t.field("sortingOrder", &Renderer::sortingOrder);
}

} // namespace platform

using platform::Renderer;
PLATFORM_REGISTER_ENUM(platform::ShadowCastingMode, "Off", "On", "TwoSided", "ShadowsOnly");
PLATFORM_REGISTER_COMPONENT(Renderer, platform::Component) { Renderer::describeFields(t); }
