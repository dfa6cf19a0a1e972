"""The single-player pieces of the village, used by make_village.py.

singleplayer(objects) takes the village's root objects as authored so far and
puts the open-world content (the free-roam spawn point and the teleporter) and the level groups
under one "Singleplayer" root carrying the level controller, the parking
manager with its contact check, the gameplay canvas (parking clock, hold
slider, spot marker, finish and failed panels, loading screen) and an event
system. Each parking level gets its settings, a spot the controller's
manager watches and its own spawn point in front of the spot; the levels run
from easy (long clock, straight approach) through a turn in from the aisle
to tight (short clock, cones beside the spot).
"""

from pause_ui import START_COVER, button_row, goal_banner, pause_button, pause_menu_component, pause_panel, start_cover
from scene_ui import WHITE, rect, text
from scene_ui import image as ui_image


PARKING_LEVELS = [
    # time T (s), income (coins), cones beside the spot, start in the aisle beside the spot
    (30.0, 500, False, False),
    (25.0, 650, False, True),
    (20.0, 800, True, False),
]
START_DISTANCE = 13.0   # m from the spot centre to the level's spawn point
AISLE_OFFSET = 8.75     # m from a spot's centre to the middle of the aisle before it (half a spot and half the aisle)
CAR_LAYERS = (1 << 8) | (1 << 9)  # VEKO_Vehicle, VEKO_WheelCollider
ACCENT = [0.96, 0.62, 0.12, 1]
PANEL = [0.08, 0.1, 0.14, 0.85]
BUTTON = [0.16, 0.42, 0.78, 1]
STAR_OFF = [0.3, 0.3, 0.32, 1]


def image(color, raycast=False):
    return ui_image(color, raycast)


def label(name, value, pos, size, font=28, color=WHITE, anchor=(0.5, 0.5)):
    return rect(name, pos, size, anchor=anchor, components=[text(value, font, color)])


def button(name, caption, pos, call):
    return rect(name, pos, (240, 60), components=[
        image(BUTTON, True), {"type": "Button"}, {"type": "ButtonCall", "target": "", "call": call}],
        children=[label("Label", caption, (0, 0), (240, 60), 26)])


def slider(name, pos, size, active=True, path=""):
    return rect(name, pos, size, active=active, components=[
        image([0.2, 0.22, 0.26, 1]),
        {"type": "Slider", "fillRect": path + name + "/Fill", "interactable": False, "value": 0}],
        children=[rect("Fill", stretch=True, components=[image(ACCENT)])])


def star_slots(size, step):
    """Three star places: a grey star each, the earned gold star drawn over it (Slot{n}/Star{n})."""
    return [rect(f"Slot{i + 1}", (step * (i - 1), 0), (size, size), components=[text("\u2605", size, STAR_OFF)],
                 children=[rect(f"Star{i + 1}", stretch=True, active=False, components=[text("\u2605", size, ACCENT)])])
            for i in range(3)]


def stars(prefix):
    return star_slots(72, 90)


def find(objects, name):
    return next(o for o in objects if o.get("name") == name)


