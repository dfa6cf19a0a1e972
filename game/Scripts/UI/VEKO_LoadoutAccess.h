#pragma once
// How the HUD reaches a car's stored loadout through the car's customiser:
// load it under the car's clean name, read and write its odometer (km) and
// read its light-bar selection. Whoever owns the loadout fills these in;
// an empty entry reads as "the customiser has no loadout".

#include <functional>
#include <string>

class VEKO_Customizer;

struct VEKO_LoadoutAccess {
    // Sets the save name and loads the loadout; false when there is none.
    std::function<bool(VEKO_Customizer&, const std::string& saveFileName)> load;
    // The loadout's odometer, km; false when there is no loadout.
    std::function<bool(VEKO_Customizer&, float& km)> readOdometer;
    // Copies km into the loadout and saves it; false when there is no loadout.
    std::function<bool(VEKO_Customizer&, float km)> writeOdometer;
    // The loadout's light-bar index (0 police, 1 girofar, 2 taxi, 3 gabarit, -1 none).
    std::function<int(VEKO_Customizer&)> siren;

    bool Load(VEKO_Customizer& c, const std::string& name) const { return load && load(c, name); }
    bool ReadOdometer(VEKO_Customizer& c, float& km) const { return readOdometer && readOdometer(c, km); }
    bool WriteOdometer(VEKO_Customizer& c, float km) const { return writeOdometer && writeOdometer(c, km); }
    int Siren(VEKO_Customizer& c) const { return siren ? siren(c) : -1; }
};
