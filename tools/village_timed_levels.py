"""The countdown and checkpoint levels of the village, used by make_village.py.

timed_levels(root) takes the "Singleplayer" root made by village_singleplayer
and gives every countdown level its settings, its spawn point and a
destination trigger tagged "CountdownDestination", and every checkpoint level
its course: a child tagged "CheckCircle" whose children are the circles in
order, the last one the finish. It adds the two level managers (the countdown
one with its guide arrow), their interfaces on the gameplay canvas, and hands
all of them to the level controller. Level 1 of each kind runs straight up the
middle street from the spawn point; the later ones turn at the junctions.
"""

from pause_ui import goal_banner
from scene_ui import text
from village_singleplayer import ACCENT, CAR_LAYERS, PANEL, WHITE, find, label, rect

SPAWN = [0.0, 0.6, -60.0]         # m, heading north (+z)
ROAD_WIDTH = 10.0                 # m
ARROW_RISE = 30.0                 # degrees the countdown arrow's tip rises from level
ARROW_HEIGHT = 1.7                # m above the car: just over its roof, under the read-outs at the top
SEGMENT_TIME = 14.0               # s per checkpoint segment: twice what a careful first-timer needs on level 1

# time T (s), income (coins), destination (x, z)
COUNTDOWN_LEVELS = [
    (30.0, 500, (0, 40)),    # 100 m: a careful 40 km/h needs about 12 s
    (45.0, 650, (100, 100)),
    (45.0, 800, (100, -100)),
]
# course circles (x, z), the last one the finish
CHECKPOINT_LEVELS = [
    [(0, -40), (0, -10), (0, 20), (0, 50)],
    [(0, -20), (0, 30), (0, 80), (40, 100), (90, 100)],
    [(0, -20), (0, 0), (-50, 0), (-100, 0), (-100, 50)],
]


def trigger(name, x, z, size, components):
    return {"name": name, "layer": "Ignore Raycast", "position": [x, 1.5, z], "components": [
        {"type": "BoxCollider", "size": list(size), "isTrigger": True}] + components}


def spawn_point():
    return {"name": "StartPoint", "tag": "SpawnPoint", "position": list(SPAWN), "rotation": [0, 0, 0]}


def countdown_level(level, index):
    level_time, income, (x, z) = COUNTDOWN_LEVELS[index]
    level["components"] = [{"type": "CountdownSettings", "levelTime": level_time, "income": income}]
    finish = trigger("Finish", x, z, (ROAD_WIDTH + 2, 3, 6), [{"type": "CountdownFinish", "vehicleLayer": CAR_LAYERS}])
    finish["tag"] = "CountdownDestination"
    finish["children"] = [{"name": "Marker", "position": [0, -1.48, 0], "components": [
        {"type": "MeshFilter", "shape": {"shape": "Box", "size": [ROAD_WIDTH, 0.02, 4]}},
        {"type": "MeshRenderer", "materials": ["@ReturnPadMarking"]}]}]
    level["children"] = [spawn_point(), finish]


def circle(name, x, z, is_finish, east_west=False):
    """A gate across the street: east_west turns it for a leg driven along x."""
    comp = ({"type": "CheckpointFinish", "checkpointManager": "CheckpointManager", "vehicleLayer": CAR_LAYERS}
            if is_finish else {"type": "CheckpointCircle", "vehicleLayer": CAR_LAYERS})
    o = trigger(name, x, z, (ROAD_WIDTH, 3, 3), [comp])
    if east_west:
        o["rotation"] = [0, 90, 0]
    o["children"] = [{"name": "Ring", "position": [0, 2.0, 0], "components": [
        {"type": "MeshFilter", "shape": {"shape": "Box", "size": [ROAD_WIDTH, 0.3, 0.3]}},
        {"type": "MeshRenderer", "materials": ["@ReturnPadMarking"]}]}]
    return o


def checkpoint_level(level, index):
    route = CHECKPOINT_LEVELS[index]
    level["components"] = [{"type": "CheckpointLevel", "checkpointManager": "CheckpointManager"}]
    legs = zip([(SPAWN[0], SPAWN[2])] + route[:-1], route)
    circles = [circle(f"Checkpoint{j + 1}", x, z, j == len(route) - 1, abs(x - fx) > abs(z - fz))
               for j, ((fx, fz), (x, z)) in enumerate(legs)]
    level["children"] = [spawn_point(), {"name": "Course", "tag": "CheckCircle", "children": circles}]


