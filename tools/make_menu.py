#!/usr/bin/env python3
"""Writes data/scenes/Boot.json and data/scenes/MainMenu.json.

The boot scene holds the loader and its progress bar. The main menu is one
canvas (reference 1280 x 720) carrying the menu controller and the mission
screen, with every panel: home, play (with the play, missions and arcade
sub-panels), garage, settings, account, multiplayer and the loading screen.
Buttons call the controllers' operations by name (ButtonCall).
Run from the repository root: python3 tools/make_menu.py
"""

import json
import os

import garage_menu
from menu_online import online_scripts
from minimap_ui import WORLD_MASK  # the cars' map icons are for the map cameras
from scene_ui import WHITE, image, rect, text
from scene_ui import caption as fitted_caption
import settings_ui

LEVELS = 3            # mission levels per mode, the village's levels of each kind
ARCADE_LEVELS = 5     # the levels of the arcade scene (tools/make_arcade.py)

ACCENT = [0.96, 0.62, 0.12, 1]
PANEL = [0.08, 0.1, 0.14, 0.82]
BUTTON = [0.16, 0.42, 0.78, 1]
BACK = [0.35, 0.36, 0.4, 1]


def label(name, value, pos, size, font=24, color=WHITE, anchor=(0.5, 0.5), align="MiddleCenter", active=True):
    return rect(name, pos, size, anchor=anchor, components=[text(value, font, color, align)], active=active)


def button(name, caption, pos, calls, size=(300, 64), color=BUTTON, font=26, children=(), active=True):
    comps = [image(color), {"type": "Button"}]
    for call in calls:
        call, arg = call if isinstance(call, tuple) else (call, 0)
        c = {"type": "ButtonCall", "target": "", "call": call}
        if arg:
            c["argument"] = arg
        comps.append(c)
    kids = [fitted_caption(caption, font)] + list(children)
    return rect(name, pos, size, components=comps, children=kids, active=active)


def panel(name, title, children, active=False):
    return rect(name, stretch=True, active=active, components=[image(PANEL)],
                children=[label("Title", title, (0, -70), (900, 70), 44, ACCENT, anchor=(0.5, 1))] + children)


def mark(name, color, pos=(0, 0), size=(18, 18), active=False):
    return rect(name, pos, size, components=[image(color, raycast=False)], active=active)


def star(name, pos, size=26):
    """A star mark: the star itself, not a square."""
    return rect(name, pos, (size, size), active=False, components=[text("\u2605", size, [1, 0.85, 0.2, 1])])


def tile_mark(name, caption, color, pos, size):
    """A level tile's state mark: a word, not a bare square."""
    return rect(name, pos, size, active=False, components=[text(caption, 16, color)])


def locked_cover(name, pos, size):
    """A dark cover over a locked tile that catches the press, so nothing under it opens."""
    return rect(name, pos, size, components=[image([0, 0, 0, 0.6], raycast=True)], active=False,
                children=[label("Lock", "LOCKED", (0, -size[1] / 2 + 18), (size[0], 28), 18)])


# ---- the main menu ----------------------------------------------------------------------------
home = rect("HomePanel", stretch=True, children=[
    label("GameTitle", "VILLAGE DRIVING", (0, -120), (1000, 90), 64, ACCENT, anchor=(0.5, 1)),
    label("Subtitle", "park, race the clock, explore", (0, -185), (800, 40), 26, [0.85, 0.87, 0.9, 1],
          anchor=(0.5, 1)),
    button("PlayButton", "PLAY", (0, 40), ["GoToPlay"], size=(360, 80), font=34),
    button("GarageButton", "GARAGE", (0, -50), ["GoToGarage"]),
    button("SettingsButton", "SETTINGS", (0, -130), ["GoToSettings"]),
    button("AccountButton", "ACCOUNT", (0, -210), ["GoToAccount"]),
    settings_ui.menu_ad_button(),
])

