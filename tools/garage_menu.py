"""The garage of the main menu (tools/make_menu.py calls this module): the
GARAGE panel with its pages, the garage controller's component for the menu
canvas, and the showcase in front of the menu camera (turntable, spawn
point, light).

The showcase car stands at GarageSpawnPoint, seen by the fixed menu camera;
the panel keeps the middle of the screen clear so the car shows through."""

from pause_ui import button_row
from scene_ui import WHITE, image, rect, text

ACCENT = [0.96, 0.62, 0.12, 1]
BOX = [0.08, 0.1, 0.14, 0.85]
BUTTON = [0.16, 0.42, 0.78, 1]
BUY = [0.2, 0.65, 0.3, 1]
BACK = [0.35, 0.36, 0.4, 1]
DIM = [0.85, 0.87, 0.9, 1]

# The catalogue, in the order of VEKO_DemoVehicles: name, price (0: free), coins per upgrade level.
CATALOGUE = [("CityHatch", 0, 1000), ("RanchPickup", 8000, 2000), ("CitySport", 5000, 1500),
             ("HillRunner", 12000, 2500)]
PAINT = {"CityHatch": "CityHatchPaint", "RanchPickup": "RanchPickupPaint", "CitySport": "CitySportPaint",
         "HillRunner": "HillRunnerPaint"}
COLOR_PRICE = 2200

BASE = "GaragePanel/"  # paths of scene references start at the menu canvas
STRIP = BASE + "GaragePage/CarStrip/"


def label(name, value, pos, size, font=22, color=WHITE, anchor=(0.5, 0.5), align="MiddleCenter", active=True):
    return rect(name, pos, size, anchor=anchor, components=[text(value, font, color, align)], active=active)


def button(name, caption, pos, calls, size=(220, 56), color=BUTTON, font=22, anchor=(0.5, 0.5), active=True,
           children=()):
    comps = [image(color), {"type": "Button"}]
    for call in calls:
        comps.append({"type": "ButtonCall", "target": "", "call": call})
    kids = [rect("Label", stretch=True, components=[text(caption, font)])] + list(children)
    return rect(name, pos, size, anchor=anchor, components=comps, children=kids, active=active)


def bar(name, pos, size, max_value, color=ACCENT, anchor=(0.5, 0.5), interactable=False, path=""):
    """A slider drawn as a filled bar; path is the bar's path from the canvas."""
    return rect(name, pos, size, anchor=anchor, components=[
        image([0.2, 0.22, 0.26, 1], raycast=interactable),
        {"type": "Slider", "fillRect": path + name + "/Fill", "interactable": interactable, "minValue": 0,
         "maxValue": max_value, "value": 0}],
        children=[rect("Fill", stretch=True, components=[image(color, False)])])


def box(name, pos, size, children, anchor=(0.5, 0.5), active=True, color=BOX):
    return rect(name, pos, size, anchor=anchor, components=[image(color)], children=children, active=active)


# ---- the information column (left) ------------------------------------------------------------------
def info_panel():
    path = BASE + "InfoCarPanel/"
    rows = []
    for i, (key, title, top) in enumerate([("TopSpeed", "TOP SPEED km/h", 260), ("HorsePower", "POWER", 300),
                                           ("Brake", "BRAKE N·m", 9000)]):
        y = 110 - i * 80
        rows += [label(key + "Title", title, (-40, y + 16), (200, 26), 18, DIM, align="MiddleLeft"),
                 label(key + "Value", "0", (90, y + 16), (120, 26), 20, WHITE, align="MiddleRight"),
                 bar(key + "Bar", (0, y - 12), (300, 12), top, path=path)]
    rows += [label("OdometerTitle", "ODOMETER", (-40, -130), (200, 26), 18, DIM, align="MiddleLeft"),
             label("OdometerValue", "0000.0 km", (70, -130), (160, 26), 20, WHITE, align="MiddleRight")]
    return box("InfoCarPanel", (190, 40), (340, 320), rows, anchor=(0, 0.5))


