"""The room scene's car market: the sale spot with its exits, and the canvas
with the sell panel, the details of a listed car, the sale buttons and the
notices (CarSaleManager on the canvas root; its paths start there)."""
from scene_ui import rect, image, text, WHITE
from scene_ui import caption as fitted_caption

PANEL = [0.08, 0.09, 0.12, 0.94]
BUTTON = [0.2, 0.45, 0.85, 1]
GREEN = [0.2, 0.65, 0.35, 1]
RED = [0.75, 0.25, 0.22, 1]
GOLD = [1, 0.85, 0.3, 1]
DIM = [0.75, 0.78, 0.85, 1]
SPOT = (0.0, 0.0, -40.0)  # on the road, 20 m ahead of the spawn row


def label(name, value, pos, size, font=22, color=WHITE, align="MiddleCenter", active=True):
    return rect(name, pos, size, components=[text(value, font, color, align)], active=active)


def fitted_label(name, pos, size, font):
    """A label the code fills, shrinking a long text to one line."""
    o = label(name, "", pos, size, font)
    o["components"][1]["bestFit"] = True
    return o


def button(name, caption, pos, call, size=(190, 52), color=BUTTON, active=True, anchor=(0.5, 0.5)):
    return rect(name, pos, size, anchor=anchor, active=active, components=[
        image(color), {"type": "Button"}, {"type": "ButtonCall", "target": "", "call": call}],  # "": the canvas root
        children=[fitted_caption(caption, 22)])  # shrinks for a longer translation


def field(name, pos, placeholder, base, integer=False):
    c = {"type": "InputField", "textComponent": base + name + "/Text", "placeholder": base + name + "/Placeholder",
         "characterLimit": 9 if integer else 40}
    if integer:
        c["contentType"] = "IntegerNumber"
    return rect(name, pos, (420, 56), components=[image([0.95, 0.95, 0.97, 1]), c], children=[
        rect("Text", stretch=True, components=[text("", 26, [0.1, 0.1, 0.12, 1])]),
        rect("Placeholder", stretch=True, components=[text(placeholder, 24, [0.5, 0.5, 0.55, 1])])])


def level_bar(name, pos):
    return rect(name, pos, (220, 16), components=[
        image([0.2, 0.22, 0.26, 1], raycast=False),
        {"type": "Slider", "fillRect": "DetailsPanel/" + name + "/Fill", "interactable": False, "minValue": 0,
         "maxValue": 5, "wholeNumbers": True, "value": 0}],
        children=[rect("Fill", stretch=True, components=[image(GOLD, False)])])


def notice(name, caption, rows=(), color=GREEN):
    # Between the HUD's button column and its dashboard (top right), clear of both on every screen;
    # held to the top, so a tall screen never brings it down onto the join banner below it.
    # The caption shrinks to one line.
    caption_label = label("Caption", caption, (0, 25), (420, 40), 24, color)
    caption_label["components"][1]["bestFit"] = True
    return rect(name, (0, -130), (440, 110), anchor=(0.5, 1), active=False, components=[image(PANEL)],
                children=[caption_label] + list(rows))


