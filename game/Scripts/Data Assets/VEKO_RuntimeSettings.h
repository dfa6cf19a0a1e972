#pragma once
// The shared runtime copies of the settings, ground-materials and
// changeable-wheels assets. Choices made while playing change these copies,
// never the loaded assets. Made on first use and kept for the process.
//
// A missing asset is reported once and replaced by a copy holding the
// built-in defaults, so the framework keeps running on them.

#include <memory>

class VEKO_Settings;
class VEKO_GroundMaterials;
class VEKO_ChangableWheels;

class VEKO_RuntimeSettings {
public:
    static VEKO_Settings* VEKOSettingsInstance();
    static VEKO_GroundMaterials* VEKOGroundMaterialsInstance();
    static VEKO_ChangableWheels* VEKOChangableWheelsInstance();
    // Drops the three copies (the next read copies the assets again).
    static void Clear();

private:
    static std::unique_ptr<VEKO_Settings> _runtimeInstance;
    static std::unique_ptr<VEKO_GroundMaterials> _VEKOGroundMaterials;
    static std::unique_ptr<VEKO_ChangableWheels> _VEKOChangableWheels;
};
