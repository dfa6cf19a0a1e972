#!/usr/bin/env python3
"""Writes the visual templates of the demo cars, data/vehicles/visuals/*.json:
a body of boxes (subdivided where dents should show) and a wheel of
cylinders, sized to each car's collider box and wheel colliders.

Frames: the car's own (x right, y up, z forward, metres). The wheel's axle
is its local x axis, so the wheel collider's spin and steering turn it."""

import json
import math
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


# ---- deformable body and detachable parts ------------------------------------------

BODY_DIVISIONS = 24  # quads per face edge of the lower body: thousands of vertices to dent
PART_DIVISIONS = 8


def part_physics(part_type, hinge, axis, swing):
    """A detachable part's body, joint and component: locked until damage loosens it,
    then swinging up to `swing` degrees about `axis` around `hinge` (part frame, m).
    The body starts kinematic as a locked part is held: holding it at spawn then
    rebuilds nothing in the physics world."""
    return [{"type": "Rigidbody", "mass": 10, "drag": 0, "angularDrag": 0.05, "isKinematic": True},
            {"type": "ConfigurableJoint", "anchor": hinge, "axis": axis,
             "xMotion": "Locked", "yMotion": "Locked", "zMotion": "Locked",
             "angularXMotion": "Limited", "angularYMotion": "Locked", "angularZMotion": "Locked",
             "lowAngularXLimit": {"limit": -swing}, "highAngularXLimit": {"limit": swing}},
            {"type": "VEKO_DetachablePart", "partType": part_type}]


def detachable(name, part_type, material, position, size, hinge, axis, swing, collider=None):
    """A body part on a configurable joint to the car's body, its mesh and collider on
    children (the part's origin moves onto the hinge)."""
    col_centre, col_size = collider or ([0, 0, 0], size)
    return {"name": name, "position": position, "components": part_physics(part_type, hinge, axis, swing),
            "children": [
                {"name": "Mesh",
                 "components": [{"type": "MeshFilter", "shape": box(size, PART_DIVISIONS)},
                                {"type": "MeshRenderer", "materials": ["@" + material]}]},
                {"name": "Collider", "position": col_centre,
                 "components": [{"type": "BoxCollider", "size": col_size}]}]}


def make_detachable(part_object, part_type, axis, swing):
    """Makes an openable part (origin on its hinge, a "Hinge" child holding its "Panel")
    detachable too: a dense panel that dents, a collider over it and the part's physics."""
    hinge = next(ch for ch in part_object["children"] if ch["name"] == "Hinge")
    panel = next(ch for ch in hinge["children"] if ch["name"] == "Panel")
    shape = panel["components"][0]["shape"]
    shape.update(box(shape["size"], PART_DIVISIONS))
    part_object["components"] = part_object.get("components", []) + part_physics(part_type, [0, 0, 0], axis, swing)
    hinge["children"].append({"name": "Collider", "position": panel["position"],
                              "components": [{"type": "BoxCollider", "size": shape["size"]}]})


def damage_parts(paint, c):
    """Hood, the passenger door (the driver's door and the trunk are the openable ones)
    and both bumpers."""
    width, bottom, top, length = c["width"], c["bottom"], c["top"], c["length"]
    hood_length = length * 0.26
    parts = [detachable("Hood", "Hood", paint, [0, top - 0.015, length / 2 - hood_length / 2 - 0.02],
                        [width - 0.04, 0.04, hood_length], [0, 0, -hood_length / 2], [1, 0, 0], 40)]
    # The driver's door mirrored, hinged at its front edge.
    door_length = c["doorLength"]
    door_front = c["cabinZ"] + c["cabinLength"] / 2 - 0.05
    parts.append(detachable("DoorR", "Door", paint, [width / 2 + 0.012, (top + bottom) / 2 + 0.03,
                                                    door_front - door_length / 2],
                            [0.02, top - bottom - 0.1, door_length], [0, 0, door_length / 2], [0, 1, 0], 60))
    # Bumpers hang from their left end once loose; their colliders sit inside the car's
    # own box, so the body takes the hit and the part only its share of the damage.
    bumper = [width + 0.04, 0.16, 0.1]
    for name, part_type, z, inward in (("FrontBumper", "Bumper_F", length / 2 + 0.03, -1),
                                       ("RearBumper", "Bumper_R", -length / 2 - 0.03, 1)):
        parts.append(detachable(name, part_type, "CarTrim", [0, bottom + 0.08, z], bumper, [-bumper[0] / 2, 0, 0],
                                [0, 0, 1], 50, ([0, 0, inward * 0.12], [width - 0.1, 0.12, 0.05])))
    return parts


