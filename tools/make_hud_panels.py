#!/usr/bin/env python3
"""Writes the HUD's controls panel (data/ui/VEKO_RebindPanel.json) from the
driving input actions, and its telemetry panel (data/ui/VEKO_TelemetryPanel.json).
The HUD template holds both, hidden, behind its CONTROLS and TELEMETRY buttons.
Run from the repository root after changing the actions."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_ui import WHITE, image, rect, text  # noqa: E402
from scene_ui import caption as fitted_caption  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PANEL_BG = [0.06, 0.07, 0.09, 0.94]
CELL = [0.16, 0.18, 0.22, 1]
ACCENT = [1, 0.62, 0.1, 1]
GREY = [0.7, 0.72, 0.76, 1]

LINE_H, LINE_GAP, PER_COLUMN = 30, 3, 15
LABEL_W, CELL_W = 200, 150
COL_W = LABEL_W + 16 + 2 * CELL_W  # 516: two columns fit an 800x600 screen
COL_X = COL_W / 2 + 10


def device_of(bindings, index):
    """'Keyboard', 'Gamepad' or None for the binding at index (a composite by its parts)."""
    b = bindings[index]
    if b.get("composite"):
        parts = []
        for p in bindings[index + 1:]:
            if not p.get("isPartOfComposite"):
                break
            parts.append(p.get("path", ""))
        paths = parts
    else:
        paths = [b.get("path", "")]
    for device in ("Keyboard", "Gamepad"):
        if paths and all(p.startswith("<%s>" % device) for p in paths):
            return device
    return None


def first_binding(bindings, device):
    for i, b in enumerate(bindings):
        if b.get("isPartOfComposite"):
            continue
        if device_of(bindings, i) == device:
            return b["id"]
    return None


def cell(name, x):
    """One rebindable binding: a button showing its key name or pad picture."""
    return rect(name, (x, 0), (CELL_W, LINE_H), anchor=(0, 0.5), pivot=(0, 0.5), components=[
        image(CELL), {"type": "Button"},
        {"type": "VEKO_UI_RebindInput"},
        {"type": "ButtonCall", "call": "StartInteractiveRebind"}],
        children=[rect("Binding", stretch=True, children=[
            rect("Text", stretch=True, components=[text("", 15, WHITE)]),
            rect(VEKO_ICON, (0, 0), (26, 26), active=False, components=[image(WHITE, raycast=False)])])])


VEKO_ICON = "ActionBindingIcon"


def rebind_panel():
    actions = json.load(open(os.path.join(ROOT, "data/input/DrivingInputActions.json")))
    lines = []
    for m in actions["maps"]:
        for a in m["actions"]:
            keys = first_binding(a["bindings"], "Keyboard")
            pad = first_binding(a["bindings"], "Gamepad")
            if keys or pad:
                lines.append((m["name"] + "/" + a["name"], a["name"], keys, pad))
    assert len(lines) <= 2 * PER_COLUMN, "the controls panel holds %d lines" % (2 * PER_COLUMN)
    columns = [rect("Left", (-COL_X, 0), (COL_W, 0), anchor=(0.5, 1), pivot=(0.5, 1)),
               rect("Right", (COL_X, 0), (COL_W, 0), anchor=(0.5, 1), pivot=(0.5, 1))]
    for column in columns:
        column["children"] = []
    rows = []
    for i, (ref, name, keys, pad) in enumerate(lines):
        column = columns[i // PER_COLUMN]
        line_name = name.replace("/", " ")
        base = "Lines/%s/%s" % (column["name"], line_name)
        y = -(i % PER_COLUMN) * (LINE_H + LINE_GAP) - LINE_H / 2
        children = [rect("Label", (0, 0), (LABEL_W, LINE_H), anchor=(0, 0.5), pivot=(0, 0.5),
                         components=[text(name, 15, GREY, "MiddleLeft")])]
        for cell_name, x, binding in (("Keyboard", LABEL_W + 8, keys), ("Gamepad", LABEL_W + 16 + CELL_W, pad)):
            if not binding:
                continue
            c = cell(cell_name, x)
            full = base + "/" + cell_name
            comps = c["components"]
            comps[3].update({"actionReference": ref, "bindingId": binding})
            comps[3]["actionLabel"] = base + "/Label"
            comps[3]["bindingText"] = full + "/Binding/Text"
            comps[4]["target"] = full
            children.append(c)
            rows.append(full)
        column["children"].append(rect(line_name, (0, y), (COL_W, LINE_H), anchor=(0.5, 1), pivot=(0.5, 0.5),
                                       children=children))
    overlay = rect("Overlay", (0, 0), (520, 110), active=False, components=[image([0.02, 0.02, 0.03, 0.97])],
                   children=[rect("Prompt", (0, 12), (500, 40), components=[text("", 20, WHITE)]),
                             rect("Hint", (0, -28), (500, 26), components=[text("Escape cancels", 14, GREY)])])
    panel = {"name": "VEKO_RebindPanel", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        image(PANEL_BG),
        {"type": "VEKO_GamepadIcons"},
        {"type": "VEKO_UI_RebindInputReset", "rebindInputs": rows},
        {"type": "ToggleObject", "targetObject": "", "imageOn": "OpenMark"}],
        "children": [
            rect("OpenMark", (0, 0), (1, 1), active=False),
            rect("Title", (0, -34), (600, 40), anchor=(0.5, 1), components=[text("CONTROLS", 28, WHITE)]),
            rect("Headings", (0, -100), (2 * COL_W + 20, 22), anchor=(0.5, 1), children=[
                rect(side + device, (x + offset, 0), (CELL_W, 22), components=[text(device.upper(), 13, ACCENT)])
                for side, x in (("Left", -COL_X), ("Right", COL_X))
                for device, offset in (("Keyboard", -COL_W / 2 + LABEL_W + 8 + CELL_W / 2),
                                       ("Gamepad", -COL_W / 2 + LABEL_W + 16 + CELL_W * 1.5))]),
            rect("Lines", (0, -118), (2 * COL_W + 20, PER_COLUMN * (LINE_H + LINE_GAP)), anchor=(0.5, 1), pivot=(0.5, 1),
                 children=columns),
            rect("ResetButton", (-120, 40), (200, 48), anchor=(0.5, 0), components=[
                image(CELL), {"type": "Button"}, {"type": "ButtonCall", "target": "", "call": "OnClick"}],
                children=[rect("Label", stretch=True, components=[text("RESET ALL", 18, WHITE)])]),
            rect("CloseButton", (120, 40), (200, 48), anchor=(0.5, 0), components=[
                image(ACCENT), {"type": "Button"}, {"type": "ButtonCall", "target": "", "call": "Toggle"}],
                children=[rect("Label", stretch=True, components=[text("CLOSE", 18, [0.05, 0.05, 0.05, 1])])]),
            overlay]}
    # Every row shares the one overlay.
    for column in columns:
        for line in column["children"]:
            for c in line.get("children", []):
                for comp in c["components"]:
                    if comp.get("type") == "VEKO_UI_RebindInput":
                        comp["rebindOverlay"] = "Overlay"
                        comp["rebindPrompt"] = "Overlay/Prompt"
    return {"$comment": "Generated by tools/make_hud_panels.py from the driving input actions: one line per "
                        "action with its first keyboard and first gamepad binding; a click waits for the new control.",
            "object": panel}


CAR_ROWS = ["ABS", "ESP", "TCS", "wheelSpeed", "physicalSpeed", "engineRPM", "gear", "finalTorque", "controllable",
            "throttle_P", "steer_P", "brake_P", "handbrake_P", "clutch_P", "throttle_V", "steer_V", "brake_V",
            "handbrake_V", "clutch_V"]
WHEEL_ROWS = ["wheelName", "RPM_Wheel", "Torque_Wheel", "Brake_Wheel", "Force_Wheel", "Angle_Wheel",
              "Sideways_Wheel", "Forward_Wheel", "GroundHit_Wheel"]
ROW_H = 17


def telemetry_panel():
    car = [rect(name, (8, -8 - i * ROW_H), (190, ROW_H), anchor=(0, 1), pivot=(0, 1),
                components=[text("", 12, WHITE, "MiddleLeft")]) for i, name in enumerate(CAR_ROWS)]
    wheels, infos = [], []
    for w in range(4):
        x, y = 206 + (w % 2) * 150, -8 - (w // 2) * (len(WHEEL_ROWS) * ROW_H + 10)
        group = "Wheel%d" % w
        wheels.append(rect(group, (x, y), (146, len(WHEEL_ROWS) * ROW_H), anchor=(0, 1), pivot=(0, 1),
                           children=[rect(name, (0, -i * ROW_H), (146, ROW_H), anchor=(0, 1), pivot=(0, 1),
                                          components=[text("", 12, GREY, "MiddleLeft")])
                                     for i, name in enumerate(WHEEL_ROWS)]))
        infos.append({name: "%s/%s" % (group, name) for name in WHEEL_ROWS})
    component = {"type": "VEKO_Telemetry", "wheelInfos": infos}
    component.update({name: name for name in CAR_ROWS})
    height = 16 + max(len(CAR_ROWS) * ROW_H, 2 * (len(WHEEL_ROWS) * ROW_H + 10))
    return {"$comment": "Generated by tools/make_hud_panels.py: the telemetry read-outs of the player car.",
            "object": {"name": "VEKO_TelemetryPanel", "components": [
                {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                 "anchoredPosition": [108, -12], "sizeDelta": [512, height]},
                image([0.04, 0.05, 0.07, 0.8], raycast=False), component],
                "children": car + wheels}}


# The in-game customisation panel. Prices are the garage's (tools/garage_menu.py), so a level or a
# colour costs the same wherever it is bought.
from garage_menu import CATALOGUE, COLOR_PRICE  # noqa: E402

SWATCHES = [("Orange", [1, 0.5, 0, 1]), ("Red", [1, 0, 0, 1]), ("Green", [0, 1, 0, 1]), ("Blue", [0, 0, 1, 1]),
            ("Black", [0, 0, 0, 1]), ("White", [1, 1, 1, 1]), ("Cyan", [0, 1, 1, 1]), ("Magenta", [1, 0, 1, 1]),
            ("Pink", [1, 0, 0.5, 1])]
# Tuning sliders, front column then rear: class, caption, range (target 0..1, spring N/m, damper N·s/m,
# travel m, camber degrees), as in the garage's suspension page.
TUNING = [(cls + "_" + axle, axle.upper() + " " + caption, low, high)
          for axle in ("Front", "Rear")
          for cls, caption, low, high in (("SuspensionTargets", "RIDE HEIGHT", 0, 1),
                                          ("SuspensionSprings", "SPRING", 10000, 100000),
                                          ("SuspensionDampers", "DAMPER", 1000, 8000),
                                          ("SuspensionDistances", "TRAVEL", 0.05, 0.4),
                                          ("Cambers", "CAMBER", -5, 5))]
# Light bars in the siren manager's order.
LIGHT_BARS = [(-1, "NONE"), (0, "POLICE LIGHTS"), (1, "BEACON"), (2, "TAXI SIGN"), (3, "MARKER LIGHTS")]
# Wheels in the changeable-wheels list's order (tools/make_garage_cars.py), then the car's own.
WHEELS = [(0, "Standard", "SILVER RIMS"), (1, "Sport", "RED RIMS"), (2, "OffRoad", "BLACK RIMS"),
          (-1, "Own", "OWN WHEELS")]
LEVELS = [("Engine", "ENGINE"), ("Speed", "TOP SPEED"), ("Brake", "BRAKES"), ("Handling", "HANDLING")]
BLUE = [0.16, 0.42, 0.78, 1]
DARK = [0.35, 0.36, 0.4, 1]


def panel_button(name, caption, pos, size, call, target="", argument=None, color=BLUE, extra=(), font=16):
    bc = {"type": "ButtonCall", "target": target, "call": call}
    if argument is not None:
        bc["argument"] = argument
    # The caption shrinks to stay on one line: translations run longer than the English.
    return rect(name, pos, size, components=[image(color), {"type": "Button"}] + list(extra) + [bc],
                children=[fitted_caption(caption, font, inset=4)])


def fitted(value, size, color, align):
    """A label's text that shrinks to stay on one line in its rectangle."""
    return dict(text(value, size, color, align), bestFit=True)


