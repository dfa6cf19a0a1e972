#!/usr/bin/env python3
"""Writes data/scenes/Village.json: the single-player village.

A 400 m square of grass with a grid of streets (junctions at every
crossing), houses along the streets, trees, a car park with marked spots,
a gas station, a teleporter back to the start, a customisation garage with its showroom, the
spawn point, the player camera and the spawner. The parking, countdown and
checkpoint levels are authored inactive; the level controller switches on
the chosen one. Run from the repository root: python3 tools/make_village.py
"""

import json
import math
import os
import sys

ROAD_WIDTH = 10.0      # m
ROAD_TOP = 0.01        # m above the grass, so wheels see asphalt
HALF = 200.0           # m, half the side of the village
STREETS_X = [-100.0, 0.0, 100.0]   # x of the north-south streets
STREETS_Z = [-100.0, 0.0, 100.0]   # z of the east-west streets
STREET_END = 150.0     # m, streets run from -STREET_END to STREET_END

objects = []


def box(name, pos, size, material, collider=True, physics=None, rot=None, layer=None, casts=True):
    o = {"name": name, "position": [round(v, 3) for v in pos]}
    if rot:
        o["rotation"] = rot
    if layer:
        o["layer"] = layer
    comps = []
    if collider:
        c = {"type": "BoxCollider", "size": size}
        if physics:
            c["sharedMaterial"] = "@" + physics
        comps.append(c)
    comps.append({"type": "MeshFilter", "shape": {"shape": "Box", "size": size}})
    renderer = {"type": "MeshRenderer", "materials": ["@" + material]}
    if not casts:
        renderer["shadowCastingMode"] = "Off"
    comps.append(renderer)
    o["components"] = comps
    return o


def group(name, children, active=True):
    o = {"name": name, "children": children}
    if not active:
        o["active"] = False
    return o


def near_street(x, z, margin):
    return any(abs(x - sx) < margin for sx in STREETS_X) or any(abs(z - sz) < margin for sz in STREETS_Z)


# ---- scene helpers -----------------------------------------------------------------
objects.append({"name": "VEKO_SceneManager", "components": [{"type": "VEKO_SceneManager"}]})
objects.append({"name": "Skidmarks", "components": [{"type": "VEKO_SkidmarksManager"}]})
objects.append({"name": "VEKO_HUD", "template": "VEKO_HUD"})
objects.append({"name": "Sun", "rotation": [45, 35, 0],
                "components": [{"type": "Light", "lightType": "Directional", "color": [1, 0.96, 0.88, 1],
                                "intensity": 1.1, "shadows": "Soft"}]})

# ---- ground and streets ----------------------------------------------------------------
# Flat slabs cast no shadow: theirs falls under themselves, and the sun's
# map would spend every texel on them.
objects.append(box("Ground", [0, -0.5, 0], [2 * HALF, 1, 2 * HALF], "GrassTurf", physics="Grass", casts=False))
streets = []
length = 2 * STREET_END + ROAD_WIDTH
for i, x in enumerate(STREETS_X):
    streets.append(box(f"StreetNS{i + 1}", [x, ROAD_TOP - 0.1, 0], [ROAD_WIDTH, 0.2, length], "RoadAsphalt",
                       physics="Asphalt", casts=False))
for i, z in enumerate(STREETS_Z):
    streets.append(box(f"StreetEW{i + 1}", [0, ROAD_TOP - 0.095, z], [length, 0.2, ROAD_WIDTH], "RoadAsphalt",
                       physics="Asphalt", casts=False))
# Dashed centre lines, broken at the junctions.
dashes = []
for x in STREETS_X:
    for z in range(int(-STREET_END) + 5, int(STREET_END), 10):
        if not any(abs(z - sz) < ROAD_WIDTH for sz in STREETS_Z):
            dashes.append(box(f"Dash_{int(x)}_{z}", [x, ROAD_TOP + 0.005, z], [0.2, 0.02, 3], "RoadMarking",
                              collider=False, casts=False))
for z in STREETS_Z:
    for x in range(int(-STREET_END) + 5, int(STREET_END), 10):
        if not any(abs(x - sx) < ROAD_WIDTH for sx in STREETS_X):
            dashes.append(box(f"Dash_{x}_{int(z)}", [x, ROAD_TOP + 0.005, z], [3, 0.02, 0.2], "RoadMarking",
                              collider=False, casts=False))
