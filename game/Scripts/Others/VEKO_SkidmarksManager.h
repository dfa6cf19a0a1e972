#pragma once
// The scene's skid marks: one strip (VEKO_Skidmarks) per row of the
// ground-materials friction table, made from the row's skid-mark template,
// so every surface can have its own mark material. Wheels report each
// sliding step here.

#include "Base/VEKO_Singleton.h"

#include "platform/math/Math.h"

#include <unordered_map>
#include <vector>

class VEKO_Skidmarks;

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
    // continues the strip, -1 when none was laid. The first report of a
    // caller on a new ground index lays nothing; each caller (a wheel) has
    // its own last ground index, so wheels on different surfaces do not
    // cancel each other.
    int AddSkidMark(const platform::Vec3& pos, const platform::Vec3& normal, float intensity, float width,
                    int lastIndex, int groundIndex, const void* caller = nullptr);
    // Every strip, or the strips of one ground material.
    void CleanSkidmarks();
    void CleanSkidmarks(int index);

    // One per friction row, none for a row without a template.
    std::vector<platform::Ref<VEKO_Skidmarks>> skidmarks;

private:
    std::unordered_map<const void*, int> _lastGroundIndex;
};
