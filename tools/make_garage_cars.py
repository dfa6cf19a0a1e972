#!/usr/bin/env python3
"""Garage side of the car templates.

1. Gives the Customizer of data/vehicles/CityHatch.json and RanchPickup.json
   its upgrade managers (paint, rims, odometer, wheels, performance, light
   bars, tuning): only that one child of each template is rewritten.
2. Derives the garage's two other cars from them, with their own tuning and
   proportions: CitySport (from CityHatch) and HillRunner (from
   RanchPickup). They use the base cars' visual templates by name, so what
   is added to those reaches them too; re-run this script after editing a
   base car.
3. Writes the wheels the wheel manager offers (data/vehicles/wheels) from
   the cars' own wheel models: the road wheel with silver rims, with red
   rims, and the pickup's wheel with black rims.

Run from the repository root: python3 tools/make_garage_cars.py
"""

import copy
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "vehicles")

# Light bars in the order the HUD reads them: police, beacon, taxi sign, markers.
LIGHT_BARS = [("PoliceLights", [1.0, 0.12, 0.5], "CarTrim"), ("Beacon", [0.25, 0.15, 0.25], "ConeOrange"),
              ("TaxiSign", [0.6, 0.2, 0.25], "HouseYellow"), ("MarkerLights", [1.1, 0.06, 0.12], "ConeOrange")]
# Roof top y and cabin z of each body (tools/make_car_visuals.py), m.
ROOF = {"CityHatch": (1.23, -0.25), "RanchPickup": (1.59, 0.75), "CitySport": (1.11, -0.35), "HillRunner": (1.75, 0.75)}
# Body bottom and length of each body (tools/make_car_visuals.py), m: the plates sit just above the bumpers.
BODY = {"CityHatch": (0.3, 3.9), "RanchPickup": (0.5, 5.3), "CitySport": (0.3, 4.05), "HillRunner": (0.5, 5.3)}


def plates(car):
    """The plate assembly: "FrontNumber"/"MatriculaFata"/"NumarFata" in front and "NumarSpate" (tag "Matricula")
    at the back, each a white plate with the text on its outer face."""
    bottom, length = BODY[car]
    y, z = bottom + 0.26, length / 2 + 0.045
    path = "Customizer/NumberPlates/"

    def plate(name, label, rotation, tag=None):
        node = {"name": name, "position": [0, 0, 0], "rotation": rotation, "components": [
            {"type": "MeshFilter", "shape": {"shape": "Box", "size": [0.52, 0.12, 0.01]}},
            {"type": "MeshRenderer", "materials": ["@PlateWhite"]}], "children": [
            {"name": label, "position": [0, 0, -0.006], "components": [
                {"type": "TextMesh", "text": "Morvenlane", "fontSize": 40, "characterSize": 0.016,
                 "anchor": "MiddleCenter", "alignment": "Center", "color": [0.05, 0.05, 0.08, 1]}]}]}
        if tag:
            node["tag"] = tag
        return node

    front = plate("MatriculaFata", "NumarFata", [0, 180, 0])
    back = plate("NumarSpate", "Text", [0, 0, 0], tag="Matricula")
    back["position"] = [0, y, -z]
    return {"name": "NumberPlates", "components": [
        {"type": "NumberPlates", "matriculaFata": path + "FrontNumber/MatriculaFata",
         "frontNumber": path + "FrontNumber/MatriculaFata/NumarFata", "backNumber": path + "NumarSpate/Text"}],
        "children": [{"name": "FrontNumber", "position": [0, y, z], "children": [front]}, back]}


# Lamps of each light bar: (name, offset from the bar's centre, box size, glass, light colour), m.
LAMPS = {
    "PoliceLights": [("Red", [-0.28, 0.07, 0], [0.4, 0.08, 0.4], "LampGlassRed", [1, 0.1, 0.05, 1]),
                     ("Blue", [0.28, 0.07, 0], [0.4, 0.08, 0.4], "LampGlassBlue", [0.1, 0.25, 1, 1])],
    "Beacon": [("Dome", [0, 0.1, 0], [0.18, 0.08, 0.18], "LampGlassBlue", [0.1, 0.25, 1, 1])],
    "TaxiSign": [("Green", [-0.15, 0.04, 0.13], [0.2, 0.08, 0.02], "LampGlassGreen", [0.1, 1, 0.2, 1]),
                 ("Red", [0.15, 0.04, 0.13], [0.2, 0.08, 0.02], "LampGlassRed", [1, 0.1, 0.05, 1])],
    "MarkerLights": [("Left", [-0.5, 0, 0.07], [0.1, 0.05, 0.02], "LampGlassAmber", [1, 0.6, 0.1, 1]),
                     ("Right", [0.5, 0, 0.07], [0.1, 0.05, 0.02], "LampGlassAmber", [1, 0.6, 0.1, 1])],
}