# ---- the main page: car strip, buy and customise ------------------------------------------------------
def car_button_template():
    t = BASE + "GaragePage/CarButtonTemplate/"
    return rect("CarButtonTemplate", (0, 0), (180, 100), active=False, components=[
        image([0.14, 0.17, 0.22, 1]), {"type": "Button"},
        {"type": "CarShopButton", "uiIsSelected": t + "Selected", "uiImageComponent": t + "Picture",
         "uiNameText": t + "Name",
         "uiPriceBox": t + "PriceBox", "uiPriceText": t + "PriceBox/Price"},
        {"type": "LayoutElement", "preferredWidth": 180, "preferredHeight": 100}], children=[
        rect("Picture", (0, 8), (150, 60), components=[image([0.3, 0.34, 0.4, 1], False)]),
        rect("Name", (0, 8), (170, 40), components=[text("", 18)]),
        rect("PriceBox", (0, -34), (120, 26), components=[image([0, 0, 0, 0.6], False)],
             children=[rect("Price", stretch=True, components=[text("", 18, ACCENT)])]),
        rect("Selected", (0, -48), (180, 6), components=[image(ACCENT, False)], active=False),
    ])


def garage_page():
    # Stretched along the bottom right of the list buttons, so it fits any width; the list scrolls inside.
    strip = rect("CarStrip", components=[
        image([0, 0, 0, 0.45]),
        {"type": "ScrollRect", "content": STRIP + "Viewport/Content", "viewport": STRIP + "Viewport",
         "vertical": False},
        {"type": "ScrollViewCenterOnSelect"}], children=[
        rect("Viewport", stretch=True, components=[{"type": "RectMask2D"}], children=[
            rect("Content", (0, 0), (1000, 110), anchor=(0, 0.5), pivot=(0, 0.5), components=[
                {"type": "HorizontalLayoutGroup", "spacing": 12, "childAlignment": "MiddleLeft",
                 "childForceExpandWidth": False, "childForceExpandHeight": False},
                {"type": "ContentSizeFitter", "horizontalFit": "PreferredSize"}])])])
    strip["components"][0].update({"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0.5],
                                   "anchoredPosition": [120, 80], "sizeDelta": [-280, 120]})
    return rect("GaragePage", stretch=True, children=[
        strip,
        car_button_template(),
        button("AllCarsButton", "ALL CARS", (90, 170), ["ShowAllCars"], size=(150, 40), anchor=(0, 0), font=18),
        button("MyCarsButton", "MY CARS", (250, 170), ["ShowMyCars"], size=(150, 40), anchor=(0, 0), font=18),
        button("BuyCarButton", "BUY", (-130, -320), ["BuyCar"], size=(200, 56), color=BUY, anchor=(1, 1),
               font=26, children=[box("PriceCarBox", (0, 58), (200, 50), [
                   label("PriceCarDetail", "", (0, 0), (200, 50), 26, ACCENT)])]),
        button("CustomizeButton", "CUSTOMISE", (-130, -320), ["GoToCustomize", "GoToPerformance"],
               size=(200, 56), anchor=(1, 1), font=22),
    ])


# ---- customise: performance and visual pages ------------------------------------------------------------
UPGRADES = [("Engine", "ENGINE", "Engine", "ButtonUpgradeEngine", "ShowPerformanceEnginePanel"),
            ("Transmission", "TOP SPEED", "Transmission", "ButtonUpgradeTransmission",
             "ShowPerformanceTransmissionPanel"),
            ("Brake", "BRAKES", "Brake", "ButtonUpgradeBrake", "ShowPerformanceBrakePanel")]


def performance_page():
    path = BASE + "CustomizePanel/PerformancePanel/"
    rows = []
    for i, (key, title, _, _, show) in enumerate(UPGRADES):
        y = 90 - i * 90
        row = key + "Row"
        rows.append(rect(row, (0, y), (380, 80), children=[
            label("Title", title, (-110, 22), (160, 30), 20, WHITE, align="MiddleLeft"),
            bar("Level", (-60, -12), (200, 14), 5, path=path + row + "/"),
            rect("PriceBox", (95, 22), (110, 30), components=[image([0, 0, 0, 0.5], False)],
                 children=[rect("Price", stretch=True, components=[text("", 20, ACCENT)])]),
            label("Max", "MAX", (95, 22), (110, 30), 20, BUY, active=False),
            button("Open", "UPGRADE", (125, -14), [show], size=(110, 36), font=16),
        ]))
    return box("PerformancePanel", (-220, 10), (400, 300), rows, anchor=(1, 0.5))