def canvas():
    sell = rect("SellPanel", (0, 0), (520, 360), active=False, components=[image(PANEL)], children=[
        label("Caption", "SELL YOUR CAR", (0, 140), (500, 50), 30, GOLD),
        field("TitleField", (0, 70), "Title (Car for sale)", "SellPanel/"),
        field("PriceField", (0, -5), "Price in coins", "SellPanel/", integer=True),
        button("ConfirmButton", "LIST FOR SALE", (-110, -110), "ConfirmSale", size=(220, 56), color=GREEN),
        button("CloseButton", "CLOSE", (120, -110), "HideSellCarPanel", size=(170, 56), color=RED)])
    rows = []
    y = 150
    for key, caption in [("Price", "Price"), ("HorsePower", "Power (hp)"), ("TopSpeed", "Top speed (km/h)"),
                         ("Odometer", "Odometer (km)"), ("RolledBack", "Rolled back (km)"), ("Owners", "Owners")]:
        rows += [label(key + "Caption", caption, (-120, y), (240, 34), 22, DIM, "MiddleLeft"),
                 label(key, "", (130, y), (240, 34), 24, WHITE, "MiddleRight")]
        y -= 36
    for key, caption in [("Engine", "Engine"), ("Transmission", "Speed"), ("Brake", "Brakes")]:
        rows += [label(key + "Caption", caption, (-120, y), (240, 30), 22, DIM, "MiddleLeft"),
                 level_bar(key + "Slider", (130, y))]
        y -= 30
    details = rect("DetailsPanel", (0, 0), (560, 520), active=False, components=[image(PANEL)], children=[
        label("Title", "", (0, 215), (540, 50), 30, GOLD)] + rows + [
        label("NotEnoughMoney", "Not enough coins", (0, -165), (540, 34), 22, [1, 0.45, 0.4, 1], active=False),
        label("AlreadyOwned", "You already own this model", (0, -165), (540, 34), 22, [1, 0.45, 0.4, 1],
              active=False),
        button("BuyButton", "BUY", (-100, -220), "BuyVehicle", size=(180, 56), color=GREEN),
        button("CloseButton", "CLOSE", (110, -220), "CloseDetails", size=(170, 56), color=RED)])
    notices = [
        notice("SuccessSellPanel", "Sold!", [label("Name", "", (-70, -20), (260, 36), 24),
                                             label("Price", "", (130, -20), (160, 36), 24, GOLD)]),
        notice("SuccessBuyPanel", "Purchase successful: the car is in your garage"),
        notice("SaleCancelledPanel", "The sale was cancelled by", [label("Name", "", (0, -20), (420, 36), 24)], RED),
        notice("AlreadySoldPanel", "Already sold to", [label("Name", "", (0, -20), (420, 36), 24)], RED),
        notice("RefusedPanel", "Not possible", [fitted_label("Why", (0, -20), (420, 36), 20)], RED),
    ]
    # Top middle, between the notices above and the join banner below: the open chat
    # takes the bottom middle, where these buttons covered its newest lines.
    buttons = [
        button("DetailsButton", "CAR FOR SALE: DETAILS", (0, -228), "ShowDetailsOfNearest", size=(300, 56),
               color=GREEN, active=False, anchor=(0.5, 1)),
        button("CancelSaleButton", "CANCEL SALE", (0, -228), "CancelSale", size=(240, 56), color=RED, active=False,
               anchor=(0.5, 1)),
    ]
    manager = {"type": "CarSaleManager", "allCars": [{"name": n, "price": p} for n, p in CATALOGUE],
               "sellCarPanel": "SellPanel", "titleInputField": "SellPanel/TitleField",
               "priceInputField": "SellPanel/PriceField", "detailedCarListingPanel": "DetailsPanel",
               "title": "DetailsPanel/Title", "priceValue": "DetailsPanel/Price",
               "horsePowerValue": "DetailsPanel/HorsePower", "topSpeedValue": "DetailsPanel/TopSpeed",
               "odometerValue": "DetailsPanel/Odometer", "totalRolledBackTxt": "DetailsPanel/RolledBack",
               "totalOwnersTxt": "DetailsPanel/Owners", "engineSlider": "DetailsPanel/EngineSlider",
               "transmissionSlider": "DetailsPanel/TransmissionSlider", "brakeSlider": "DetailsPanel/BrakeSlider",
               "buyButton": "DetailsPanel/BuyButton", "noEnoughMoneyMessage": "DetailsPanel/NotEnoughMoney",
               "alreadyOwnedMessage": "DetailsPanel/AlreadyOwned", "successSellPanel": "SuccessSellPanel",
               "successSellNameValue": "SuccessSellPanel/Name", "successSellPriceValue": "SuccessSellPanel/Price",
               "successBuyPanel": "SuccessBuyPanel", "saleCancelledPanel": "SaleCancelledPanel",
               "saleCancelledNameValue": "SaleCancelledPanel/Name", "alreadySoldPanel": "AlreadySoldPanel",
               "alreadySoldNameValue": "AlreadySoldPanel/Name", "refusedPanel": "RefusedPanel",
               "refusedText": "RefusedPanel/Why", "detailsButton": "DetailsButton",
               "cancelSaleButton": "CancelSaleButton"}
    root = {"name": "CarSale", "components": [
        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 0.5, "sortingOrder": 30}, manager],
        "children": [sell, details] + notices + buttons}
    return root


# The garage's catalogue: names and prices (0: a free car, which is never sold).
CATALOGUE = [("CityHatch", 0), ("RanchPickup", 8000), ("CitySport", 5000), ("HillRunner", 12000)]


def spot():
    x, y, z = SPOT
    exits = []
    for i, (dx, dz, sx, sz) in enumerate([(0, 9, 18, 1), (0, -9, 18, 1), (9, 0, 1, 18), (-9, 0, 1, 18)]):
        exits.append({"name": f"Exit{i + 1}", "position": [dx, 1.5, dz], "components": [
            {"type": "BoxCollider", "size": [sx, 3, sz], "isTrigger": True}, {"type": "CarSaleParkingExitTrigger"}]})
    return {"name": "CarSaleSpot", "position": [x, y, z], "children": [
        {"name": "Pad", "position": [0, 0.03, 0], "components": [
            {"type": "MeshFilter", "shape": {"shape": "Box", "size": [6, 0.02, 6]}},
            {"type": "MeshRenderer", "materials": ["@CarSaleSpot"]}]},
        {"name": "Trigger", "position": [0, 1.5, 0], "components": [
            {"type": "BoxCollider", "size": [6, 3, 6], "isTrigger": True}, {"type": "CarSaleSpotTrigger"}]},
        {"name": "Exits", "children": exits}]}