def light_set(bar, lamp_path):
    """The light-set component of one bar, wired to its lamps."""
    lamps = lambda name: [lamp_path + name]
    if bar == "PoliceLights":
        return {"type": "VEKO_PoliceLights", "redLights": lamps("Red"), "blueLights": lamps("Blue"),
                "redMaterials": lamps("Red"), "blueMaterials": lamps("Blue")}
    if bar == "Beacon":
        return {"type": "VEKO_Girofar", "girofarLights": lamps("Dome"), "girofarMaterials": lamps("Dome")}
    if bar == "TaxiSign":
        return {"type": "VEKO_Taxi", "greenTaxiLights": lamps("Green"), "redTaxiLights": lamps("Red"),
                "greenTaxiMaterials": lamps("Green"), "redTaxiMaterials": lamps("Red")}
    return {"type": "VEKO_Gabarit", "leftGabaritLights": lamps("Left"), "rightGabaritLights": lamps("Right"),
            "gabaritMaterials": lamps("Left") + lamps("Right")}


def customizer(car):
    roof_y, roof_z = ROOF[car]
    path = "Customizer/"
    bars = []
    for name, size, material in LIGHT_BARS:
        lamp_path = path + "SirenManager/" + name + "/"
        lamps = [{"name": lamp, "position": offset,
                  "components": [{"type": "MeshFilter", "shape": {"shape": "Box", "size": box}},
                                 {"type": "MeshRenderer", "materials": ["@" + glass]},
                                 {"type": "Light", "lightType": "Point", "color": colour, "intensity": 0, "range": 6}]}
                 for lamp, offset, box, glass, colour in LAMPS[name]]
        bars.append({"name": name, "active": False, "position": [0, roof_y + size[1] / 2, roof_z],
                     "components": [{"type": "MeshFilter", "shape": {"shape": "Box", "size": size}},
                                    {"type": "MeshRenderer", "materials": ["@" + material]},
                                    {"type": "VEKO_VehicleUpgrade_Siren"}, light_set(name, lamp_path)],
                     "children": lamps})
    return {"name": "Customizer", "components": [{"type": "VEKO_Customizer", "saveFileName": car}], "children": [
        {"name": "PaintManager",
         "components": [{"type": "VEKO_VehicleUpgrade_PaintManager", "paints": [path + "PaintManager/Paint_1"]}],
         "children": [{"name": "Paint_1", "components": [
             {"type": "VEKO_VehicleUpgrade_Paint", "paintMaterial": "@" + car + "Paint"}]}]},
        {"name": "RimManager",
         "components": [{"type": "VEKO_VehicleUpgrade_RimManager", "rims": [path + "RimManager/Rim_1"]}],
         "children": [{"name": "Rim_1", "components": [
             {"type": "VEKO_VehicleUpgrade_Rim", "paintMaterial": "@RimMetal"}]}]},
        {"name": "OdometerManager", "components": [{"type": "OdometerManager"}]},
        {"name": "WheelManager", "components": [{"type": "VEKO_VehicleUpgrade_WheelManager"}]},
        {"name": "UpgradeManager", "components": [{"type": "VEKO_VehicleUpgrade_UpgradeManager"}], "children": [
            {"name": "Engine", "components": [{"type": "VEKO_VehicleUpgrade_Engine"}]},
            {"name": "Brake", "components": [{"type": "VEKO_VehicleUpgrade_Brake"}]},
            {"name": "Handling", "components": [{"type": "VEKO_VehicleUpgrade_Handling"}]},
            {"name": "Speed", "components": [{"type": "VEKO_VehicleUpgrade_Speed"}]}]},
        {"name": "SirenManager", "components": [{"type": "VEKO_VehicleUpgrade_SirenManager",
                                                 "sirens": [path + "SirenManager/" + b[0] for b in LIGHT_BARS]}],
         "children": bars},
        {"name": "CustomizationManager", "components": [{"type": "VEKO_VehicleUpgrade_CustomizationManager"}]},
        plates(car),
    ]}


def load(name):
    with open(os.path.join(ROOT, name + ".json")) as f:
        return json.load(f)


