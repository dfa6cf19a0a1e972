#!/usr/bin/env python3
"""Writes the visual templates of the demo cars, data/vehicles/visuals/*.json:
a body of boxes (subdivided where dents should show) and a wheel of
cylinders, sized to each car's collider box and wheel colliders.

Frames: the car's own (x right, y up, z forward, metres). The wheel's axle
is its local x axis, so the wheel collider's spin and steering turn it."""

import json
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "vehicles", "visuals")


def part(name, position, shape, materials):
    return {"name": name, "position": position,
            "components": [{"type": "MeshFilter", "shape": shape},
                           {"type": "MeshRenderer", "materials": ["@" + m for m in materials]}]}


def box(size, divisions=None):
    shape = {"shape": "SubdividedBox" if divisions else "Box", "size": size}
    if divisions:
        shape["segments"] = divisions
    return shape


def cylinder(radius, length, segments=24):
    return {"shape": "Cylinder", "radius": radius, "length": length, "segments": segments, "axis": 0}


def body(name, paint, c):
    """c: width, bottom, top of the lower body; cabin width, height, length, z; body length; lamp height."""
    width, bottom, top, length = c["width"], c["bottom"], c["top"], c["length"]
    middle = (bottom + top) / 2
    children = [part("Body", [0, middle, 0], box([width, top - bottom, length], 6), [paint])]
    children.append(part("Cabin", [0, top + c["cabinHeight"] / 2, c["cabinZ"]],
                         box([c["cabinWidth"], c["cabinHeight"], c["cabinLength"]]), ["CarGlass"]))
    children.append(part("Roof", [0, top + c["cabinHeight"] + 0.025, c["cabinZ"]],
                         box([c["cabinWidth"] + 0.02, 0.05, c["cabinLength"] * 0.92], 3), [paint]))
    if "bedZ" in c:
        children.append(part("BedCover", [0, top + 0.03, c["bedZ"]], box([width - 0.06, 0.06, c["bedLength"]], 3),
                             ["CarTrim"]))
    for side, x in (("L", -1), ("R", 1)):
        children.append(part("Headlight" + side, [x * (width / 2 - 0.25), c["lampY"], length / 2 + 0.005],
                             box([0.34, 0.14, 0.04]), ["HeadlightGlass"]))
        children.append(part("Taillight" + side, [x * (width / 2 - 0.15), c["lampY"], -length / 2 - 0.005],
                             box([0.22, 0.16, 0.04]), ["TaillightGlass"]))
    for name_, z in (("FrontBumper", length / 2 + 0.03), ("RearBumper", -length / 2 - 0.03)):
        children.append(part(name_, [0, bottom + 0.08, z], box([width + 0.04, 0.16, 0.1]), ["CarTrim"]))
    return {"$comment": "Visual body of the car, made by tools/make_car_visuals.py: meshes only, in the car's frame.",
            "object": {"name": name, "children": children}}


def wheel(name, radius, width):
    return {"$comment": "Visual wheel, made by tools/make_car_visuals.py: tyre, rim and a spoke that shows the spin; "
                        "the axle is the local x axis.",
            "object": {"name": name,
                       "components": [{"type": "MeshFilter", "shape": cylinder(radius, width)},
                                      {"type": "MeshRenderer", "materials": ["@TyreRubber"]}],
                       "children": [part("Rim", [0, 0, 0], cylinder(radius * 0.63, width + 0.01), ["RimMetal"]),
                                    part("Spoke", [0, 0, 0], box([width + 0.015, radius * 1.15, 0.06]), ["RimMetal"])]}}


# Wheels: CityHatch at x ±0.74, centre y 0.35, radius 0.3, 0.2 wide; collider
# box 1.7 × 1.1 × 3.9 from y 0.1. RanchPickup at x ±0.82, y 0.46, radius 0.38;
# collider 1.9 × 1.4 × 5.3 from y 0.2. The bodies are narrower than the track
# so the tyres stand out at the sides, and start above the tyres' lower half.
CARS = {
    "CityHatch": {"width": 1.46, "bottom": 0.3, "top": 0.85, "length": 3.9, "cabinWidth": 1.36, "cabinHeight": 0.33,
                  "cabinLength": 2.0, "cabinZ": -0.25, "lampY": 0.66, "wheelRadius": 0.3, "wheelWidth": 0.2},
    "RanchPickup": {"width": 1.62, "bottom": 0.5, "top": 1.1, "length": 5.3, "cabinWidth": 1.52, "cabinHeight": 0.44,
                    "cabinLength": 1.9, "cabinZ": 0.75, "lampY": 0.9, "bedZ": -1.4, "bedLength": 2.3,
                    "wheelRadius": 0.38, "wheelWidth": 0.28},
}
# The garage's other two cars (tools/make_garage_cars.py) stand on their base car's wheels with a body
# of their own proportions and paint: CitySport lower and longer, HillRunner taller.
CARS["CitySport"] = dict(CARS["CityHatch"], top=0.78, length=4.05, cabinHeight=0.28, cabinLength=1.8, cabinZ=-0.35,
                         lampY=0.6)
CARS["HillRunner"] = dict(CARS["RanchPickup"], width=1.68, top=1.2, cabinHeight=0.5, cabinLength=2.1, bedLength=2.1,
                          lampY=0.98)


def main():
    os.makedirs(OUT, exist_ok=True)
    for car, c in CARS.items():
        for name, content in ((car + "Body", body(car + "Body", car + "Paint", c)),
                              (car + "Wheel", wheel(car + "Wheel", c["wheelRadius"], c["wheelWidth"]))):
            with open(os.path.join(OUT, name + ".json"), "w") as f:
                json.dump(content, f, indent=1)
                f.write("\n")


if __name__ == "__main__":
    main()
