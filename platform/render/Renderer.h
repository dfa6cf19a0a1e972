#pragma once
// Base of everything drawn with materials (mesh and sprite renderers). A
// renderer is drawn by a camera when it is enabled, its object is active in
// the hierarchy and the object's layer is in the camera's culling mask.
//
// Material slots: see Material.h for the shared-versus-instance rule.

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/render/Material.h"
#include "platform/render/RenderChanges.h"

#include <memory>
#include <vector>

namespace platform {

template <class T>
class TypeBuilder;

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

// The material slots of a renderer: shared references plus the instances the
// renderer made and owns. Copying a renderer (instantiate) gives the copy its
// own instances of the source's instances.
struct MaterialSlots {
    std::vector<Ref<Material>> shared;                // per slot; may point at an owned instance; an empty
                                                      // slot draws with Material::defaultMaterial()
    std::vector<std::unique_ptr<Material>> instances; // per slot, null until made

    MaterialSlots() = default;
    MaterialSlots(const MaterialSlots& other);
    MaterialSlots& operator=(const MaterialSlots& other);
};

class Renderer : public Component {
    PLATFORM_COMPONENT(Renderer)
public:
    // ---- materials ----------------------------------------------------
    int materialCount() const { return static_cast<int>(m_slots.shared.size()); }
    // Slot materials as they are now (shared, or this renderer's instance).
    Material* sharedMaterial() const;
    std::vector<Material*> sharedMaterials() const;
    // Replaces the slots; instances of replaced slots are dropped.
    void setSharedMaterial(Material* material);
    void setSharedMaterials(const std::vector<Material*>& materials);
    // The instance rule: each slot gets its own copy on first read.
    Material* material();
    std::vector<Material*> materials();
    Material* materialAt(int slot); // instance of one slot; nullptr for a bad slot or an empty one
    // True when the slot uses a copy owned by this renderer.
    bool hasInstance(int slot) const;

    // ---- drawing state --------------------------------------------------
    // World-space box of what is drawn (zero-size at the object when empty).
    virtual Bounds bounds() const = 0;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    int sortingOrder = 0; // within a queue, lower drawn first (sprites and transparents)
    // Enabled, active in the hierarchy and with something to draw.
    bool isVisibleCandidate() const;

    // Engine internals.
    MaterialSlots& slots() {
        RenderChanges::contentChanged(instanceId()); // the caller may change them
        return m_slots;
    }
    const MaterialSlots& slots() const { return m_slots; }
    static void describeFields(TypeBuilder<Renderer>& t);

protected:
    MaterialSlots m_slots;
};

} // namespace platform