def deformable(content, paint, c):
    """The body with a dense lower body, its bumpers replaced by detachable parts, and
    the openable door and trunk detachable too."""
    children = content["object"]["children"]
    for child in children:
        if child["name"] == "Body":
            child["components"][0]["shape"]["segments"] = BODY_DIVISIONS
        elif child["name"] == "DoorL":
            make_detachable(child, "Door", [0, 1, 0], 60)
        elif child["name"] == "Trunk":
            make_detachable(child, "Trunk", [1, 0, 0], 60)
    children[:] = [ch for ch in children if ch["name"] not in ("FrontBumper", "RearBumper")]
    children.extend(damage_parts(paint, c))
    content["$comment"] = content["$comment"].replace("meshes only", "meshes and detachable parts")
    return content


def wheel(name, radius, width):
    return {"$comment": "Visual wheel, made by tools/make_car_visuals.py: tyre, rim and a spoke that shows the spin; "
                        "the axle is the local x axis.",
            "object": {"name": name,
                       "components": [{"type": "MeshFilter", "shape": cylinder(radius, width)},
                                      {"type": "MeshRenderer", "materials": ["@TyreRubber"]}],
                       "children": [part("Rim", [0, 0, 0], cylinder(radius * 0.63, width + 0.01), ["RimMetal"]),
                                    part("Spoke", [0, 0, 0], box([width + 0.015, radius * 1.15, 0.06]), ["RimMetal"])]}}


# ---- lamps, cockpit and openable parts ------------------------------------------

LAMP_COLOURS = {"head": [1, 1, 0.9, 1], "red": [1, 0.08, 0.05, 1], "reverse": [0.9, 1, 1, 1],
                "amber": [1, 0.5, 0, 1]}


def lamp(name, lamp_type, position, light, glass=None, rotation=None, flare=False):
    """A VEKO_Light with its scene light; glass: (size, material, emissive colour) of its own lens mesh."""
    components = [dict({"type": "Light", "intensity": 0}, **light)]
    lamp_component = {"type": "VEKO_Light", "lightType": lamp_type, "intensity": light.pop("full", 1)}
    components[0].pop("full", None)
    if flare:
        components.append({"type": "LensFlare", "brightness": 0, "color": light["color"]})
    else:
        lamp_component["useLensFlares"] = False
    obj = {"name": name, "position": position, "components": components}
    if rotation:
        obj["rotation"] = rotation
    if glass:
        size, material, colour = glass
        obj["children"] = [part("Glass", [0, 0, 0], box(size), [material])]
        lamp_component["emissiveRenderer"] = name + "/Glass"
        lamp_component["emissiveColor"] = colour
    components.append(lamp_component)
    return obj