objects.append(group("Streets", streets + [group("CentreLines", dashes)]))

# ---- car park with marked spots (east of the main street, north of the centre) -----------
PARK_CENTRE = (50.0, 40.0)
PARK_SIZE = (36.0, 24.0)
SPOT_WIDTH = 3.0     # m
SPOT_DEPTH = 5.5     # m
park = [box("CarParkSurface", [PARK_CENTRE[0], ROAD_TOP - 0.1, PARK_CENTRE[1]], [PARK_SIZE[0], 0.2, PARK_SIZE[1]],
            "RoadAsphalt", physics="Asphalt", casts=False)]
spots = []
for row, zs in enumerate([PARK_CENTRE[1] + PARK_SIZE[1] / 2 - SPOT_DEPTH / 2 - 0.5,
                          PARK_CENTRE[1] - PARK_SIZE[1] / 2 + SPOT_DEPTH / 2 + 0.5]):
    for k in range(9):
        x = PARK_CENTRE[0] - 4 * SPOT_WIDTH * 1.0 + k * SPOT_WIDTH
        spots.append((row, k, x, zs))
        for side in (-0.5, 0.5):
            park.append(box(f"SpotLine_{row}_{k}_{'L' if side < 0 else 'R'}",
                            [x + side * SPOT_WIDTH, ROAD_TOP + 0.005, zs], [0.12, 0.02, SPOT_DEPTH], "RoadMarking",
                            collider=False, casts=False))
# A driveway from the east-west street up to the car park.
park.append(box("CarParkDriveway", [PARK_CENTRE[0], ROAD_TOP - 0.1, 17.0], [8, 0.2, 12], "RoadAsphalt",
                physics="Asphalt", casts=False))
objects.append(group("CarPark", park))

# ---- houses along the streets ------------------------------------------------------------
walls = ["HouseWhite", "HouseYellow", "HouseBrick"]
houses = []
n = 0
keep_clear = [((PARK_CENTRE[0], PARK_CENTRE[1]), 26.0), ((-40.0, -40.0), 18.0), ((-60.0, 45.0), 14.0), ((-60.0, 65.0), 12.0),
              ((0.0, 140.0), 14.0), ((40.0, -40.0), 14.0)]


def clear_of_features(x, z):
    return all(math.hypot(x - cx, z - cz) > r for (cx, cz), r in keep_clear)


for sx in STREETS_X:
    for side in (-1, 1):
        for z in range(-135, 140, 22):
            x = sx + side * 14.0
            if near_street(x, z, 11.0) or not clear_of_features(x, z):
                continue
            n += 1
            wall = walls[n % 3]
            w, h, d = 8.0 + (n % 2) * 2, 5.0 + (n % 3), 8.0
            houses.append({"name": f"House{n}", "position": [x, 0, z], "layer": "VEKO_Obstacle", "children": [
                box("Walls", [0, h / 2, 0], [w, h, d], wall),
                box("Roof", [0, h + 0.6, 0], [w + 1, 1.2, d + 1], "RoofTiles", collider=False),
                box("Door", [-side * (w / 2 + 0.02), 1.1, 0], [0.1, 2.2, 1.2], "DoorWood", collider=False),
            ]})
objects.append(group("Houses", houses))

# ---- trees ---------------------------------------------------------------------------------
trees = []
n = 0
for gx in range(-180, 181, 24):
    for gz in range(-180, 181, 24):
        x = gx + ((gx * 7 + gz * 13) % 9) - 4
        z = gz + ((gx * 11 + gz * 3) % 9) - 4
        if near_street(x, z, 9.0) or not clear_of_features(x, z):
            continue
        if any(abs(x - h["position"][0]) < 8 and abs(z - h["position"][2]) < 8 for h in houses):
            continue
        if (gx + gz) % 48 != 0 and abs(x) < 160 and abs(z) < 160:
            continue
        n += 1
        # Trees carry most of the village's triangles: a crown of 100 (smooth
        # normals keep it round from the street) and an eight-sided trunk.
        trees.append({"name": f"Tree{n}", "position": [x, 0, z], "layer": "VEKO_Obstacle", "children": [
            {"name": "Trunk", "position": [0, 1.5, 0], "components": [
                {"type": "CapsuleCollider", "radius": 0.3, "height": 3},
                {"type": "MeshFilter", "shape": {"shape": "Cylinder", "radius": 0.3, "length": 3, "segments": 8}},
                {"type": "MeshRenderer", "materials": ["@TreeBark"]}]},
            {"name": "Crown", "position": [0, 4.2, 0], "components": [
                {"type": "MeshFilter", "shape": {"shape": "Sphere", "radius": 2.2, "segments": 10, "rings": 6}},
                {"type": "MeshRenderer", "materials": ["@TreeLeaves"]}]},
        ]})