play_mini = rect("PlayMiniPanel", stretch=True, children=[
    button("MissionsButton", "MISSIONS", (-330, 20), ["GoToMissions"], size=(300, 160), font=32),
    button("OpenWorldButton", "FREE ROAM", (0, 20), ["OpenWorld", "GoToSinglePlayerMode", "GoToVillage"],
           size=(300, 160), font=32),
    button("ArcadeButton", "ARCADE", (330, 20), ["GoToArcade"], size=(300, 160), font=32),
    button("MultiplayerButton", "ONLINE", (0, -150), ["GoToMultiPlayerMode", "GoToMultiplayer"], size=(300, 60)),
    button("PlayBackButton", "BACK", (-520, -300), ["GoToPlayBack"], size=(180, 56), color=BACK),
])

# Mission screen: one map, three modes, LEVELS level buttons with their marks.
maps = [button("Map1Button", "VILLAGE", (-420, 150), [("SelectMap", 1)], size=(240, 56),
               children=[mark("Selected", ACCENT, (0, -34), (240, 6))])]
modes = []
for i, (name, call) in enumerate([("PARKING", "SelectParking"), ("CHECKPOINT", "SelectCheckpoint"),
                                  ("COUNTDOWN", "SelectCountdown")]):
    modes.append(button(f"{name.title()}Button", name, (-120 + i * 250, 150), [call], size=(230, 56),
                        children=[mark("Selected", ACCENT, (0, -34), (230, 6))]))
levels = []
level_refs = []
for n in range(1, LEVELS + 1):
    x = -250 + (n - 1) * 250
    stars = [star(f"Star{s}", (-30 + (s - 1) * 30, -40)) for s in (1, 2, 3)]
    levels.append(button(f"Level{n}", f"LEVEL {n}", (x, 0), [("SelectLevel", n)], size=(200, 120), font=28,
                         children=[
                             tile_mark("Done", "DONE", [0.3, 0.85, 0.4, 1], (0, 40), (190, 26)),
                             tile_mark("Current", "NEXT", [0.95, 0.95, 0.95, 1], (0, 40), (190, 26)),
                             rect("Locked", (0, 0), (200, 120), components=[image([0, 0, 0, 0.55], raycast=False)],
                                  active=False, children=[label("Lock", "LOCKED", (0, -38), (200, 30), 18)]),
                             rect("Selected", (0, -66), (200, 6), components=[image(ACCENT, raycast=False)],
                                  active=False),
                         ] + stars))
    base = f"PlayPanel/MissionsMiniPanel/Levels/Level{n}/"
    level_refs.append({"levelFinalizat": base + "Done", "levelProgress": base + "Current",
                       "levelBlocat": base + "Locked", "levelSelected": base + "Selected",
                       "star01": base + "Star1", "star02": base + "Star2", "star03": base + "Star3"})
missions_mini = rect("MissionsMiniPanel", stretch=True, active=False, children=[
    rect("Maps", stretch=True, children=maps),
    rect("Modes", stretch=True, children=modes),
    rect("Levels", stretch=True, children=levels),
    button("MissionPlayButton", "PLAY", (0, -190), ["Mission", "GoToSinglePlayerMode", "GoToVillage"],
           size=(320, 76), color=[0.2, 0.65, 0.3, 1], font=34),
    button("MissionsBackButton", "BACK", (-520, -300), ["GoToMissionsBack"], size=(180, 56), color=BACK),
])

arcade_buttons = []
arcade_refs = []
for n in range(1, ARCADE_LEVELS + 1):
    col, row = (n - 1) % 3, (n - 1) // 3
    stars = [star(f"Star{s}", (-30 + (s - 1) * 30, -45)) for s in (1, 2, 3)]
    arcade_buttons.append(button(f"ArcadeLevel{n}", str(n), (-220 + col * 220, 80 - row * 160),
                                 [("SelectArcadeLevel", n), "GoToSinglePlayerMode", "GoToLevelsArcade"],
                                 size=(180, 130), font=44, children=[
                                     tile_mark("Completed", "DONE", [0.3, 0.85, 0.4, 1], (0, 45), (170, 26)),
                                     tile_mark("Current", "NEXT", [0.95, 0.95, 0.95, 1], (0, 45), (170, 26)),
                                 ] + stars))
    # The lock lies over its tile, not inside it, and takes the press itself.
    arcade_buttons.append(locked_cover(f"ArcadeLevel{n}Locked", (-220 + col * 220, 80 - row * 160), (180, 130)))
    base = f"PlayPanel/ArcadeMiniPanel/ArcadeLevel{n}/"
    arcade_refs.append({"completed": base + "Completed", "current": base + "Current",
                        "locked": f"PlayPanel/ArcadeMiniPanel/ArcadeLevel{n}Locked",
                        "star1": base + "Star1", "star2": base + "Star2", "star3": base + "Star3"})