def lamps(c):
    """Head (low and high beams), tail, brake, reverse and four indicator lamps at the body's corners."""
    width, length, y = c["width"], c["length"], c["lampY"]
    front, rear = length / 2 + 0.03, -length / 2 - 0.03
    out = []
    for side, x in (("L", -1), ("R", 1)):
        head_x, tail_x = x * (width / 2 - 0.25), x * (width / 2 - 0.15)
        out.append(lamp("LampHead" + side, "Headlight_LowBeam", [head_x, y, front],
                        {"lightType": "Spot", "color": LAMP_COLOURS["head"], "range": 28, "spotAngle": 64,
                         "innerSpotAngle": 36, "full": 2.5},
                        ([0.32, 0.12, 0.02], "LampGlassWhite", [1, 1, 0.85, 1]), rotation=[7, 0, 0], flare=True))
        out.append(lamp("LampHigh" + side, "Headlight_HighBeam", [head_x, y + 0.01, front],
                        {"lightType": "Spot", "color": LAMP_COLOURS["head"], "range": 60, "spotAngle": 30,
                         "innerSpotAngle": 18, "full": 2.5}, rotation=[2, 0, 0]))
        out.append(lamp("LampTail" + side, "Taillight", [tail_x, y + 0.04, rear],
                        {"lightType": "Point", "color": LAMP_COLOURS["red"], "range": 2.5, "full": 0.6},
                        ([0.2, 0.07, 0.02], "LampGlassRed", [1, 0.05, 0.03, 1]), rotation=[0, 180, 0]))
        out.append(lamp("LampBrake" + side, "Brakelight", [tail_x, y - 0.04, rear],
                        {"lightType": "Point", "color": LAMP_COLOURS["red"], "range": 4, "full": 1.5},
                        ([0.2, 0.07, 0.02], "LampGlassRed", [1, 0.05, 0.03, 1]), rotation=[0, 180, 0]))
        out.append(lamp("LampReverse" + side, "Reverselight", [x * 0.22, y - 0.04, rear],
                        {"lightType": "Point", "color": LAMP_COLOURS["reverse"], "range": 4, "full": 1},
                        ([0.12, 0.07, 0.02], "LampGlassWhite", [0.9, 1, 1, 1]), rotation=[0, 180, 0]))
        indicator = "IndicatorLeftLight" if x < 0 else "IndicatorRightLight"
        for end, z, turn in (("F", front, 0), ("R", rear, 180)):
            out.append(lamp("LampIndicator" + end + side, indicator, [x * (width / 2 - 0.04), y, z],
                            {"lightType": "Point", "color": LAMP_COLOURS["amber"], "range": 2, "full": 1},
                            ([0.08, 0.08, 0.02], "LampGlassAmber", [1, 0.5, 0, 1]), rotation=[0, turn, 0]))
    return out