def customization_panel():
    paints = [panel_button("Swatch" + name, "", (-150 + (i % 5) * 75, 60 - (i // 5) * 75), (64, 64), "OnClick",
                           target="Paints/Swatch" + name, color=color,
                           extra=[{"type": "VEKO_UI_Color", "_pickedColor": name, "price": COLOR_PRICE}])
              for i, (name, color) in enumerate(SWATCHES)]
    paints.append(rect("PriceNote", (0, -110), (380, 30),
                       components=[fitted("%d coins a colour" % COLOR_PRICE, 16, GREY, "MiddleCenter")]))
    tuning = []
    for i, (cls, caption, low, high) in enumerate(TUNING):
        x, y = -100 + (i // 5) * 200, 115 - (i % 5) * 56
        key = cls.replace("_", "")
        tuning += [rect(key + "Title", (x - 20, y + 14), (140, 22), components=[fitted(caption, 12, GREY, "MiddleLeft")]),
                   rect(key + "Value", (x + 65, y + 14), (50, 22), components=[text("0", 12, WHITE, "MiddleRight")]),
                   rect(key, (x, y - 8), (180, 16), components=[
                       image([0.2, 0.22, 0.26, 1]),
                       {"type": "Slider", "fillRect": "Tuning/%s/Fill" % key, "minValue": low, "maxValue": high,
                        "value": low},
                       {"type": "VEKO_UI_CustomizationSlider", "customizationClass": cls,
                        "sliderValue": "Tuning/%sValue" % key}],
                       children=[rect("Fill", stretch=True, components=[image([0.9, 0.9, 0.95, 1], False)])])]
    prices = [{"car": name, "perLevel": per} for name, _, per in CATALOGUE]
    levels = []
    for i, (cls, caption) in enumerate(LEVELS):
        y = 90 - i * 56
        levels += [rect(cls + "Title", (-110, y), (160, 40), components=[fitted(caption, 16, WHITE, "MiddleLeft")]),
                   rect(cls + "Level", (10, y), (60, 40), components=[text("0", 20, ACCENT)]),
                   panel_button(cls + "Upgrade", "+1 LEVEL", (120, y), (130, 44), "OnClick",
                                target="Upgrades/%sUpgrade" % cls,
                                extra=[{"type": "VEKO_UI_Upgrade", "upgradeClass": cls,
                                        "levelText": "Upgrades/%sLevel" % cls, "prices": prices}])]
    levels.append(rect("PriceNote", (0, -130), (380, 30),
                       components=[fitted("Priced as in the garage; handling is free", 14, GREY, "MiddleCenter")]))
    wheels = [panel_button("Wheel" + key, caption, (0, 110 - i * 60), (220, 48), "OnClick", target="Wheels/Wheel" + key,
                           extra=[{"type": "VEKO_UI_Wheel", "wheelIndex": index}])
              for i, (index, key, caption) in enumerate(WHEELS)]
    wheels.append(rect("PriceNote", (0, -130), (380, 30),
                       components=[fitted("Free, as in the garage", 14, GREY, "MiddleCenter")]))
    bars = []
    for i, (index, caption) in enumerate(LIGHT_BARS):
        name = "Bar" + caption.title().replace(" ", "")
        bars.append(panel_button(name, caption, (-100, 110 - i * 56), (180, 46), "Upgrade", target="Sirens/" + name,
                                 extra=[{"type": "VEKO_UI_Siren", "index": index}]))
    # The headlight colour beside the bars: one slider a channel.
    picker = {"type": "VEKO_ColorPickerBySliders", "colorType": "Headlights"}
    bars.append(rect("HeadlightsTitle", (100, 120), (180, 26), components=[fitted("HEADLIGHTS", 16, WHITE, "MiddleCenter")]))
    for i, (channel, tint) in enumerate((("Red", [0.9, 0.2, 0.2, 1]), ("Green", [0.2, 0.8, 0.3, 1]),
                                         ("Blue", [0.25, 0.45, 0.95, 1]))):
        key = "Headlights" + channel
        picker[channel.lower() + "Slider"] = "Sirens/" + key
        bars.append(rect(key, (100, 70 - i * 50), (170, 16), components=[
            image([0.2, 0.22, 0.26, 1]),
            {"type": "Slider", "fillRect": "Sirens/%s/Fill" % key, "minValue": 0, "maxValue": 1, "value": 1}],
            children=[rect("Fill", stretch=True, components=[image(tint, False)])]))
    bars.append(rect("HeadlightsPicker", (100, -110), (1, 1), components=[picker]))
    pages = [rect(name, (0, -20), (400, 300), active=name == "Paints", children=kids)  # opens on the paints
             for name, kids in (("Paints", paints), ("Wheels", wheels), ("Tuning", tuning), ("Upgrades", levels),
                                ("Sirens", bars))]
    tabs = [panel_button(name + "Tab", caption, (-168 + i * 84, 160), (80, 40), "OpenCustomizationPanel",
                         argument=page, font=14)
            for i, (name, caption, page) in enumerate([("Paints", "PAINT", 0), ("Wheels", "WHEELS", 1),
                                                       ("Tuning", "TUNING", 2), ("Upgrades", "UPGRADES", 3),
                                                       ("Sirens", "LIGHTS", 5)])]
    switcher = {"type": "VEKO_UI_Customizer", "paints": "Paints", "wheels": "Wheels", "customization": "Tuning",
                "upgrades": "Upgrades", "sirens": "Sirens", "paintsButton": "PaintsTab", "wheelsButton": "WheelsTab",
                "customizationButton": "TuningTab", "upgradesButton": "UpgradesTab", "sirensButton": "SirensTab",
                "coinsText": "Coins/Value"}
    # The coins the colours and levels are paid from, beside the title.
    coins = rect("Coins", (140, 200), (140, 30), children=[
        rect("Caption", (-41, 0), (70, 30), components=[fitted("COINS", 14, GREY, "MiddleRight")]),
        rect("Value", (41, 0), (70, 30), components=[fitted("0", 18, WHITE, "MiddleLeft")])])
    return {"$comment": "Generated by tools/make_hud_panels.py: the in-game customisation of the player car.",
            "object": {"name": "VEKO_CustomizationPanel", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
                 "anchoredPosition": [110, -10], "sizeDelta": [440, 440]},  # right of the button column
                image(PANEL_BG), switcher],
                "children": [rect("Title", (-70, 200), (260, 30), components=[fitted("CUSTOMISE", 22, ACCENT, "MiddleCenter")]),
                             coins, rect("OpenMark", (0, 0), (1, 1))] + tabs + pages + [
                    panel_button("ResetLooks", "RESET LOOKS", (-100, -190), (170, 40), "OnClick",
                                 target="ResetLooks", color=DARK,
                                 extra=[{"type": "VEKO_UI_DeleteCustomization"}]),
                    panel_button("CloseCustomization", "CLOSE", (100, -190), (170, 40), "ClosePanel",
                                 color=DARK)]}}


def write(name, data):
    path = os.path.join(ROOT, "data/ui", name)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
    print(os.path.normpath(path))


if __name__ == "__main__":
    write("VEKO_RebindPanel.json", rebind_panel())
    write("VEKO_TelemetryPanel.json", telemetry_panel())
    import minimap_ui  # noqa: E402
    write("VEKO_Minimap.json", minimap_ui.minimap())
    write("VEKO_MapIcon.json", minimap_ui.map_icon())
    minimap_ui.write_arrow(ROOT)
    import settings_ui  # noqa: E402
    panel = customization_panel()
    settings_ui.localize(panel["object"])  # the panel speaks the chosen language
    write("VEKO_CustomizationPanel.json", panel)