def save(name, template):
    with open(os.path.join(ROOT, name + ".json"), "w") as f:
        json.dump(template, f, indent=2, ensure_ascii=False)
        f.write("\n")
    print(os.path.join(ROOT, name + ".json"))


def with_customizer(template, car):
    children = template["object"]["children"]
    for i, child in enumerate(children):
        if child.get("name") == "Customizer":
            children[i] = customizer(car)
            return template
    children.append(customizer(car))
    return template


def child(template, name):
    for c in template["object"]["children"]:
        if c.get("name") == name:
            return c
    raise KeyError(name)


def component(node, type_):
    for c in node["components"]:
        if c["type"] == type_:
            return c
    raise KeyError(type_)


def wheels(template):
    for axle in child(template, "Axles")["children"]:
        for wheel in axle["children"]:
            yield axle, wheel


# brake: the base car's brake torques times this, axle by axle.
def derive(base, name, engine, mass, brake, spring, damper, comment, air=None):
    t = copy.deepcopy(load(base))
    t["$comment"] = comment + " Made by tools/make_garage_cars.py from " + base + ".json; edit the script."
    t["object"]["name"] = name
    component(t["object"], "Rigidbody")["mass"] = mass
    component(child(t, "Engine"), "VEKO_Engine").update(engine)
    child(t, "Visuals")["template"] = name + "Body"
    if air is not None:  # where drag meets the engine's power
        component(child(t, "AeroDynamics"), "VEKO_AeroDynamics")["airResistance"] = air
    for axle in child(t, "Axles")["children"]:
        component(axle, "VEKO_Axle")["maxBrakeTorque"] = round(component(axle, "VEKO_Axle")["maxBrakeTorque"] * brake)
    for axle, wheel in wheels(t):
        for model in wheel.get("children", []):
            if model.get("template") == base + "Wheel":
                model["template"] = name + "Wheel"
        collider = component(wheel, "WheelCollider")
        collider["suspensionSpring"]["spring"] = spring
        collider["suspensionSpring"]["damper"] = damper
    return with_customizer(t, name)


def rewrite_customizer_line(base):
    """Replaces the base template's Customizer child in place, leaving every other line of the file alone."""
    path = os.path.join(ROOT, base + ".json")
    with open(path) as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        if line.lstrip().startswith('{ "name": "Customizer"') or line.lstrip().startswith('{"name": "Customizer"'):
            indent = line[:len(line) - len(line.lstrip())]
            comma = "," if line.rstrip().endswith(",") else ""
            lines[i] = indent + json.dumps(customizer(base), ensure_ascii=False) + comma
            break
    else:
        raise SystemExit(base + ".json has no one-line Customizer child")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    print(path)


# The changeable-wheels list (data/settings/VEKO_ChangableWheels.json) in its order: name, the car whose
# wheel model it copies, rim material. The manager draws them at each car's own wheel size.
RIMS = [("Rim_Standard", "CityHatch", "RimMetal"), ("Rim_Sport", "CityHatch", "CaliperRed"),
        ("Rim_OffRoad", "RanchPickup", "CarTrim")]


def rims():
    for name, car, material in RIMS:
        with open(os.path.join(ROOT, "visuals", car + "Wheel.json")) as f:
            wheel = json.load(f)["object"]
        wheel["name"] = name
        for part in wheel.get("children", []):
            for c in part["components"]:
                if part["name"] == "Rim" and c["type"] == "MeshRenderer":
                    c["materials"] = ["@" + material]  # the spoke stays metal and shows the spin
        save("wheels/" + name, {"$comment": "Made by tools/make_garage_cars.py from the " + car +
                                " wheel model: a wheel the customiser offers.", "object": wheel})


def main():
    rims()
    for base in ("CityHatch", "RanchPickup"):
        rewrite_customizer_line(base)
    save("CitySport", derive(
        "CityHatch", "CitySport",
        {"maxEngineRPM": 7400, "peakRPM": 5600, "maximumTorqueAsNM": 150, "maximumSpeed": 215,
         "maximumSpeed_Old": 215}, mass=1040, brake=1.25, spring=38000, damper=3400,
        comment="A lower, stiffer and quicker hatchback.", air=95))
    save("HillRunner", derive(
        "RanchPickup", "HillRunner",
        {"maxEngineRPM": 5000, "peakRPM": 2800, "maximumTorqueAsNM": 390, "maximumSpeed": 180,
         "maximumSpeed_Old": 180}, mass=2100, brake=1.15, spring=62000, damper=5200,
        comment="A taller, heavier pickup with the most torque of the garage."))


if __name__ == "__main__":
    main()
