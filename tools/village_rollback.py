"""The village's odometer service: a forecourt east of the main street whose
zone opens a full-screen panel to turn back the player car's odometer."""

from scene_ui import caption, image, rect, text
from settings_ui import ACCENT, BACK, BUTTON, PANEL, TRACK, WHITE, label

POSITION = [40.0, 0.0, -40.0]  # m, mirrors the gas station across the main street
DIGITS = 9                     # eight integer digits and one decimal
DIGIT_BOX = [0.12, 0.12, 0.14, 1]
WARNING = [0.9, 0.3, 0.25, 1]


def _button(name, label_text, pos, color):
    # Plain buttons: the service puts its own listeners on them.
    return rect(name, pos, (220, 60), components=[image(color), {"type": "Button"}],
                children=[caption(label_text, 24)])


def _panel():
    base = "OdometerServiceCanvas/OdometerServicePanel/"
    digits = []
    for i in range(DIGITS):
        x = (i - (DIGITS - 1) / 2) * 58 + (12 if i == DIGITS - 1 else 0)
        color = ACCENT if i == DIGITS - 1 else DIGIT_BOX  # the tenths wheel stands out
        digits.append(rect(f"Digit{i}", (x, 0), (50, 70), components=[image(color, raycast=False)],
                           children=[rect("Value", stretch=True, components=[text("0", 40)])]))
    slider = rect("KmSlider", (0, -20), (620, 26), components=[
        image(TRACK),
        {"type": "Slider", "fillRect": base + "KmSlider/Fill", "handleRect": base + "KmSlider/Handle",
         "minValue": 0, "maxValue": 1, "value": 1}],
        children=[rect("Fill", stretch=True, components=[image(ACCENT, raycast=False)]),
                  rect("Handle", (0, 0), (24, 42), components=[image(WHITE, raycast=False)])])
    rows = []
    for i, (name, caption) in enumerate([("CurrentOdometer", "CURRENT KM"), ("Price", "PRICE"),
                                         ("TotalRolledBack", "ROLLED BACK KM"), ("TotalOwners", "OWNERS")]):
        x = -330 + i * 220
        rows.append(label(f"{name}Caption", caption, (x, -90), (210, 30), 18, ACCENT))
        rows.append(label(f"{name}Value", "0", (x, -125), (210, 40), 28))
    panel = rect("OdometerServicePanel", stretch=True, active=False, components=[image(PANEL)], children=[
        label("Title", "ODOMETER SERVICE", (0, 250), (900, 64), 42, ACCENT),
        label("Hint", "Choose the new reading", (0, 195), (900, 36), 22),
        rect("Digits", (0, 110), (560, 70), children=digits),
        slider] + rows + [
        label("NotEnoughMoney", "Not enough coins", (0, -175), (600, 36), 24, WARNING, active=False),
        _button("ConfirmButton", "CONFIRM", (-130, -250), BUTTON),
        _button("CancelButton", "CANCEL", (130, -250), BACK)])
    return panel, base


def rollback_service(objects, road_top):
    """Appends the forecourt, its zone and the service's panel."""
    panel, base = _panel()
    canvas = {"name": "OdometerServiceCanvas", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 0.5, "sortingOrder": 24}],  # above the HUD (10), below the settings (25)
        "children": [panel]}
    service = {"type": "VaruService", "changeOdometerPanel": base[:-1],
               "currentOdometerTxt": base + "CurrentOdometerValue", "priceText": base + "PriceValue",
               "notEnoughMoneyWarning": base + "NotEnoughMoney",
               "totalRolledBackTxt": base + "TotalRolledBackValue", "totalOwnersTxt": base + "TotalOwnersValue",
               "kmSlider": base + "KmSlider",
               "odometerDigitsTxt": [f"{base}Digits/Digit{i}/Value" for i in range(DIGITS)],
               "confirmButton": base + "ConfirmButton", "cancelButton": base + "CancelButton",
               "servicePrice": 2200}
    size = [12, 0.2, 10]
    # A driveway from the main street's kerb (x = 5) between the houses to the forecourt.
    driveway = [POSITION[0] - 6 - 5, 0.2, 6]
    objects.append({"name": "OdometerService", "position": POSITION, "children": [
        {"name": "Driveway", "position": [-6 - driveway[0] / 2, road_top - 0.1, 0], "components": [
            {"type": "BoxCollider", "size": driveway, "sharedMaterial": "@Asphalt"},
            {"type": "MeshFilter", "shape": {"shape": "Box", "size": driveway}},
            {"type": "MeshRenderer", "materials": ["@RoadAsphalt"]}]},
        {"name": "Forecourt", "position": [0, road_top - 0.09, 0], "components": [
            {"type": "BoxCollider", "size": size, "sharedMaterial": "@Asphalt"},
            {"type": "MeshFilter", "shape": {"shape": "Box", "size": size}},
            {"type": "MeshRenderer", "materials": ["@ReturnPadMarking"]}]},
        {"name": "ServiceZone", "layer": "Ignore Raycast", "position": [0, 1.5, 0], "components": [
            {"type": "BoxCollider", "size": [8, 3, 6], "isTrigger": True}, service]},
        canvas]})