def cockpit(c):
    """Dashboard, instrument cluster, steering wheel and warning symbols in front of the driver's eye.

    The dashboard's top edge hides the bonnet from the eye, so the road starts just above it."""
    eye, top, front = c["eye"], c["top"], c["cabinZ"] + c["cabinLength"] / 2
    depth = 0.25
    dash_z = front - depth / 2 - 0.02
    # The dashboard's far top edge sits a little above the eye's line to the bonnet's front edge.
    hood_drop = (eye[1] - top) / (c["length"] / 2 - eye[2])
    dash_top = eye[1] - (dash_z + depth / 2 - eye[2]) * hood_drop * 0.9
    dash_h = dash_top - (top - 0.05)
    children = [part("Dash", [0, dash_top - dash_h / 2, dash_z], box([c["cabinWidth"] - 0.04, dash_h, depth]),
                     ["DashTrim"])]
    face_z = dash_z - depth / 2 - 0.006
    cy = dash_top - 0.05
    children.append(part("Cluster", [eye[0], cy, face_z + 0.004], box([0.34, 0.09, 0.008]), ["DialFace"]))

    def dial(name, x):
        needle = {"name": name + "Needle", "position": [x, cy, face_z - 0.004], "rotation": [0, 0, 120],
                  "components": [{"type": "MeshFilter", "shape": dict(box([0.005, 0.034, 0.003]),
                                                                       offset=[0, 0.015, 0])},
                                 {"type": "MeshRenderer", "materials": ["@DialNeedle"]}]}
        label = {"name": name + "Label", "position": [x, cy - 0.03, face_z - 0.004],
                 "components": [{"type": "TextMesh", "text": "0", "characterSize": 0.01, "anchor": "MiddleCenter",
                                 "color": [0.9, 0.9, 0.9, 1]}]}
        return [needle, label]

    children += dial("Rpm", eye[0] - 0.085) + dial("Speed", eye[0] + 0.085)
    symbols = [("LowBeamSymbol", "DashSymbolGreen", -0.03), ("HighBeamSymbol", "DashSymbolBlue", -0.01),
               ("HandbrakeSymbol", "DashSymbolRed", 0.01), ("LeftSignalSymbol", "DashSymbolGreen", -0.05),
               ("RightSignalSymbol", "DashSymbolGreen", 0.05)]
    for name, material, dx in symbols:
        obj = part(name, [eye[0] + dx, cy + 0.032, face_z - 0.004], box([0.012, 0.012, 0.003]), [material])
        obj["active"] = False
        children.append(obj)
    # Steering wheel: a rim of segments, a hub and two spokes on a column tilted towards the driver.
    radius = 0.17
    rim = []
    for i in range(16):
        a = math.radians(i * 360 / 16)
        rim.append(part("Rim%d" % i, [radius * math.sin(a), radius * math.cos(a), 0],
                        box([0.07, 0.022, 0.025]), ["DashTrim"]))
        rim[-1]["rotation"] = [0, 0, -i * 360 / 16 + 90]
    rim.append(part("Hub", [0, 0, 0.01], box([0.07, 0.07, 0.03]), ["DashTrim"]))
    rim.append(part("Spokes", [0, -0.02, 0.01], box([2 * radius, 0.03, 0.015]), ["DashTrim"]))
    children.append({"name": "SteeringWheel", "position": [eye[0], eye[1] - 0.29, eye[2] + 0.42],
                     "rotation": [-22, 0, 0], "children": rim})
    children.append(part("Floor", [0, top + 0.006, c["cabinZ"]],
                         box([c["cabinWidth"] - 0.02, 0.01, c["cabinLength"] - 0.04]), ["DashTrim"]))
    children.append(part("Headliner", [0, top + c["cabinHeight"] - 0.01, c["cabinZ"]],
                         box([c["cabinWidth"] - 0.02, 0.01, c["cabinLength"] - 0.04]), ["DashTrim"]))
    children.append({"name": "DomeLight", "position": [0, top + c["cabinHeight"] - 0.05, c["cabinZ"]],
                     "components": [{"type": "Light", "lightType": "Point", "color": [1, 0.95, 0.85, 1],
                                     "intensity": 0, "range": 1.6}]})
    dashboard = {"type": "VEKO_Visual_Dashboard", "steeringWheel": "Cockpit/SteeringWheel",
                 "rPMDial": {"dial": "Cockpit/RpmNeedle", "multiplier": 0.03, "text": "Cockpit/RpmLabel"},
                 "speedDial": {"dial": "Cockpit/SpeedNeedle", "multiplier": 1.0, "text": "Cockpit/SpeedLabel"},
                 "interiorLights": [{"lightSource": "Cockpit/DomeLight", "intensity": 0.5}],
                 "lowBeam": "Cockpit/LowBeamSymbol", "highBeam": "Cockpit/HighBeamSymbol",
                 "handBrake": "Cockpit/HandbrakeSymbol", "leftSignal": "Cockpit/LeftSignalSymbol",
                 "rightBeam": "Cockpit/RightSignalSymbol"}
    if "wingZ" in c:
        dashboard["activeSpoiler"] = {"spoiler": "Wing", "raisedEuler": [-14, 0, 0], "usePosition": True,
                                      "raisedPosition": [0, c["wingY"] + 0.09, c["wingZ"]]}
    out = [{"name": "Cockpit", "components": [dashboard], "children": children}]
    if "wingZ" in c:
        out.append(part("Wing", [0, c["wingY"], c["wingZ"]], box([c["cabinWidth"] - 0.1, 0.03, 0.26]), ["CarTrim"]))
    return out


def hinged(name, position, panel):
    """An openable part: its origin on the hinge, the panel on a "Hinge" child that the
    door opener turns (the part itself is held to the leaning body when detachable)."""
    return {"name": name, "position": position, "children": [{"name": "Hinge", "children": [panel]}]}