def upgrade_dialog(key, title, buy_call):
    close = ["ClosePerformancePanels"]
    return box(key + "Panel", (0, 0), (460, 260), [
        label("Title", title + " UPGRADE", (0, 95), (420, 40), 28, ACCENT),
        bar("Level", (0, 45), (360, 16), 5, path=BASE + key + "Panel/"),
        rect("PriceBox", (0, 0), (200, 40), components=[image([0, 0, 0, 0.5], False)],
             children=[rect("Price", stretch=True, components=[text("", 26, ACCENT)])]),
        label("Max", "MAXIMUM LEVEL", (0, 0), (360, 40), 26, BUY, active=False),
        label("NoMoney", "NOT ENOUGH COINS", (0, -45), (360, 30), 20, [1, 0.4, 0.35, 1], active=False),
        # A centred row: without the money (BUY hidden) CLOSE sits mid-dialog, where the maximum
        # level's own CLOSE also shows.
        button_row([button("Buy", "BUY", (0, 0), [buy_call], size=(150, 50), color=BUY),
                    button("Close", "CLOSE", (0, 0), close, size=(150, 50), color=BACK)], (0, -90), (400, 50), 10),
        button("CloseMax", "CLOSE", (0, -90), close, size=(150, 50), color=BACK, active=False),
    ], active=False, color=[0.06, 0.07, 0.1, 0.96])


def visual_page():
    return box("VisualPanel", (-220, 10), (400, 300), [
        button("BodyColourButton", "BODY COLOUR", (0, 110), ["GoToCarColor"], size=(300, 48)),
        button("RimColourButton", "RIM COLOUR", (0, 55), ["GoToRimColor"], size=(300, 48)),
        button("SuspensionButton", "SUSPENSION", (0, 0), ["GoToSuspension"], size=(300, 48)),
        button("NumberPlateButton", "NUMBER PLATE", (0, -55), ["GoToNumberPlate"], size=(300, 48)),
        button("LightBarButton", "LIGHT BAR", (0, -110), ["GoToSpecialEquipment"], size=(300, 48)),
    ], anchor=(1, 0.5), active=False)


def wrap_page():
    return box("CarWrapPanel", (-220, 10), (400, 300), [
        label("Title", "WRAP PICTURE", (0, 110), (380, 40), 26, ACCENT),
        label("Hint", "A PNG or JPEG picture on the body, until the game closes", (0, 60), (380, 50), 16, DIM),
        button("ChoosePictureButton", "CHOOSE PICTURE", (0, -10), ["LoadTextureFromGallery"], size=(300, 56)),
        button("RemovePictureButton", "REMOVE PICTURE", (0, -80), ["DeleteTextureFromGallery"], size=(300, 56),
               color=BACK),
        # Why the last pick did not reach the car (a folder that cannot be read, a file that is no picture).
        label("WrapStatus", "", (0, -128), (390, 30), 15, [1, 0.4, 0.35, 1], active=False),
    ], anchor=(1, 0.5), active=False)


def page_box(name, title, children, back_call):
    """A garage page on the right, over the car's side: title, content, BACK at the bottom."""
    return box(name, (-230, 0), (420, 480), [label("Title", title, (0, 205), (400, 40), 28, ACCENT)] + children + [
        button("PageBack", "BACK", (0, 35), [back_call], size=(180, 50), color=BACK, anchor=(0.5, 0))],
        anchor=(1, 0.5), active=False)


# Suspension sliders: field, caption, range (camber degrees, spring N/m, travel m, damper N·s/m).
SUSPENSION = [("frontCamber", "FRONT CAMBER", -5, 5), ("rearCamber", "REAR CAMBER", -5, 5),
              ("frontSuspensionSpringForce", "FRONT SPRING", 10000, 100000),
              ("rearSuspensionSpringForce", "REAR SPRING", 10000, 100000),
              ("frontSuspensions", "FRONT TRAVEL", 0.05, 0.4), ("rearSuspensions", "REAR TRAVEL", 0.05, 0.4),
              ("frontSuspensionSpringDamp", "FRONT DAMPER", 1000, 8000),
              ("rearSuspensionSpringDamp", "REAR DAMPER", 1000, 8000)]


def suspension_panel():
    path = BASE + "SuspensionPanel/"
    rows = []
    for i, (field, caption, low, high) in enumerate(SUSPENSION):
        y = 160 - i * 38
        key = field[0].upper() + field[1:]
        rows += [label(key + "Title", caption, (-110, y), (170, 24), 16, DIM, align="MiddleLeft"),
                 rect(key, (85, y), (210, 16), components=[
                     image([0.2, 0.22, 0.26, 1]),
                     {"type": "Slider", "fillRect": path + key + "/Fill", "minValue": low, "maxValue": high,
                      "value": low}],
                     children=[rect("Fill", stretch=True, components=[image([0.9, 0.9, 0.95, 1], False)])])]
    rows.append(button("ResetSuspension", "RESET", (0, -150), ["ResetSuspension"], size=(180, 46), font=20))
    return page_box("SuspensionPanel", "SUSPENSION", rows, "GoToSuspensionBack")


