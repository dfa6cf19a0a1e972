#pragma once
// The scene's skid marks. Wheels report each sliding step here and the
// manager would lay strip sections per ground material; the strip meshes
// need the renderer, which this build does not have, so no section is laid
// yet: every report starts no strip (-1) and cleaning has nothing to clear.

#include "Base/VEKO_Singleton.h"

#include "platform/math/Math.h"

class VEKO_SkidmarksManager : public VEKO_Singleton<VEKO_SkidmarksManager> {
    PLATFORM_COMPONENT(VEKO_SkidmarksManager)
public:
    int executionPriority() const override { return -50; }

    // The scene's manager once it has been created, found without a search:
    // every wheel asks when it is made, and a scene holds hundreds of wheels.
    static VEKO_SkidmarksManager* Registered() { return m_Instance.get(); }
    void onCreate() override;

    // One sliding step of a wheel: position (m, world), ground normal,
    // darkness 0..1, tyre width (m), the strip's previous section (-1 starts
    // a new strip) and the ground-materials index. Returns the section that
    // continues the strip, -1 when none was laid.
    int AddSkidMark(const platform::Vec3& pos, const platform::Vec3& normal, float intensity, float width,
                    int lastIndex, int groundIndex);
    // Every strip, or the strips of one ground material.
    void CleanSkidmarks() {}
    void CleanSkidmarks(int /*index*/) {}
};