objects.append(group("Trees", trees))

# ---- boundary -------------------------------------------------------------------------------
wall = HALF - 2
objects.append(group("Boundary", [
    box("WallNorth", [0, 1, wall], [2 * wall, 2, 1], "WallConcrete", layer="VEKO_Obstacle"),
    box("WallSouth", [0, 1, -wall], [2 * wall, 2, 1], "WallConcrete", layer="VEKO_Obstacle"),
    box("WallEast", [wall, 1, 0], [1, 2, 2 * wall], "WallConcrete", layer="VEKO_Obstacle"),
    box("WallWest", [-wall, 1, 0], [1, 2, 2 * wall], "WallConcrete", layer="VEKO_Obstacle"),
]))

# ---- spawn point: on the main street south of the centre, heading north ------------------------
SPAWN = [0.0, 0.6, -60.0]
objects.append({"name": "SpawnPoint", "tag": "SpawnPoint", "position": SPAWN, "rotation": [0, 0, 0]})

# ---- gas station (west of the main street, south of the centre) ----------------------------------
gas = {"name": "GasStation", "position": [-40, 0, -40], "children": [
    box("Forecourt", [0, ROAD_TOP - 0.09, 0], [18, 0.2, 14], "WallConcrete", physics="Asphalt", casts=False),
    box("Canopy", [0, 5, 0], [14, 0.4, 10], "GasCanopy", collider=False),
    box("PillarNW", [-6, 2.5, 4], [0.4, 5, 0.4], "WallConcrete", layer="VEKO_Obstacle"),
    box("PillarNE", [6, 2.5, 4], [0.4, 5, 0.4], "WallConcrete", layer="VEKO_Obstacle"),
    box("PillarSW", [-6, 2.5, -4], [0.4, 5, 0.4], "WallConcrete", layer="VEKO_Obstacle"),
    box("PillarSE", [6, 2.5, -4], [0.4, 5, 0.4], "WallConcrete", layer="VEKO_Obstacle"),
    box("Pump1", [-2.5, 0.8, 0], [0.8, 1.6, 0.6], "GasCanopy", layer="VEKO_Obstacle"),
    box("Pump2", [2.5, 0.8, 0], [0.8, 1.6, 0.6], "GasCanopy", layer="VEKO_Obstacle"),
    box("Shop", [0, 2, -10], [12, 4, 5], "HouseWhite", layer="VEKO_Obstacle"),
    {"name": "RefillZone", "layer": "Ignore Raycast", "position": [0, 1.5, 0], "components": [
        {"type": "BoxCollider", "size": [12, 3, 9], "isTrigger": True},
        {"type": "VEKO_GasStation", "refillSpeed": 5}]},
]}
objects.append(gas)
sys.path.insert(0, os.path.dirname(__file__))
from village_rollback import rollback_service  # noqa: E402
rollback_service(objects, ROAD_TOP)

# ---- customisation garage and its showroom (west of the main street, north of the centre) ----------
from minimap_ui import WORLD_MASK  # noqa: E402  (the map icons are for the map cameras)
from village_showroom import showroom  # noqa: E402
showroom(objects, ROAD_TOP, WORLD_MASK, box)

# ---- teleporter at the north end of the main street, back to the spawn point --------------------
objects.append({"name": "Teleporter", "position": [0, 0, 140], "children": [
    box("Pad", [0, ROAD_TOP + 0.01, 0], [9, 0.02, 6], "ReturnPadMarking", collider=False, casts=False),
    {"name": "Trigger", "layer": "Ignore Raycast", "position": [0, 1.5, 0], "components": [
        {"type": "BoxCollider", "size": [9, 3, 6], "isTrigger": True},
        {"type": "VEKO_Teleporter", "spawnPoint": "Destination"}]},
    {"name": "Destination", "position": [SPAWN[0], SPAWN[1], SPAWN[2] - 140]},
]})
# The destination is in the teleporter's space: the spawn point in the world.