def number_plate_panel():
    path = BASE + "NumberPlatePanel/"
    return page_box("NumberPlatePanel", "NUMBER PLATE", [
        label("Hint", "One plate for all your cars", (0, 160), (400, 30), 18, DIM),
        rect("PlateField", (0, 100), (340, 64), components=[
            image([0.95, 0.95, 0.97, 1]),
            {"type": "InputField", "textComponent": path + "PlateField/Text", "characterLimit": 12}], children=[
            rect("Text", stretch=True, components=[text("", 30, [0.1, 0.1, 0.12, 1])])]),
        rect("SavePlatePanel", (0, 25), (400, 56), active=False, children=[
            button("SavePlate", "SAVE", (0, 0), ["SaveNumber"], size=(180, 50), color=BUY)]),
        label("FrontTitle", "FRONT PLATE", (0, -45), (400, 30), 20, DIM),
        button("FrontOn", "SHOWN", (0, -100), ["ToggleOn"], size=(220, 50)),
        button("FrontOff", "HIDDEN", (0, -100), ["ToggleOff"], size=(220, 50), color=BACK, active=False),
    ], "GoToNumberPlateBack")


LIGHT_BAR_CHOICES = [(-1, "NONE"), (0, "POLICE LIGHTS"), (1, "BEACON"), (2, "TAXI SIGN"), (3, "MARKER LIGHTS")]


def light_bar_panel():
    rows = []
    for i, (index, caption) in enumerate(LIGHT_BAR_CHOICES):
        marker = [rect("Selected", (-140, 0), (10, 40), components=[image(ACCENT, False)], active=False)]
        rows.append(button("Bar" + str(index + 1), caption, (0, 150 - i * 62), ["ChooseSiren"], size=(300, 50),
                           children=marker if index >= 0 else []))
        next(c for c in rows[-1]["components"] if c["type"] == "ButtonCall")["argument"] = index
    return page_box("SpecialEquipmentPanel", "LIGHT BAR", rows, "GoToSpecialEquipmentBack")


def picture_chooser():
    """The desktop's picture picker (VEKO_UI_FileChooser): the PNG and JPEG files of the pictures folder."""
    path = BASE + "PictureChooser/"
    cancel = button("CancelPicture", "CANCEL", (0, -225), [], size=(180, 50), color=BACK)
    cancel["components"].append({"type": "ButtonCall", "target": path[:-1], "call": "Cancel"})
    node = box("PictureChooser", (0, 0), (640, 520), [
        label("Title", "CHOOSE A PICTURE", (0, 225), (600, 40), 28, ACCENT),
        label("Folder", "", (0, 190), (600, 26), 16, DIM),
        rect("List", (0, 0), (580, 330), components=[
            image([0, 0, 0, 0.35]),
            {"type": "VerticalLayoutGroup", "spacing": 6, "childAlignment": "UpperCenter",
             "childForceExpandWidth": False, "childForceExpandHeight": False}]),
        rect("Row", (0, 0), (560, 44), active=False, components=[
            image([0.16, 0.2, 0.28, 1]), {"type": "Button"},
            {"type": "LayoutElement", "preferredWidth": 560, "preferredHeight": 44}], children=[
            rect("Label", stretch=True, components=[text("", 20, WHITE, "MiddleLeft")])]),
        label("Empty", "No PNG or JPEG pictures in this folder", (0, 0), (560, 40), 20, DIM, active=False),
        cancel,
    ], active=False, color=[0.06, 0.07, 0.1, 0.97])
    node["components"].append({"type": "VEKO_UI_FileChooser", "panel": path[:-1], "list": path + "List",
                               "rowTemplate": path + "Row", "folderText": path + "Folder", "emptyNote": path + "Empty"})
    return node