def parking_level(group_object, index):
    """Adds the settings, the watched spot and a spawn point in front of it."""
    level_time, income, cones, from_aisle = PARKING_LEVELS[index]
    group_object.setdefault("components", []).append(
        {"type": "ParkingSettings", "levelTime": level_time, "income": income})
    children = group_object["children"]
    spot = find(children, "ParkingSpot")
    x, _, z = spot["position"]
    spot["tag"] = "ParkingFinish"
    spot["components"].append({"type": "ParkingFinish", "vehicleLayer": CAR_LAYERS})
    for child in spot.get("children", []):
        if child["name"] == "Frame":
            for c in child["components"]:
                if c["type"] == "MeshRenderer":
                    c["materials"] = ["@ParkingSpotMarking"]
    # Spots on the north edge are driven into heading north, the others heading south.
    north = z > 40.0
    start = find(children, "StartPoint")
    start["tag"] = "SpawnPoint"
    if from_aisle:
        # Along the aisle, the spot to the right 13 m on: the car has to turn in.
        aisle_z = z - AISLE_OFFSET if north else z + AISLE_OFFSET
        start["position"] = [round(x + START_DISTANCE if north else x - START_DISTANCE, 3), 0.6, aisle_z]
        start["rotation"] = [0, 270 if north else 90, 0]
    else:
        start["position"] = [x, 0.6, round(z - START_DISTANCE if north else z + START_DISTANCE, 3)]
        start["rotation"] = [0, 0 if north else 180, 0]
    if cones:
        for side in (-1, 1):
            children.append({"name": f"Cone{'L' if side < 0 else 'R'}", "layer": "VEKO_Obstacle",
                             "position": [round(x + side * 1.9, 3), 0.4, z],
                             "components": [
                                 {"type": "BoxCollider", "size": [0.4, 0.8, 0.4]},
                                 {"type": "MeshFilter", "shape": {"shape": "Box", "size": [0.4, 0.8, 0.4]}},
                                 {"type": "MeshRenderer", "materials": ["@ConeOrange"]}]})


def canvas():
    parking_ui = rect("ParkingUI", stretch=True, active=False, children=[
        goal_banner("Park the car inside the blue spot and hold it there before the clock runs out"),
        rect("ClockBack", (0, -50), (200, 64), anchor=(0.5, 1), components=[image(PANEL)]),
        label("Clock", "00:00", (0, -50), (200, 64), 40, WHITE, anchor=(0.5, 1)),
        slider("HoldSlider", (0, 120), (420, 22), active=False, path="GameplayCanvas/ParkingUI/"),
        rect("Indicator", (0, 0), (60, 60), children=[
            rect("Icon", (0, 0), (44, 44), components=[image(ACCENT)], active=False),
            label("Distance", "", (0, -44), (160, 36), 24),
        ], components=[{"type": "ParkingIndicator", "icon": "GameplayCanvas/ParkingUI/Indicator/Icon",
                        "distanceValue": "GameplayCanvas/ParkingUI/Indicator/Distance"}]),
    ])
    finish = rect("LevelFinishPanel", stretch=True, active=False, components=[image(PANEL, True)], children=[
        label("Title", "LEVEL COMPLETE", (0, 220), (900, 70), 48, ACCENT),
        label("LevelCaption", "LEVEL", (-50, 160), (200, 50), 34), label("LevelNr", "1", (60, 160), (80, 50), 34),
        rect("Stars", (0, 80), (300, 70), children=stars("Star")),
        label("Income", "0", (120, 0), (200, 44), 30), label("IncomeCaption", "INCOME", (-100, 0), (220, 44), 26),
        label("Bonus", "0", (120, -50), (200, 44), 30), label("BonusCaption", "BONUS", (-100, -50), (220, 44), 26),
        label("Total", "0", (120, -100), (200, 44), 34, ACCENT),
        label("TotalCaption", "TOTAL", (-100, -100), (220, 44), 28, ACCENT),
        button_row([button("HomeButton", "HOME", (0, 0), "GoToHome"),
                    button("RestartButton", "RESTART", (0, 0), "RestartLevel"),
                    button("NextButton", "NEXT", (0, 0), "NextLevel")], (0, -220), (780, 60), 30),
    ])
    failed = rect("LevelFailedPanel", stretch=True, active=False, components=[image(PANEL, True)], children=[
        label("Title", "LEVEL FAILED", (0, 160), (900, 70), 48, [0.9, 0.25, 0.2, 1]),
        label("LevelCaption", "LEVEL", (-50, 90), (200, 50), 34), label("LevelNr", "1", (60, 90), (80, 50), 34),
        button_row([button("HomeButton", "HOME", (0, 0), "GoToHome"),
                    button("RestartButton", "RESTART", (0, 0), "RestartLevel")], (0, -120), (780, 60), 40),
    ])
    loading = rect("LoadingScreen", stretch=True, active=False, components=[image([0.05, 0.06, 0.08, 1], True)],
                   children=[label("Tip", "", (0, 0), (1000, 60), 28),
                             slider("Progress", (0, -120), (700, 20), path="GameplayCanvas/LoadingScreen/")])
    pause = pause_panel([[("RespawnButton", "RESPAWN", "RespawnLocal"), ("RestartButton", "RESTART", "RestartLevel")]])
    # Above the HUD (order 10): the end, pause and loading panels cover the dashboard.
    return {"name": "GameplayCanvas", "components": [
        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 0.5, "sortingOrder": 20}],
        "children": [parking_ui, pause_button(), pause, finish, failed, loading]}


