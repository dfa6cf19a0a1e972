"""The driving scenes' pause button and pause panel, and the level goal line,
used by the village and arcade generators. The button sits in the top right corner, clear of the
HUD's button column and the level read-outs at the top centre; the panel
covers the screen and stacks its buttons in the middle. Every button calls the
root object of its tree: the pause menu (LevelPauseMenu) or the level
controller beside it."""

from scene_ui import WHITE, image, rect, text

PANEL = [0.08, 0.1, 0.14, 0.9]
BUTTON = [0.16, 0.42, 0.78, 1]
ACCENT = [0.96, 0.62, 0.12, 1]
PAUSE_BUTTON_SIZE = (64, 56)
MENU_BUTTON_SIZE = (300, 64)


def _button(name, caption, pos, size, call, active=True, font=28):
    return rect(name, pos, size, active=active, components=[
        image(BUTTON, True), {"type": "Button"}, {"type": "ButtonCall", "target": "", "call": call}],
        children=[rect("Label", stretch=True, components=[text(caption, font, WHITE)])])


def pause_button():
    """The "II" button of the HUD's top right corner; it opens the pause panel."""
    b = _button("PauseButton", "II", (-12, -12), PAUSE_BUTTON_SIZE, "OpenPauseMenu", font=30)
    rt = b["components"][0]
    rt["anchorMin"] = rt["anchorMax"] = [1, 1]
    rt["pivot"] = [1, 1]
    return b


def doors_button(path):
    """DOORS, top left: shows and hides every car's door icons (hidden until pressed). path: the button's own
    path below its tree's root, where its ToggleAllDoorIcons sits."""
    return rect("DoorsButton", (12, -12), (84, 44), anchor=(0, 1), pivot=(0, 1), components=[
        image([0.12, 0.13, 0.16, 0.85], True), {"type": "Button"}, {"type": "ToggleAllDoorIcons"},
        {"type": "ButtonCall", "target": path, "call": "ToggleIcons"}],
        children=[rect("Label", stretch=True, components=[text("DOORS", 14, WHITE)])])


def pause_panel(middle):
    """The panel: PAUSED, RESUME, the scene's own rows, HOME, and an inactive
    SETTINGS button kept for the gameplay settings. A row is a list of buttons
    (name, caption, call) that share one place: the scene shows one of them."""
    rows = [[("ResumeButton", "RESUME", "ResumeFromPause")]] + list(middle) + [[("HomeButton", "HOME", "GoToHome")]]
    step = MENU_BUTTON_SIZE[1] + 16
    top = 40 + step * (len(rows) - 1) / 2
    children = [rect("Title", (0, top + 100), (600, 80), components=[text("PAUSED", 52, ACCENT)])]
    for i, row in enumerate(rows):
        for name, caption, call in row:
            children.append(_button(name, caption, (0, round(top - i * step)), MENU_BUTTON_SIZE, call))
    # Wired by the gameplay settings panel once it exists; switched on there.
    children.append(_button("SettingsButton", "SETTINGS", (0, round(top - len(rows) * step)), MENU_BUTTON_SIZE,
                            "OpenSettings", active=False))
    return rect("PausePanel", stretch=True, active=False, components=[image(PANEL, True)], children=children)


def button_row(buttons, pos, size, spacing):
    """The buttons of an end panel side by side in "Buttons", the row kept centred: a button the
    scene hides (NEXT on the last level) leaves no gap at one end."""
    return rect("Buttons", pos, size, components=[
        {"type": "HorizontalLayoutGroup", "spacing": spacing, "childAlignment": "MiddleCenter",
         "childForceExpandWidth": False, "childForceExpandHeight": False}], children=buttons)


def pause_menu_component(canvas_path, blocking):
    """The LevelPauseMenu of the root, for a canvas at canvas_path holding both pieces."""
    return {"type": "LevelPauseMenu", "pausePanel": canvas_path + "PausePanel",
            "pauseButton": canvas_path + "PauseButton", "blockingPanels": [canvas_path + p for p in blocking]}


def goal_banner(caption, pos=(0, -200), width=900):
    """The level's goal in one line, shown for the first seconds of the level (LevelGoalBanner),
    low on the screen: the read-outs hold the top, the dashboard the top right."""
    return rect("Goal", pos, (width, 56), components=[image(PANEL, raycast=False), {"type": "LevelGoalBanner", "duration": 6}],
                children=[_one_line(caption)])


def _one_line(caption):
    # Shrinks to stay on one line inside the backing, whatever the language.
    label = rect("Text", stretch=True, components=[dict(text(caption, 26, WHITE), bestFit=True)])
    label["components"][0]["sizeDelta"] = [-24, 0]
    return label


# Above every other canvas of a driving scene (the HUD 10, the level panels 20-24, the settings 25).
START_COVER_ORDER = 100
START_COVER = "StartCoverCanvas/StartCover"  # its path below the scene root it is put in


def start_cover(color):
    """Covers the screen for the scene's first frames (SceneStartCover); drawn last, and
    only a picture: a press goes through to what lies under it. A canvas of its own, so
    no canvas a scene adds later draws over it."""
    return {"name": "StartCoverCanvas", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 0.5, "sortingOrder": START_COVER_ORDER}],
        "children": [rect("StartCover", stretch=True,
                          components=[image(color, raycast=False), {"type": "SceneStartCover"}])]}