arcade_mini = rect("ArcadeMiniPanel", stretch=True, active=False, children=arcade_buttons + [
    button("ArcadeBackButton", "BACK", (-520, -300), ["GoToArcadeBack"], size=(180, 56), color=BACK)])

play = panel("PlayPanel", "PLAY", [play_mini, missions_mini, arcade_mini])
# Each screen of the play panel says what it is, in place of one "PLAY" over all three.
play["children"] = [c for c in play["children"] if c["name"] != "Title"]
for mini, heading in ((play_mini, "PLAY"), (missions_mini, "MISSIONS"), (arcade_mini, "ARCADE")):
    mini["children"].insert(0, label("Title", heading, (0, -70), (900, 70), 44, ACCENT, anchor=(0.5, 1)))
garage = garage_menu.garage_panel(
    button("GarageBackButton", "BACK", (-520, -300), ["GarageButtonBack", "GoToGarageBack"], size=(180, 56),
           color=BACK))
settings, settings_components = settings_ui.settings_panel(panel("SettingsPanel", "SETTINGS", [
    button("SettingsBackButton", "BACK", (-520, -300), ["GoToSettingsBack"], size=(180, 56), color=BACK)]))
account, account_component = settings_ui.account_panel(panel("AccountPanel", "ACCOUNT", [
    button("AccountBackButton", "BACK", (-520, -300), ["GoToAccountBack"], size=(180, 56), color=BACK)]))
multiplayer = panel("MultiplayerPanel", "ONLINE", [
    # The room browser itself is the online root's (tools/menu_online.py), shown over this panel.
    label("Hint", "Connecting to the room service...", (0, 0), (900, 40), 26),
    button("MultiplayerBackButton", "BACK", (-520, -300), ["GoToMultiplayerBack"], size=(180, 56), color=BACK)])

coins = rect("Coins", (-30, -30), (260, 50), anchor=(1, 1), pivot=(1, 1), components=[image([0, 0, 0, 0.45], False)],
             # The caption has room for its longest translation ("MONEDAS") on one line.
             children=[label("CoinsLabel", "COINS", (-192, 0), (130, 50), 20, ACCENT, anchor=(1, 0.5)),
                       label("CoinsValue", "0", (-64, 0), (124, 50), 28, WHITE, anchor=(1, 0.5))])

loading = rect("LoadingScreen", stretch=True, active=False, components=[image([0.04, 0.05, 0.07, 1])], children=[
    label("LoadingTitle", "LOADING", (0, 80), (600, 70), 48, ACCENT),
    label("Tip", "", (0, -10), (1000, 90), 24, [0.85, 0.87, 0.9, 1]),
    rect("Progress", (0, -120), (800, 24), components=[
        image([0.2, 0.22, 0.26, 1], False),
        {"type": "Slider", "fillRect": "LoadingScreen/Progress/Fill", "interactable": False, "value": 0}],
         children=[rect("Fill", stretch=True, components=[image(ACCENT, False)])]),
])