def customize_panel():
    return rect("CustomizePanel", stretch=True, active=False, children=[
        button("PerformanceTab", "PERFORMANCE", (-440, -110), ["GoToPerformance"], size=(160, 48), anchor=(1, 1),
               font=18),
        button("VisualTab", "VISUAL", (-270, -110), ["GoToVisual"], size=(160, 48), anchor=(1, 1), font=18),
        button("WrapTab", "WRAP", (-100, -110), ["GoToCarWrap"], size=(160, 48), anchor=(1, 1), font=18),
        performance_page(),
        visual_page(),
        wrap_page(),
        button("CustomizeBackButton", "BACK", (-130, 60), ["GoToCustomizeBack"], size=(180, 50), color=BACK,
               anchor=(1, 0)),
    ])


# ---- colour pickers -----------------------------------------------------------------------------------
def colour_panel(name, title, suffix, buy_call, back_call):
    path = BASE + name + "/"
    sliders = []
    for i, (key, caption) in enumerate([("Hue", "HUE"), ("Saturation", "SATURATION"), ("Value", "BRIGHTNESS"),
                                        ("Metallic", "METALLIC"), ("Smoothness", "SMOOTHNESS")]):
        y = 150 - i * 55
        sliders += [label(key + "Title", caption, (-70, y + 18), (240, 24), 18, DIM, align="MiddleLeft"),
                    bar(key + "Slider", (0, y - 6), (380, 20), 1, color=[0.9, 0.9, 0.95, 1], interactable=True,
                        path=path)]
    return box(name, (-230, 0), (420, 480), [
        label("Title", title, (0, 205), (400, 40), 28, ACCENT)] + sliders + [
        rect("BuyPanel" + suffix, (0, -140), (400, 60), active=False, children=[
            rect("PriceBox", (-100, 0), (160, 44), components=[image([0, 0, 0, 0.5], False)],
                 children=[label("Price", str(COLOR_PRICE), (0, 0), (160, 44), 24, ACCENT)]),
            button("BuyColour", "BUY", (90, 0), [buy_call], size=(170, 50), color=BUY)]),
        button("ColourBack", "BACK", (0, 35), [back_call], size=(180, 50), color=BACK, anchor=(0.5, 0)),
    ], anchor=(1, 0.5), active=False)


def garage_panel(back_button):
    """The GARAGE panel; back_button is the menu's own BACK button (it leaves the garage)."""
    dialogs = [upgrade_dialog(key, title, buy) for key, title, _, buy, _ in UPGRADES]
    return rect("GaragePanel", stretch=True, active=False, children=[
        label("Title", "GARAGE", (0, -50), (600, 60), 40, ACCENT, anchor=(0.5, 1)),
        info_panel(),
        garage_page(),
        customize_panel(),
        colour_panel("CarColorPanel", "BODY COLOUR", "", "ColorBuy", "GoToColorBack"),
        colour_panel("RimColorPanel", "RIM COLOUR", "Rim", "RimColorBuy", "GoToRimColorBack"),
        suspension_panel(),
        number_plate_panel(),
        light_bar_panel(),
        back_button,
    ] + dialogs + [picture_chooser()])