def openable_parts(c):
    """The driver's door (hinged at its front edge) and the trunk lid or tailgate (hinged at the back)."""
    width, top, bottom = c["width"], c["top"], c["bottom"]
    door_front = c["cabinZ"] + c["cabinLength"] / 2 - 0.05
    door_length = c["doorLength"]
    door = hinged("DoorL", [-width / 2 - 0.012, (top + bottom) / 2 + 0.03, door_front],
                  part("Panel", [0, 0, -door_length / 2], box([0.02, top - bottom - 0.1, door_length]), [c["paint"]]))
    rear = -c["length"] / 2
    if c.get("tailgate"):
        lid = hinged("Trunk", [0, bottom + 0.08, rear - 0.012],
                     part("Panel", [0, (top - bottom - 0.12) / 2, 0], box([width - 0.12, top - bottom - 0.12, 0.02]),
                          [c["paint"]]))
    else:
        hinge_z = c["cabinZ"] - c["cabinLength"] / 2 - 0.02
        lid_length = hinge_z - rear - 0.03
        lid = hinged("Trunk", [0, top + 0.012, hinge_z],
                     part("Panel", [0, 0, -lid_length / 2], box([width - 0.1, 0.02, lid_length]), [c["paint"]]))
    return [door, lid]


def add_missing(content, parts):
    """Adds the parts whose names the body does not have yet (a door or trunk may already be a body part)."""
    children = content["object"]["children"]
    names = {child["name"] for child in children}
    children.extend(p for p in parts if p["name"] not in names)


def caliper(name):
    return {"$comment": "Brake caliper, made by tools/make_car_visuals.py: a block behind the rim's upper edge.",
            "object": {"name": name, "components": [{"type": "MeshFilter", "shape": box([0.05, 0.12, 0.16])},
                                                    {"type": "MeshRenderer", "materials": ["@CaliperRed"]}]}}


# Wheels: CityHatch at x ±0.74, centre y 0.35, radius 0.3, 0.2 wide; collider
# box 1.7 × 1.1 × 3.9 from y 0.1. RanchPickup at x ±0.82, y 0.46, radius 0.38;
# collider 1.9 × 1.4 × 5.3 from y 0.2. The bodies are narrower than the track
# so the tyres stand out at the sides, and start above the tyres' lower half.
CARS = {
    "CityHatch": {"width": 1.46, "bottom": 0.3, "top": 0.85, "length": 3.9, "cabinWidth": 1.36, "cabinHeight": 0.33,
                  "cabinLength": 2.0, "cabinZ": -0.25, "lampY": 0.66, "wheelRadius": 0.3, "wheelWidth": 0.2,
                  "eye": [-0.32, 1.05, -0.15], "doorLength": 1.0, "wingY": 1.24, "wingZ": -1.2},
    "RanchPickup": {"width": 1.62, "bottom": 0.5, "top": 1.1, "length": 5.3, "cabinWidth": 1.52, "cabinHeight": 0.44,
                    "cabinLength": 1.9, "cabinZ": 0.75, "lampY": 0.9, "bedZ": -1.4, "bedLength": 2.3,
                    "wheelRadius": 0.38, "wheelWidth": 0.28,
                    "eye": [-0.36, 1.4, 0.6], "doorLength": 1.0, "tailgate": True},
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
        shell = body(car + "Body", car + "Paint", c)
        add_missing(shell, lamps(c) + cockpit(c) + openable_parts(dict(c, paint=car + "Paint")))
        shell = deformable(shell, car + "Paint", c)
        for name, content in ((car + "Body", shell),
                              (car + "Wheel", wheel(car + "Wheel", c["wheelRadius"], c["wheelWidth"])),
                              (car + "Caliper", caliper(car + "Caliper"))):
            with open(os.path.join(OUT, name + ".json"), "w") as f:
                json.dump(content, f, indent=1)
                f.write("\n")


if __name__ == "__main__":
    main()