def guide_arrow():
    """The countdown arrow's model. The manager turns the arrow by (260, yaw + 180, 0); the model
    undoes that pitch and half turn, so its tip (+z of "Shape") points at the destination. The tip
    rises like a sign leaning back: the chase camera, hardly higher than the arrow, then looks onto
    its face with the tip up the screen, not along its edge, where it reads as a bar across the street."""
    def piece(name, pos, size, yaw=0):
        o = {"name": name, "position": list(pos), "components": [
            {"type": "MeshFilter", "shape": {"shape": "Box", "size": list(size)}},
            {"type": "MeshRenderer", "materials": ["@ConeOrange"]}]}
        if yaw:
            o["rotation"] = [0, yaw, 0]
        return o
    return {"name": "Model", "rotation": [100, 0, 0], "children": [{"name": "Shape", "rotation": [-ARROW_RISE, 180, 0], "children": [
        piece("Shaft", (0, 0, -0.15), (0.22, 0.1, 0.9)),
        piece("HeadLeft", (-0.16, 0, 0.38), (0.14, 0.1, 0.6), yaw=40),
        piece("HeadRight", (0.16, 0, 0.38), (0.14, 0.1, 0.6), yaw=-40)]}]}


def timed_levels(root):
    """Fills the countdown and checkpoint levels and wires them to the controller."""
    levels = find(root["children"], "Levels")
    countdown = find(levels["children"], "CountdownLevels")["children"]
    checkpoint = find(levels["children"], "CheckpointLevels")["children"]
    for i, level in enumerate(countdown):
        countdown_level(level, i)
    for i, level in enumerate(checkpoint):
        checkpoint_level(level, i)

    ui = "GameplayCanvas/"
    canvas = find(root["children"], "GameplayCanvas")
    # Read-outs first: the pause, end and loading panels drawn after them cover them.
    canvas["children"][1:1] = [
        rect("CountdownUI", stretch=True, active=False, children=[
            goal_banner("Follow the arrow to the marked destination before the clock runs out"),
            rect("ClockBack", (0, -50), (260, 64), anchor=(0.5, 1), components=[
                {"type": "Image", "color": PANEL, "raycastTarget": False}]),
            label("Clock", "00:00:00", (0, -50), (260, 64), 40, WHITE, anchor=(0.5, 1)),
            label("Distance", "0 m", (0, -110), (260, 40), 26, ACCENT, anchor=(0.5, 1))]),
        rect("CheckpointUI", stretch=True, active=False, children=[
            goal_banner("Drive through every gate in turn: each gate refills the time bar"),
            rect("SegmentSlider", (0, -50), (420, 24), anchor=(0.5, 1), components=[
                {"type": "Image", "color": [0.2, 0.22, 0.26, 1], "raycastTarget": False},
                {"type": "Slider", "fillRect": ui + "CheckpointUI/SegmentSlider/Fill", "interactable": False}],
                children=[rect("Fill", stretch=True, components=[
                    {"type": "Image", "color": [0, 1, 0, 1], "raycastTarget": False}])]),
            # "3/4" reads as one figure: the count ends where the total starts.
            rect("Passed", (-40, -100), (80, 44), anchor=(0.5, 1), components=[text("0", 34, WHITE, "MiddleRight")]),
            rect("All", (40, -100), (80, 44), anchor=(0.5, 1), components=[text("/0", 34, WHITE, "MiddleLeft")])]),
    ]
    root["children"] += [
        {"name": "CountdownManager", "active": False, "components": [
            {"type": "CountdownManager", "arrow": "CountdownManager/Arrow", "cameraHeight": ARROW_HEIGHT,
             "yourTime": ui + "CountdownUI/Clock",
             "distanceTarget": ui + "CountdownUI/Distance"}],
         "children": [{"name": "Arrow", "children": [guide_arrow()]}]},
        {"name": "CheckpointManager", "active": False, "components": [
            {"type": "CheckpointManager", "sliderTime": ui + "CheckpointUI/SegmentSlider",
             "numberOfCheckpoint": ui + "CheckpointUI/Passed", "allCheckpoint": ui + "CheckpointUI/All",
             "timeCheckpoint": SEGMENT_TIME}]},
    ]
    controller = next(c for c in root["components"] if c["type"] == "SingleplayerManager")
    controller.update({
        "countdownManager": "CountdownManager", "countdownUI": ui + "CountdownUI",
        "countdownLevels": [f"Levels/CountdownLevels/{o['name']}" for o in countdown],
        "checkpointManager": "CheckpointManager", "checkpointUI": ui + "CheckpointUI",
        "checkpointLevels": [f"Levels/CheckpointLevels/{o['name']}" for o in checkpoint],
    })