# ---- levels, authored inactive ---------------------------------------------------------------------
def spot_marker(name, row, k):
    _, _, x, z = next(s for s in spots if s[0] == row and s[1] == k)
    return {"name": name, "layer": "Ignore Raycast", "position": [x, 1, z], "children": [
        box("Frame", [0, -0.98, 0], [SPOT_WIDTH - 0.3, 0.02, SPOT_DEPTH - 0.3], "ReturnPadMarking",
            collider=False, casts=False)],
        "components": [{"type": "BoxCollider", "size": [SPOT_WIDTH - 0.4, 2, SPOT_DEPTH - 0.4], "isTrigger": True}]}


parking = []
for i, (row, k) in enumerate([(0, 2), (1, 6), (0, 7)]):
    parking.append(group(f"Parking_{i + 1}", [
        {"name": "StartPoint", "position": [PARK_CENTRE[0], 0.6, 5.0], "rotation": [0, 0, 0]},
        spot_marker("ParkingSpot", row, k)], active=False))
countdown = []
for i, finish in enumerate([(100, 0.5, 100), (-100, 0.5, 100), (100, 0.5, -100)]):
    countdown.append(group(f"Countdown_{i + 1}", [
        {"name": "StartPoint", "position": SPAWN, "rotation": [0, 0, 0]},
        {"name": "Finish", "layer": "Ignore Raycast", "position": list(finish), "components": [
            {"type": "BoxCollider", "size": [ROAD_WIDTH, 3, 4], "isTrigger": True}]}], active=False))
checkpoint = []
routes = [[(0, 0), (100, 0), (100, 100)], [(0, 100), (-100, 100), (-100, 0), (0, 0)],
          [(0, -100), (100, -100), (100, 0), (0, 0)]]
for i, route in enumerate(routes):
    gates = [{"name": f"Checkpoint{j + 1}", "layer": "Ignore Raycast", "position": [x, 1.5, z], "components": [
        {"type": "BoxCollider", "size": [ROAD_WIDTH, 3, ROAD_WIDTH], "isTrigger": True}]}
        for j, (x, z) in enumerate(route)]
    checkpoint.append(group(f"Checkpoint_{i + 1}", [
        {"name": "StartPoint", "position": SPAWN, "rotation": [0, 0, 0]}] + gates, active=False))
objects.append(group("Levels", [group("ParkingLevels", parking), group("CountdownLevels", countdown),
                                group("CheckpointLevels", checkpoint)]))

# The level controller, its manager and interface, in the levels' place (before the spawner).
sys.path.insert(0, os.path.dirname(__file__))
from village_singleplayer import singleplayer  # noqa: E402
from village_timed_levels import timed_levels  # noqa: E402
from village_damage import damage_pieces  # noqa: E402
singleplayer(objects)
timed_levels(next(o for o in objects if o["name"] == "Singleplayer"))
damage_pieces(objects)

from minimap_ui import WORLD_MASK  # noqa: E402  (the map icons are for the map cameras)
# ---- player camera and the spawner --------------------------------------------------------------------
objects.append({"name": "ChaseCamera", "components": [{"type": "VEKO_Camera"}], "children": [
    {"name": "RenderCamera", "tag": "MainCamera", "components": [
        {"type": "Camera", "fieldOfView": 55, "farClipPlane": 800, "clearFlags": "Skybox", "cullingMask": WORLD_MASK,
         "backgroundColor": [0.55, 0.72, 0.9, 1]},
        {"type": "AudioListener"}]}]})
objects.append({"name": "VEKO_Demo", "components": [{"type": "VEKO_Demo"}]})

# The settings of the driving scene, the finish panel's advertisement and the texts in the player's language.
import settings_ui  # noqa: E402
settings_ui.village_ads(objects)
settings_ui.driving_settings(objects)
settings_ui.localize(objects)

scene = {"$comment": "Generated by tools/make_village.py; edit the script, not this file.",
         "scene": "Village", "objects": objects}
path = os.path.join(os.path.dirname(__file__), "..", "data", "scenes", "Village.json")
with open(path, "w") as f:
    f.write("{\n")
    f.write(f'  "$comment": {json.dumps(scene["$comment"])},\n')
    f.write('  "scene": "Village",\n  "objects": [\n')
    f.write(",\n".join("    " + json.dumps(o, separators=(", ", ": ")) for o in objects))
    f.write("\n  ]\n}\n")
print(f"{path}: {len(houses)} houses, {len(trees)} trees, {len(spots)} parking spots")
