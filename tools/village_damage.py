"""The village's damage pieces, for tools/make_village.py: a repair station
east of the main street (across from the gas station) whose zone repairs a
car driving in, and a few knock-down props (cones and crates) along its
drive that vanish a few seconds after a hard hit."""

import math

REPAIR_STATION = (40.0, -40.0)  # x, z of the station's apron centre (m)
ROAD_TOP = 0.01                 # m above the grass


def _box(name, pos, size, material, collider=True, layer=None, physics=None):
    o = {"name": name, "position": [round(v, 3) for v in pos], "components": []}
    if layer:
        o["layer"] = layer
    if collider:
        c = {"type": "BoxCollider", "size": size}
        if physics:
            c["sharedMaterial"] = "@" + physics
        o["components"].append(c)
    o["components"] += [{"type": "MeshFilter", "shape": {"shape": "Box", "size": size}},
                        {"type": "MeshRenderer", "materials": ["@" + material]}]
    return o


def _prop(name, pos, size, material, mass):
    """A loose prop: a body, its collider and mesh; VEKO_Prop puts it on the prop layer."""
    return {"name": name, "position": [round(v, 3) for v in pos], "components": [
        {"type": "Rigidbody", "mass": mass},
        {"type": "BoxCollider", "size": size},
        {"type": "MeshFilter", "shape": {"shape": "Box", "size": size}},
        {"type": "MeshRenderer", "materials": ["@" + material]},
        {"type": "VEKO_Prop", "destroyAfterCollision": 3}]}


CLEAR_RADIUS = 18.0  # m around the station kept free of trees


def damage_pieces(objects):
    """Appends the repair station and the knock-down props to the scene's objects,
    clearing the trees off their ground."""
    x, z = REPAIR_STATION
    for group in objects:
        if group["name"] == "Trees":
            group["children"] = [t for t in group["children"]
                                 if math.hypot(t["position"][0] - x, t["position"][2] - z) > CLEAR_RADIUS]
    objects.append({"name": "RepairStation", "position": [x, 0, z], "children": [
        _box("Apron", [0, ROAD_TOP - 0.09, 0], [14, 0.2, 12], "WallConcrete", physics="Asphalt"),
        _box("Workshop", [6, 2.5, 0], [3, 5, 12], "HouseBrick", layer="VEKO_Obstacle"),
        _box("Sign", [0, 4.6, -5.5], [8, 0.8, 0.2], "BarrierStripes", collider=False),
        _box("ZoneMarking", [-1, ROAD_TOP + 0.02, 0], [7, 0.02, 6], "ReturnPadMarking", collider=False),
        {"name": "RepairZone", "layer": "Ignore Raycast", "position": [-1, 1.5, 0], "components": [
            {"type": "BoxCollider", "size": [7, 3, 6], "isTrigger": True},
            {"type": "VEKO_RepairStation"}]},
    ]})
    props = []
    for i in range(4):
        props.append(_prop(f"Cone{i + 1}", [x - 9, 0.35, z - 6 + i * 4], [0.36, 0.7, 0.36], "ConeOrange", 3))
    for i in range(3):
        props.append(_prop(f"Crate{i + 1}", [x - 12, 0.4, z - 4 + i * 4], [0.8, 0.8, 0.8], "DoorWood", 15))
    objects.append({"name": "KnockDownProps", "children": props})