def garage_component(scene_management_path=""):
    info = BASE + "InfoCarPanel/"
    page = BASE + "GaragePage/"
    perf = BASE + "CustomizePanel/PerformancePanel/"
    c = {"type": "VEKO_CarSelectionExample", "sceneManagement": scene_management_path,
         "allCars": [{"name": n, "price": p, "baseUpgradePrice": b, "paintMaterial": "@" + PAINT[n]}
                     for n, p, b in CATALOGUE],
         "priceChangeColor": COLOR_PRICE,
         "buyCarBtn": page + "BuyCarButton", "customizeCarBtn": page + "CustomizeButton",
         "priceCarDetail": page + "BuyCarButton/PriceCarBox/PriceCarDetail",
         "odometerValueTxt": info + "OdometerValue", "topSpeedValueTxt": info + "TopSpeedValue",
         "horsePowerValueTxt": info + "HorsePowerValue", "brakeValueTxt": info + "BrakeValue",
         "topSpeedSliderInfoCar": info + "TopSpeedBar", "horsePowerSliderInfoCar": info + "HorsePowerBar",
         "brakeSliderInfoCar": info + "BrakeBar",
         "carButtonPrefab": page + "CarButtonTemplate", "contentParent": page + "CarStrip/Viewport/Content",
         "scrollCentering": page + "CarStrip",
         "infoCarPanel": BASE + "InfoCarPanel", "garagePanel": BASE + "GaragePage",
         "customizePanel": BASE + "CustomizePanel", "performancePanel": perf,
         "visualPanel": BASE + "CustomizePanel/VisualPanel",
         "carColorPanel": BASE + "CarColorPanel", "rimColorPanel": BASE + "RimColorPanel",
         "carWrapPanel": BASE + "CustomizePanel/CarWrapPanel", "suspensionsPanel": BASE + "SuspensionPanel",
         "numberPlatePanel": BASE + "NumberPlatePanel", "specialEquipmentPanel": BASE + "SpecialEquipmentPanel",
         "inputField": BASE + "NumberPlatePanel/PlateField",
         "buttonNumberPanel": BASE + "NumberPlatePanel/SavePlatePanel",
         "toggleOn": BASE + "NumberPlatePanel/FrontOn", "toggleOff": BASE + "NumberPlatePanel/FrontOff",
         "siren": [BASE + "SpecialEquipmentPanel/Bar%d/Selected" % (i + 1) for i in range(4)],
         "fileChooser": BASE + "PictureChooser", "wrapStatus": BASE + "CustomizePanel/CarWrapPanel/WrapStatus"}
    for field, _, _, _ in SUSPENSION:
        c[field] = BASE + "SuspensionPanel/" + field[0].upper() + field[1:]
    for panel, suffix in (("CarColorPanel", ""), ("RimColorPanel", "Rim")):
        p = BASE + panel + "/"
        for key, field in (("Hue", "hueSlider"), ("Saturation", "saturationSlider"), ("Value", "valueSlider"),
                           ("Metallic", "metallicSlider"), ("Smoothness", "smoothnessSlider")):
            c[field + suffix] = p + key + "Slider"
        c["saturationBg" + suffix] = p + "SaturationSlider"
        c["buttonColorPanel" if not suffix else "buttonRimColorPanel"] = p + "BuyPanel" + suffix
        c["buyColorBtn" + suffix] = p + "BuyPanel" + suffix + "/BuyColour"
        c["priceColor" + suffix] = p + "BuyPanel" + suffix + "/PriceBox/Price"
    for key, _, field, _, _ in UPGRADES:
        low = field[0].lower() + field[1:]
        row = perf + key + "Row/"
        dialog = BASE + key + "Panel/"
        c[low + "Slider"] = row + "Level"
        c[low + "PriceTxt"] = row + "PriceBox/Price"
        c["price" + field + "Container"] = row + "PriceBox"
        c["maxReachedLevel" + field] = row + "Max"
        c[low + "Panel"] = dialog[:-1]
        c[low + "PanelPriceTxt"] = dialog + "PriceBox/Price"
        c[("transmPanel" if key == "Transmission" else low + "Panel") + "PriceContainer"] = dialog + "PriceBox"
        c["maxReachedLevelPanel" + field] = dialog + "Max"
        c[low + "PanelSlider"] = dialog + "Level"
        c["noEnoughMoneyPanel" + field] = dialog + "NoMoney"
        c["buyUpgrade" + field + "Btn"] = dialog + "Buttons/Buy"
        c["closeMax" + field + "Btn"] = dialog + "CloseMax"
    return c


def showcase():
    """Scene objects of the showcase: a turntable the car stands on, its spawn point and a light."""
    return [
        {"name": "GarageTurntable", "position": [0, -0.1, 1], "components": [
            {"type": "BoxCollider", "size": [6, 0.2, 6]},
            {"type": "MeshFilter", "shape": {"shape": "Cylinder", "radius": 3.0, "length": 0.2, "segments": 48,
                                              "axis": 1}},
            {"type": "MeshRenderer", "materials": ["@WallConcrete"]}]},
        {"name": "GarageSpawnPoint", "position": [0, 0.05, 1], "rotation": [0, 210, 0]},
        {"name": "GarageCameraTarget", "position": [0, 0.6, 1]},
        # Drawn over the menu camera while the garage is open (the garage shows and hides it).
        {"name": "GarageCamera", "position": [0, 1.5, -4], "rotation": [10, 0, 0], "active": False, "components": [
            {"type": "Camera", "depth": 1, "clearFlags": "SolidColor", "backgroundColor": [0.1, 0.14, 0.2, 1]},
            {"type": "VEKO_CameraCarSelection", "targetName": "GarageCameraTarget", "distance": 5}]},
        {"name": "GarageLight", "rotation": [40, 30, 0], "components": [
            {"type": "Light", "lightType": "Directional", "color": [1, 0.97, 0.92, 1], "intensity": 1.2}]},
    ]
