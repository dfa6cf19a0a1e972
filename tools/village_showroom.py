"""The village's customisation garage: a marked zone on its apron that sets
the player's car on a showroom floor in front of it, watched by an orbiting
camera (a drag on the free screen turns it), with the in-game customisation
panel and a DRIVE OFF button. The car is given back on the floor, facing away
from the zone."""

import math

from scene_ui import image, rect
from settings_ui import ACCENT, BACK, BUTTON, button, label

POSITION = [-60.0, 0.0, 45.0]  # m, west of the main street, clear of the streets and level starts
ZONE = [0.0, 1.5, 2.0]         # on the apron, in the garage's space
FLOOR = [0.0, 0.0, 20.0]       # the showroom floor, 18 m north of the zone (inside the 30 m re-arm)
FLOOR_SIZE = 11.0              # m, the camera orbits at 8 m
SPOT_Y = 0.6                   # m, the height cars are set down at


def _canvas():
    base = "ShowroomCanvas/"
    # The HUD's panel, moved to the left edge: the car stands in the middle of the view.
    panel = {"name": "ShowroomPanel", "template": "VEKO_CustomizationPanel", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
         "anchoredPosition": [16, -10], "sizeDelta": [440, 440]}]}
    reopen = rect("CustomiseButton", (-360, 40), (200, 56), anchor=(1, 0), components=[
        image(BACK), {"type": "Button"},
        {"type": "ToggleObject", "targetObject": base + "ShowroomPanel", "imageOn": base + "ShowroomPanel/OpenMark"},
        {"type": "ButtonCall", "target": base + "CustomiseButton", "call": "Toggle"}],
        children=[label("Label", "CUSTOMISE", (0, 0), (200, 56), 20)])
    drive_off = button("DriveOffButton", "DRIVE OFF", (-140, 40), "DisableCustomization", "ShowroomDemo",
                       size=(200, 56), color=BUTTON)
    drive_off["components"][0]["anchorMin"] = drive_off["components"][0]["anchorMax"] = [1, 0]
    return {"name": "ShowroomCanvas", "active": False, "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 0.5, "sortingOrder": 20}],  # where the HUD (10) was, below the service (24)
        "children": [rect("DragPanel", stretch=True, components=[image([0, 0, 0, 0]), {"type": "EventTrigger"}]),
                     label("Title", "SHOWROOM", (0, -36), (400, 48), 30, ACCENT, anchor=(0.5, 1)),
                     panel, reopen, drive_off]}


def showroom(objects, road_top, world_mask, box):
    """Appends the garage with its zone, floor, camera, panel and controller; box is the village's box maker."""
    zone = {"name": "CustomizationZone", "layer": "Ignore Raycast", "position": ZONE, "components": [
        {"type": "BoxCollider", "size": [8, 3, 6], "isTrigger": True},
        {"type": "VEKO_CustomizationTrigger", "trigger": "CustomizationZone/Marker"}],
        "children": [{"name": "Marker", "children": [
            box("Pad", [0, road_top + 0.02 - ZONE[1], 0], [8, 0.02, 6], "ShowroomMarking", collider=False),
            box("Post", [4.6, 1.0, 0], [0.2, 5, 0.2], "WallConcrete", collider=False),
            box("Sign", [4.6, 3.3, 0], [0.3, 1.2, 2.4], "ShowroomMarking", collider=False)]}]}
    # Starts where its first orbit pose is, so the first frame does not sweep in.
    yaw, pitch, distance = 210.0, 15.0, 8.0
    offset = [-distance * math.sin(math.radians(yaw)) * math.cos(math.radians(pitch)),
              distance * math.sin(math.radians(pitch)),
              -distance * math.cos(math.radians(yaw)) * math.cos(math.radians(pitch))]
    start = [round(FLOOR[0] + offset[0], 3), round(SPOT_Y + offset[1], 3), round(FLOOR[2] + offset[2], 3)]
    camera = {"name": "ShowroomCamera", "tag": "MainCamera", "active": False,
              "position": start, "rotation": [pitch, yaw, 0], "components": [
                  {"type": "Camera", "fieldOfView": 50, "farClipPlane": 800, "clearFlags": "Skybox",
                   "cullingMask": world_mask, "backgroundColor": [0.55, 0.72, 0.9, 1]},
                  {"type": "AudioListener"},
                  {"type": "VEKO_ShowroomCamera", "target": "ShowroomSpot", "dragPanel": "ShowroomCanvas/DragPanel",
                   "distance": distance, "orbitSpeed": 10,
                   "orbitX": yaw, "orbitY": pitch}]}
    objects.append({"name": "CustomizationGarage", "position": POSITION, "children": [
        box("Building", [0, 3, -6], [12, 6, 4], "HouseBrick", layer="VEKO_Obstacle"),
        box("Apron", [0, road_top - 0.09, 2], [12, 0.2, 10], "WallConcrete", physics="Asphalt"),
        box("ShowroomFloor", [FLOOR[0], road_top - 0.08, FLOOR[2]], [FLOOR_SIZE, 0.2, FLOOR_SIZE], "WallConcrete",
            physics="Asphalt"),
        # Where the car is set down and given back: facing north, away from the zone.
        {"name": "ShowroomSpot", "position": [FLOOR[0], SPOT_Y, FLOOR[2]], "rotation": [0, 0, 0]},
        zone, camera, _canvas(),
        {"name": "ShowroomDemo", "components": [
            {"type": "VEKO_CustomizationDemo", "showroomCamera": "ShowroomCamera",
             "modificationCanvas": "ShowroomCanvas", "location": "ShowroomSpot"}]}]})
