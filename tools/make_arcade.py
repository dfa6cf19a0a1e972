#!/usr/bin/env python3
"""Writes data/scenes/Arcade.json: the arcade scene (build index 4).

A flat asphalt square with the spawn point, the player camera and the
spawner, and one root "Arcade" holding the level switch and the level
interface, the level objects (authored inactive; the switch turns on the
stored one) and the arcade canvas. Every level runs north from the spawn
point to its finish trigger and has its own prop: a breakable fence, a boom
barrier, a moving platform beside a failure pit, swing gates, or a fence and
a barrier together. Run from the repository root: python3 tools/make_arcade.py
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from village_singleplayer import ACCENT, PANEL, WHITE, label, rect, star_slots  # noqa: E402  (the village interface helpers)
from minimap_ui import WORLD_MASK  # noqa: E402  (the cars' map icons are for the map cameras)
from pause_ui import START_COVER, button_row, doors_button, goal_banner, pause_button, pause_menu_component, pause_panel, start_cover  # noqa: E402

VEHICLE_MASK = 1 << 8   # layer "VEKO_Vehicle"
ROAD_WIDTH = 10.0       # m
BUTTON = [0.16, 0.42, 0.78, 1]


# ---- world helpers ------------------------------------------------------------------
def box(name, pos, size, material, collider=True, trigger=False, extra=(), layer=None, active=True, rot=None):
    o = {"name": name, "position": list(pos)}
    if rot:
        o["rotation"] = rot
    if layer:
        o["layer"] = layer
    if not active:
        o["active"] = False
    comps = []
    if collider:
        c = {"type": "BoxCollider", "size": list(size)}
        if trigger:
            c["isTrigger"] = True
        comps.append(c)
    if material:
        comps.append({"type": "MeshFilter", "shape": {"shape": "Box", "size": list(size)}})
        comps.append({"type": "MeshRenderer", "materials": ["@" + material]})
    o["components"] = comps + list(extra)
    return o


def zone(name, pos, size, component):
    return box(name, pos, size, None, trigger=True, extra=[component], layer="Ignore Raycast")


# The finish line spans well past the road, so a car knocked aside by a prop still crosses it.
FINISH_WIDTH = 40.0     # m


def finish(z):
    return zone("Finish", (0, 1.5, z), (FINISH_WIDTH, 3, 4), {"type": "LevelsArcadeFinal", "vehicleLayer": VEHICLE_MASK})


def road(length):
    return box("Road", (0, 0.005, length / 2), (ROAD_WIDTH, 0.01, length), "RoadMarking", collider=False)


def fence(base, z):
    pieces = [box(f"Piece{i + 1}", (-3 + i * 2, 0.6, 0), (1.9, 1.2, 0.3), "DoorWood",
                  extra=[{"type": "Rigidbody", "mass": 15}]) for i in range(4)]
    return {"name": "Fence", "position": [0, 0, z], "components": [
        {"type": "BoxCollider", "size": [8, 1.2, 0.3], "center": [0, 0.6, 0]},
        {"type": "AudioSource", "playOnAwake": False},
        {"type": "FenceBroken", "fenceIntact": base + "Fence/Intact", "fenceBroken": base + "Fence/Broken",
         "audioSource": base + "Fence"}],
        "children": [
            {"name": "Intact", "children": [box("Boards", (0, 0.6, 0), (8, 1.2, 0.3), "DoorWood", collider=False)]},
            {"name": "Broken", "active": False, "children": pieces}]}


def barrier(base, z):
    return {"name": "Barrier", "position": [0, 0, z], "children": [
        box("Post", (-5.5, 0.6, 0), (0.4, 1.2, 0.4), "WallConcrete"),
        # The arm turns about its hinge on the post; the boom reaches across the road.
        {"name": "Arm", "position": [-5.3, 1.1, 0], "rotation": [0, 0, 0], "children": [
            box("Boom", (5, 0, 0), (10, 0.15, 0.15), "BarrierStripes")]},
        box("LeftBeacon", (-5.5, 1.35, 0), (0.25, 0.25, 0.25), "TaillightGlass", collider=False),
        box("RightBeacon", (5.5, 1.35, 0), (0.25, 0.25, 0.25), "TaillightGlass", collider=False),
        box("Sensor", (0, 1.5, -6), (ROAD_WIDTH, 3, 16), None, trigger=True, layer="Ignore Raycast", extra=[
            {"type": "BarrierController", "barrier": base + "Barrier/Arm", "leftBeacon": base + "Barrier/LeftBeacon",
             "rightBeacon": base + "Barrier/RightBeacon"}]),
    ]}


def gates(base, z):
    def leaf(name, x, width, open_yaw):
        return {"name": name, "position": [x, 0, 0], "children": [
            box("Panel", (width / 2 if x < 0 else -width / 2, 1, 0), (width, 2, 0.2), "WallConcrete")]}, open_yaw
    left, left_open = leaf("LeftLeaf", -5, 5, -100)
    right, right_open = leaf("RightLeaf", 5, 5, 100)
    return {"name": "Gates", "position": [0, 0, z], "children": [
        left, right,
        box("Sensor", (0, 1.5, -8), (ROAD_WIDTH, 3, 12), None, trigger=True, layer="Ignore Raycast", extra=[
            {"type": "OpenGate", "gates": [{"gate": base + "Gates/LeftLeaf", "openEuler": [0, left_open, 0]},
                                           {"gate": base + "Gates/RightLeaf", "openEuler": [0, right_open, 0]}]}]),
    ]}


def platform(base, x, z):
    return {"name": "Lift", "position": [x, 0, z], "children": [
        {"name": "Top", "position": [2, 4.5, 2]},
        box("Deck", (0, 0.25, 0), (4, 0.5, 4), "WallConcrete", extra=[
            {"type": "container_move", "topPoint": base + "Lift/Top", "moveSpeed": 1.5}]),
    ]}


def level(n, time, reward, length, props):
    return {"name": f"Level{n}", "active": False, "components": [
        {"type": "LevelSettings", "threeStarsTime": time, "reward": reward}],
        "children": [road(length), finish(length)] + props}


# Level n is at index n - 1. Paths in the props start at the root "Arcade".
def base(n):
    return f"Levels/Level{n}/"


pit = zone("Pit", (-12, 0.5, 60), (10, 1, 30), {"type": "LevelsArcadeFailed", "vehicleLayer": VEHICLE_MASK})
levels = [
    # Level 1: 80 m, about 10 s at a careful 40 km/h from a standing start; 16 s gives 25.6 s on the clock.
    level(1, 16, 100, 80, [fence(base(1), 40)]),
    level(2, 14, 120, 90, [barrier(base(2), 45)]),
    level(3, 16, 140, 100, [platform(base(3), 9, 50), pit]),
    level(4, 16, 160, 100, [gates(base(4), 50)]),
    level(5, 22, 200, 140, [fence(base(5), 40), barrier(base(5), 95)]),
]


# ---- interface helpers -------------------------------------------------------------------


def button(name, caption, pos, call, size=(220, 60)):
    return rect(name, pos, size, components=[
        {"type": "Image", "color": BUTTON}, {"type": "Button"},
        {"type": "ButtonCall", "target": "", "call": call}],
        children=[rect("Label", stretch=True, components=[
            {"type": "Text", "text": caption, "fontSize": 26, "color": WHITE, "alignment": "MiddleCenter",
             "raycastTarget": False}])])


def end_panel(name, title, extra, more_buttons=()):
    """HOME, RESTART and more_buttons in one centred row under the title and extra."""
    return rect(name, stretch=True, active=False, components=[{"type": "Image", "color": PANEL}], children=[
        label("Title", title, (0, 200), (800, 70), 48, ACCENT)] + extra + [
        button_row([button("HomeButton", "HOME", (0, 0), "GoToHome"),
                    button("RestartButton", "RESTART", (0, 0), "RestartLevel")] + list(more_buttons),
                   (0, -220), (700, 60), 20)])


level_panel = rect("ArcadeLevelPanel", stretch=True, children=[
    label("Timer", "00:00", (0, -50), (240, 60), 44, WHITE, anchor=(0.5, 1)),
    rect("Stars", (0, -110), (160, 40), anchor=(0.5, 1), children=star_slots(40, 45)),
    label("BonusNotice", "+0", (0, 120), (300, 60), 40, ACCENT),
])
level_panel["children"][-1]["active"] = False

finish_panel = end_panel("FinishPanel", "LEVEL COMPLETE", [
    label("LevelCaption", "LEVEL", (-50, 130), (200, 50), 36), label("LevelNumber", "01", (60, 130), (80, 50), 36),
    rect("FinishStars", (0, 60), (220, 60), children=star_slots(60, 70)),
    label("IncomeCaption", "INCOME", (-100, 0), (220, 40)), label("Income", "0", (120, 0), (200, 40)),
    label("BonusCaption", "BONUS", (-100, -45), (220, 40)), label("Bonus", "0", (120, -45), (200, 40)),
    label("TotalCaption", "TOTAL", (-100, -95), (220, 50), 30, ACCENT),
    label("Total", "0", (120, -95), (200, 50), 36, ACCENT),
], more_buttons=[button("NextButton", "NEXT", (0, 0), "NextLevel")])
failed_panel = end_panel("FailedPanel", "TIME IS UP", [])
# A notice only: taps go through it to the car's door icons and the camera.
banner = rect("LevelNumberPanel", (0, 0), (420, 140), components=[{"type": "Image", "color": PANEL, "raycastTarget": False}],
              children=[label("LevelNumberText", "01", (0, 0), (400, 120), 72, ACCENT),
                        goal_banner("Reach the finish line before the clock runs out", (0, -110), 700)])
loading = rect("LoadingScreen", stretch=True, active=False, components=[{"type": "Image", "color": [0.04, 0.05, 0.07, 1]}],
               children=[
                   label("LoadingTitle", "LOADING", (0, 80), (600, 70), 48, ACCENT),
                   label("Tip", "", (0, -10), (1000, 90), 24),
                   rect("Progress", (0, -120), (800, 24), components=[
                       {"type": "Image", "color": [0.2, 0.22, 0.26, 1], "raycastTarget": False},
                       {"type": "Slider", "fillRect": "Canvas/LoadingScreen/Progress/Fill", "interactable": False,
                        "value": 0}],
                       children=[rect("Fill", stretch=True, components=[
                           {"type": "Image", "color": ACCENT, "raycastTarget": False}])])])

canvas = {"name": "Canvas", "components": [
    {"type": "RectTransform"},
    {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
     "matchWidthOrHeight": 0.5}],
    "children": [level_panel, banner, finish_panel, failed_panel, loading]}
# The pause button goes with the in-level interface (hidden at an end); the
# panel after the banner, so the banner never covers it, and before the end
# panels, so they cover the SETTINGS button that goes just before it.
level_panel["children"].append(pause_button())
# No HUD here: the door icons get their own button.
level_panel["children"].append(doors_button("Canvas/ArcadeLevelPanel/DoorsButton"))
canvas["children"].insert(2, pause_panel([[("RestartButton", "RESTART", "RestartLevel")]]))

pause_menu = dict(pause_menu_component("Canvas/", ["FinishPanel", "FailedPanel", "LoadingScreen"]),
                  pauseButton="Canvas/ArcadeLevelPanel/PauseButton")
pause_menu["blockingPanels"].append(START_COVER)
P = "Canvas/ArcadeLevelPanel/"
F = "Canvas/FinishPanel/"
arcade = {"name": "Arcade", "components": [
    {"type": "LevelsArcadeManager", "loadingScreen": "Canvas/LoadingScreen", "messageContainer": "@Tips",
     "messageText": "Canvas/LoadingScreen/Tip", "loadingSlider": "Canvas/LoadingScreen/Progress",
     "arcadeLevelPanel": "Canvas/ArcadeLevelPanel", "levels": [f"Levels/Level{n}" for n in range(1, len(levels) + 1)],
     "nextLevelButton": F + "Buttons/NextButton"},
    pause_menu,
    {"type": "LevelsArcade", "timerText": P + "Timer", "star1": P + "Stars/Slot1/Star1", "star2": P + "Stars/Slot2/Star2",
     "star3": P + "Stars/Slot3/Star3", "arcadeLevelPanel": "Canvas/ArcadeLevelPanel", "finishPanel": "Canvas/FinishPanel",
     "failedPanel": "Canvas/FailedPanel", "finishLevelText": F + "LevelNumber",
     "finishStar1": F + "FinishStars/Slot1/Star1", "finishStar2": F + "FinishStars/Slot2/Star2",
     "finishStar3": F + "FinishStars/Slot3/Star3", "incomeText": F + "Income", "bonusText": F + "Bonus",
     "totalText": F + "Total", "levelNumberPanel": "Canvas/LevelNumberPanel",
     "levelNumberText": "Canvas/LevelNumberPanel/LevelNumberText", "bonusNotification": P + "BonusNotice",
     "bonusNotificationText": P + "BonusNotice"}],
    "children": [{"name": "Levels", "children": levels}, canvas, start_cover([0.04, 0.05, 0.07, 1])]}

objects = [
    {"name": "VEKO_SceneManager", "components": [{"type": "VEKO_SceneManager"}]},
    {"name": "Sun", "rotation": [50, 30, 0], "components": [
        {"type": "Light", "lightType": "Directional", "color": [1, 0.96, 0.88, 1], "intensity": 1.1,
         "shadows": "Soft"}]},
    {"name": "Ground", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "size": [400, 1, 400], "sharedMaterial": "@Asphalt"},
        {"type": "MeshFilter", "shape": {"shape": "Box", "size": [400, 1, 400]}},
        {"type": "MeshRenderer", "materials": ["@RoadAsphalt"]}]},
    {"name": "SpawnPoint", "tag": "SpawnPoint", "position": [0, 0.6, 0]},
    {"name": "ChaseCamera", "components": [{"type": "VEKO_Camera"}], "children": [
        {"name": "RenderCamera", "tag": "MainCamera", "components": [
            {"type": "Camera", "fieldOfView": 55, "cullingMask": WORLD_MASK}, {"type": "AudioListener"}]}]},
    {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
    arcade,
    {"name": "VEKO_Demo", "components": [{"type": "VEKO_Demo"}]},
]

# The settings of the driving scene, the finish panel's advertisement and the texts in the player's language.
sys.path.insert(0, os.path.dirname(__file__))
import settings_ui  # noqa: E402
settings_ui.arcade_ads(arcade)
settings_ui.driving_settings(objects)
settings_ui.localize(objects)

path = os.path.join(os.path.dirname(__file__), "..", "data", "scenes", "Arcade.json")
with open(path, "w") as f:
    f.write("{\n")
    f.write('  "$comment": "Generated by tools/make_arcade.py; edit the script, not this file.",\n')
    f.write('  "scene": "Arcade",\n  "objects": [\n')
    f.write(",\n".join("    " + json.dumps(o, ensure_ascii=False) for o in objects))
    f.write("\n  ]\n}\n")
print(path)