menu_canvas = rect("MenuCanvas", stretch=True, components=[
    {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
     "matchWidthOrHeight": 0.5},
    {"type": "SceneManagement", "allCoinsText": "Coins/CoinsValue", "homePanel": "HomePanel",
     "multiplayerPanel": "MultiplayerPanel", "garagePanel": "GaragePanel", "settingsPanel": "SettingsPanel",
     "accountPanel": "AccountPanel", "playPanel": "PlayPanel", "playMiniPanel": "PlayPanel/PlayMiniPanel",
     "missionsMiniPanel": "PlayPanel/MissionsMiniPanel", "arcadeMiniPanel": "PlayPanel/ArcadeMiniPanel",
     "loadingScreen": "LoadingScreen", "messageContainer": "@Tips", "messageText": "LoadingScreen/Tip",
     "loadingSlider": "LoadingScreen/Progress", "menuAds": settings_ui.ADS},
    {"type": "MissionsManagement",
     "mapSelectedObjects": ["PlayPanel/MissionsMiniPanel/Maps/Map1Button/Selected"],
     "parkingSelected": "PlayPanel/MissionsMiniPanel/Modes/ParkingButton/Selected",
     "checkpointSelected": "PlayPanel/MissionsMiniPanel/Modes/CheckpointButton/Selected",
     "countdownSelected": "PlayPanel/MissionsMiniPanel/Modes/CountdownButton/Selected",
     "levels": level_refs,
     "playButton": "PlayPanel/MissionsMiniPanel/MissionPlayButton"},
    {"type": "PlayManagement", "levels": arcade_refs},
    garage_menu.garage_component(),
], children=[home, play, garage, settings, account, multiplayer, coins, loading]
    + settings_ui.menu_controllers(settings_components, account_component))
# The canvas is the root: its own rectangle is the screen.
menu_canvas["components"] = menu_canvas["components"][1:]

def pin_back_buttons(o):
    """BACK buttons placed from the screen's centre sit in the bottom left corner at every screen shape, never
    off a narrow screen. One already held by a corner of its panel stays there: pinned too, the garage's
    customize BACK would lie under the garage's own BACK."""
    for child in o.get("children", []):
        rt = child["components"][0] if child.get("components") else {}
        if child["name"].endswith("BackButton") and rt.get("anchorMin", [0.5, 0.5]) == [0.5, 0.5]:
            w, h = rt["sizeDelta"]
            rt.update({"anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [24 + w / 2, 24 + h / 2]})
        pin_back_buttons(child)


pin_back_buttons(menu_canvas)

menu = [
    {"name": "MenuCamera", "tag": "MainCamera", "position": [0, 1.6, -6], "rotation": [8, 0, 0],
     "components": [{"type": "Camera", "clearFlags": "SolidColor", "backgroundColor": [0.1, 0.14, 0.2, 1],
                     "cullingMask": WORLD_MASK},
                    {"type": "AudioListener"}]},
    {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
    menu_canvas,
    online_scripts(),
] + garage_menu.showcase()

boot = [
    {"name": "BootCamera", "tag": "MainCamera",
     "components": [{"type": "Camera", "clearFlags": "SolidColor", "backgroundColor": [0.04, 0.05, 0.07, 1]}]},
    {"name": "BootCanvas", "components": [
        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 0.5},
        {"type": "LoadingMenu", "loadingSlider": "Progress"}], "children": [
        label("GameTitle", "VILLAGE DRIVING", (0, 60), (1000, 90), 64, ACCENT),
        rect("Progress", (0, -80), (700, 20), components=[
            image([0.2, 0.22, 0.26, 1], False),
            {"type": "Slider", "fillRect": "Progress/Fill", "interactable": False, "value": 0}],
             children=[rect("Fill", stretch=True, components=[image(ACCENT, False)])]),
    ]},
]


settings_ui.localize(menu)
settings_ui.localize(boot)


def write(name, comment, objects):
    path = os.path.join(os.path.dirname(__file__), "..", "data", "scenes", name + ".json")
    with open(path, "w") as f:
        f.write("{\n")
        f.write(f'  "$comment": {json.dumps(comment)},\n')
        f.write(f'  "scene": "{name}",\n  "objects": [\n')
        f.write(",\n".join("    " + json.dumps(o, ensure_ascii=False) for o in objects))
        f.write("\n  ]\n}\n")
    print(path)


write("Boot", "Generated by tools/make_menu.py; edit the script, not this file.", boot)
write("MainMenu", "Generated by tools/make_menu.py; edit the script, not this file.", menu)