def teleporter_zone(teleporter):
    """The VEKO_Teleporter of the teleporter's tree."""
    trigger = find(teleporter["children"], "Trigger")
    return next(c for c in trigger["components"] if c["type"] == "VEKO_Teleporter")


def singleplayer(objects):
    """Replaces the root spawn point and "Levels" by the "Singleplayer" root, in the levels' place."""
    spawn = find(objects, "SpawnPoint")
    levels = find(objects, "Levels")
    parking = find(levels["children"], "ParkingLevels")
    for i, level in enumerate(parking["children"]):
        parking_level(level, i)
    at = objects.index(levels)
    objects.remove(levels)
    objects.remove(spawn)
    # The teleporter back to the start belongs to the open world: in a level it would undo the drive.
    teleporter = find(objects, "Teleporter")
    objects.remove(teleporter)
    teleporter_zone(teleporter)["spawnPoint"] = "FreeRoad/Teleporter/Destination"  # paths start at the root
    ui = "GameplayCanvas/"
    finish = ui + "LevelFinishPanel/"
    controller = {
        "type": "SingleplayerManager",
        "loadingScreen": ui + "LoadingScreen", "messageContainer": "@Tips", "messageText": ui + "LoadingScreen/Tip",
        "loadingSlider": ui + "LoadingScreen/Progress",
        "freeRoad": "FreeRoad",
        "parkingManager": "ParkingManager", "parkingUI": ui + "ParkingUI",
        "parkingLevels": [f"Levels/ParkingLevels/{o['name']}" for o in parking["children"]],
        "levelFailedPanel": ui + "LevelFailedPanel", "failedNrLevel": ui + "LevelFailedPanel/LevelNr",
        "levelFinishPanel": ui + "LevelFinishPanel", "finishNrLevel": finish + "LevelNr",
        "star01": finish + "Stars/Slot1/Star1", "star02": finish + "Stars/Slot2/Star2",
        "star03": finish + "Stars/Slot3/Star3",
        "income": finish + "Income", "bonus": finish + "Bonus", "total": finish + "Total",
        "nextButton": finish + "Buttons/NextButton",
        "respawnBtn": ui + "PausePanel/RespawnButton", "restartBtn": ui + "PausePanel/RestartButton",
    }
    manager = {"name": "ParkingManager", "active": False, "components": [
        {"type": "ParkingManager", "numberOfTime": ui + "ParkingUI/Clock",
         "parkingSlider": ui + "ParkingUI/HoldSlider", "parkingMaterial": "@ParkingSpotMarking"},
        {"type": "ParkingCollisionDetector", "vehicleLayer": CAR_LAYERS}]}
    pause_menu = pause_menu_component(ui, ["LevelFinishPanel", "LevelFailedPanel", "LoadingScreen"])
    pause_menu["blockingPanels"].append(START_COVER)
    root = {"name": "Singleplayer", "components": [controller, pause_menu], "children": [
        {"name": "FreeRoad", "children": [spawn, teleporter]},
        levels,
        manager,
        {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
        canvas(),
        start_cover([0.05, 0.06, 0.08, 1]),
    ]}
    objects.insert(at, root)
