"""The settings, account and advertisement interfaces of the scene generators,
and the localisation of every generated text.

make_menu.py takes the SETTINGS and ACCOUNT panels, the menu's controllers
and its advertisement button from here; make_village.py and make_arcade.py
take the driving scenes' gameplay settings panel, the graphics settings and
the finish panels' double-reward advertisement. localize() gives every text
whose English wording has a key in data/localization a LocalizedText.
"""

from scene_ui import WHITE, image, rect, text
from scene_ui import caption as fitted_caption

ACCENT = [0.96, 0.62, 0.12, 1]
PANEL = [0.08, 0.1, 0.14, 0.92]
BUTTON = [0.16, 0.42, 0.78, 1]
BACK = [0.35, 0.36, 0.4, 1]
TRACK = [0.2, 0.22, 0.26, 1]
AD_GREEN = [0.2, 0.65, 0.3, 1]

# English wording -> localisation key; every key is in the four tables.
TEXT_KEYS = {
    "VILLAGE DRIVING": "ui.game_title",
    "park, race the clock, explore": "ui.subtitle",
    "PLAY": "ui.play", "GARAGE": "ui.garage", "SETTINGS": "ui.settings", "ACCOUNT": "ui.account",
    "MISSIONS": "ui.missions", "FREE ROAM": "ui.free_roam", "ARCADE": "ui.arcade", "ONLINE": "ui.online",
    "BACK": "ui.back", "VILLAGE": "ui.village", "PARKING": "ui.parking", "CHECKPOINT": "ui.checkpoint",
    "COUNTDOWN": "ui.countdown", "LOCKED": "ui.locked", "LOADING": "ui.loading", "COINS": "ui.coins",
    "Your cars, upgrades and paint": "ui.garage_hint",
    "Online rooms are not available in this build": "ui.online_hint",
    "LEVEL 1": "ui.level_1", "LEVEL 2": "ui.level_2", "LEVEL 3": "ui.level_3",
    # settings
    "GRAPHICS": "ui.graphics", "GAMEPLAY": "ui.gameplay", "SOUND": "ui.sound", "LANGUAGE": "ui.language",
    "ABOUT": "ui.about", "QUALITY": "ui.quality", "TEXTURES": "ui.textures", "SHADOWS": "ui.shadows",
    "FRAME RATE": "ui.frame_rate", "RENDER DISTANCE": "ui.render_distance", "LOW": "ui.low",
    "MEDIUM": "ui.medium", "HIGH": "ui.high", "ULTRA": "ui.ultra", "OFF": "ui.off", "CONTROLS": "ui.controls",
    "BUTTONS": "ui.buttons", "WHEEL": "ui.wheel", "TILT": "ui.tilt", "JOYSTICK": "ui.joystick",
    "GEARBOX": "ui.gearbox", "MANUAL": "ui.manual", "AUTOMATIC": "ui.automatic",
    "DRIVING MODE": "ui.driving_mode", "NORMAL": "ui.normal", "DRIFT": "ui.drift", "SPORT": "ui.sport",
    "VOLUME": "ui.volume", "TERMS": "ui.terms", "PRIVACY": "ui.privacy", "MORE GAMES": "ui.more_games",
    "WEBSITE": "ui.website", "Follow us": "ui.follow_us",
    "Applied in the village and the arcade": "ui.gameplay_hint",
    # account
    "NICKNAME": "ui.nickname", "SAVE": "ui.save", "Other players see this name": "ui.nickname_hint",
    "The name needs at least 2 characters": "ui.nickname_error", "Saved": "ui.nickname_saved",
    "Type a name": "ui.nickname_placeholder",
    # advertisements
    "WATCH AD": "ui.watch_ad", "x2 REWARD": "ui.double_reward",
    # driving scenes
    "LEVEL": "ui.level", "LEVEL COMPLETE": "ui.level_complete", "LEVEL FAILED": "ui.level_failed", "TIME IS UP": "ui.time_is_up",
    "HOME": "ui.home", "RESTART": "ui.restart", "NEXT": "ui.next", "INCOME": "ui.income", "BONUS": "ui.bonus",
    "TOTAL": "ui.total", "CLOSE": "ui.close",
    "ENGINE": "ui.engine", "LIGHTS": "ui.lights", "CAMERA": "ui.camera", "HAZARD": "ui.hazard",
    "HORN": "ui.horn", "TELEMETRY": "ui.telemetry", "CONTROLS": "ui.controls", "DOORS": "ui.doors",
    "CUSTOMISE": "ui.customise",
    "PAUSED": "ui.paused", "RESUME": "ui.resume", "RESPAWN": "ui.respawn", "LEAVE ROOM": "ui.leave_room",
    "The room goes on while you are here": "ui.room_goes_on", "PLAYERS": "ui.players",
    "GAS": "ui.gas", "BRAKE": "ui.brake", "HANDBRAKE": "ui.handbrake", "REPLAY": "ui.replay",
    # car market
    "SELL YOUR CAR": "ui.sell_your_car", "Title (Car for sale)": "ui.sale_title_hint",
    "Price in coins": "ui.sale_price_hint", "LIST FOR SALE": "ui.list_for_sale", "Price": "ui.price",
    "Power (hp)": "ui.power_hp", "Top speed (km/h)": "ui.top_speed_kmh", "Odometer (km)": "ui.odometer_km",
    "Rolled back (km)": "ui.rolled_back_km", "Owners": "ui.owners", "Engine": "ui.engine_level",
    "Speed": "ui.speed_level", "Brakes": "ui.brakes_level", "Not enough coins": "ui.not_enough_coins",
    "You already own this model": "ui.already_own_model", "BUY": "ui.buy", "Sold!": "ui.sold",
    "Purchase successful: the car is in your garage": "ui.purchase_done",
    "The sale was cancelled by": "ui.sale_cancelled_by", "Already sold to": "ui.already_sold_to",
    "Not possible": "ui.not_possible", "CAR FOR SALE: DETAILS": "ui.sale_details", "CANCEL SALE": "ui.cancel_sale",
    # room browser, chat and online notices
    "ONLINE ROOMS": "ui.online_rooms", "Connecting...": "ui.connecting",
    "Connecting to the room service...": "ui.connecting_service", "players online": "ui.players_online",
    "rooms": "ui.rooms", "No rooms yet: create one": "ui.no_rooms", "CREATE ROOM": "ui.create_room",
    "QUICK JOIN": "ui.quick_join", "NEW ROOM": "ui.new_room", "CREATE": "ui.create",
    "Say something": "ui.say_something", "SEND": "ui.send", "CHAT": "ui.chat",
    "The room service is full; try again later": "ui.service_full",
    "Disconnected from the room service": "ui.service_lost", "OK": "ui.ok", "JOINING ROOM": "ui.joining_room",
    # in-game customisation panel
    "PAINT": "ui.paint", "WHEELS": "ui.wheels", "TUNING": "ui.tuning", "UPGRADES": "ui.upgrades",
    "2200 coins a colour": "ui.colour_price", "FRONT RIDE HEIGHT": "ui.front_ride_height",
    "FRONT SPRING": "ui.front_spring", "FRONT DAMPER": "ui.front_damper", "FRONT TRAVEL": "ui.front_travel",
    "FRONT CAMBER": "ui.front_camber", "REAR RIDE HEIGHT": "ui.rear_ride_height", "REAR SPRING": "ui.rear_spring",
    "REAR DAMPER": "ui.rear_damper", "REAR TRAVEL": "ui.rear_travel", "REAR CAMBER": "ui.rear_camber",
    "TOP SPEED": "ui.top_speed", "BRAKES": "ui.brakes", "HANDLING": "ui.handling", "+1 LEVEL": "ui.plus_level",
    "Priced as in the garage; handling is free": "ui.upgrade_price_note", "SILVER RIMS": "ui.silver_rims",
    "RED RIMS": "ui.red_rims", "BLACK RIMS": "ui.black_rims", "OWN WHEELS": "ui.own_wheels",
    "Free, as in the garage": "ui.free_as_garage", "NONE": "ui.bar_none", "POLICE LIGHTS": "ui.police_lights",
    "BEACON": "ui.beacon", "TAXI SIGN": "ui.taxi_sign", "MARKER LIGHTS": "ui.marker_lights",
    "HEADLIGHTS": "ui.headlights", "RESET LOOKS": "ui.reset_looks",
    # level goals
    "Park the car inside the blue spot and hold it there before the clock runs out": "goal.parking",
    "Follow the arrow to the marked destination before the clock runs out": "goal.countdown",
    "Drive through every gate in turn: each gate refills the time bar": "goal.checkpoint",
    "Reach the finish line before the clock runs out": "goal.arcade",
    # push-to-talk radio
    "HOLD TO TALK (Y)": "ui.hold_to_talk",
    # odometer service
    "ODOMETER SERVICE": "ui.odometer_service", "Choose the new reading": "ui.choose_reading",
    "CURRENT KM": "ui.current_km", "PRICE": "ui.price_caps", "ROLLED BACK KM": "ui.rolled_back_km_caps",
    "OWNERS": "ui.owners_caps", "CONFIRM": "ui.confirm", "CANCEL": "ui.cancel",
}


def localize(tree):
    """Adds a LocalizedText beside every Text of the tree (a list, an object) whose wording has a key."""
    if isinstance(tree, list):
        for o in tree:
            localize(o)
        return
    comps = tree.get("components", [])
    for c in comps:
        if c.get("type") == "Text" and c.get("text") in TEXT_KEYS and \
                not any(d.get("type") == "LocalizedText" for d in comps):
            comps.append({"type": "LocalizedText", "key": TEXT_KEYS[c["text"]]})
            break
    for child in tree.get("children", []):
        localize(child)


def label(name, value, pos, size, font=24, color=WHITE, anchor=(0.5, 0.5), align="MiddleCenter", active=True):
    return rect(name, pos, size, anchor=anchor, components=[text(value, font, color, align)], active=active)


def button(name, caption, pos, call, target, size=(150, 54), color=BUTTON, font=22, children=(), active=True):
    calls = call if isinstance(call, list) else [call]
    comps = [image(color), {"type": "Button"}] + [{"type": "ButtonCall", "target": target, "call": c} for c in calls]
    kids = [fitted_caption(caption, font)] + list(children)
    return rect(name, pos, size, components=comps, children=kids, active=active)


def highlight():
    """The bar under a choice that is on."""
    return rect("Selected", (0, -33), (150, 6), components=[image(ACCENT, raycast=False)], active=False)


def choice_row(name, caption, y, choices, target, base, x0=-170, step=170):
    """A row: its caption and one button per (name, caption, call); returns the row and its highlight paths."""
    kids = [label("Caption", caption, (-450, y), (300, 54), 24, ACCENT, align="MiddleRight")]
    marks = []
    for i, (bname, bcaption, call) in enumerate(choices):
        kids.append(button(bname, bcaption, (x0 + i * step, y), call, target, children=[highlight()]))
        marks.append(f"{base}{name}/{bname}/Selected")
    return rect(name, stretch=True, children=kids), marks


def gameplay_rows(target, base, joystick):
    """The controller, gearbox and driving-mode rows; returns them and their three highlight lists."""
    controllers = [("Buttons", "BUTTONS", "ControllerTypeButtons"), ("Wheel", "WHEEL", "ControllerTypeWheel"),
                   ("Tilt", "TILT", "ControllerTypeTilt")]
    if joystick:
        controllers.append(("Joystick", "JOYSTICK", "ControllerTypeJoystick"))
    specs = [("Controller", "CONTROLS", 140, controllers),
             ("Transmission", "GEARBOX", 40, [("Manual", "MANUAL", "TransmissionManual"),
                                              ("SemiAuto", "D N R P", "TransmissionSemiAuto"),
                                              ("Automatic", "AUTOMATIC", "TransmissionAutomatic")]),
             ("DrivingMode", "DRIVING MODE", -60, [("Normal", "NORMAL", "DrivingModeNormal"),
                                                   ("Drift", "DRIFT", "DrivingModeDrift"),
                                                   ("Sport", "SPORT", "DrivingModeSport")])]
    made = [choice_row(name, caption, y, choices, target, base) for name, caption, y, choices in specs]
    return [row for row, _ in made], [marks for _, marks in made]


def slider(name, pos, size, path, lo, hi, value, whole):
    return rect(name, pos, size, components=[
        image(TRACK),
        {"type": "Slider", "fillRect": path + name + "/Fill", "handleRect": path + name + "/Handle",
         "minValue": lo, "maxValue": hi, "wholeNumbers": whole, "value": value}],
        children=[rect("Fill", stretch=True, components=[image(ACCENT, raycast=False)]),
                  rect("Handle", (0, 0), (20, size[1] + 16), components=[image(WHITE, raycast=False)])])


# ---- the menu -----------------------------------------------------------------------------------

CONTROLLERS = "SettingsControllers"  # the always-active object holding the menu's settings controllers
ADS = "MenuAds"                      # the menu advertisement's object, tagged "Google"

ABOUT_LINKS = {
    "TermsConditions": "https://villagedriving.example.com/terms",
    "PrivacyPolicy": "https://villagedriving.example.com/privacy",
    "Tiktok": "https://www.tiktok.com/@villagedriving",
    "Instagram": "https://www.instagram.com/villagedriving",
    "Facebook": "https://www.facebook.com/villagedriving",
    "Discord": "https://discord.gg/villagedriving",
    "Youtube": "https://www.youtube.com/@villagedriving",
    "Twitter": "https://twitter.com/villagedriving",
    "moreGamesAndroid": "https://play.google.com/store/apps/developer?id=VillageDriving",
    "moreGamesIos": "https://apps.apple.com/developer/villagedriving",
    "Website": "https://villagedriving.example.com",
}


def settings_panel(panel):
    """The SETTINGS panel (made by the menu's panel()) and the controllers' component data."""
    t = CONTROLLERS
    base = "SettingsPanel/"
    tabs = [button(f"{n.title()}Tab", n, (-440 + i * 220, 225), call, t, size=(200, 52))
            for i, (n, call) in enumerate([("GRAPHICS", "GraphicsButtonPressed"), ("GAMEPLAY", "GameplayButtonPressed"),
                                           ("SOUND", "SoundButtonPressed"), ("LANGUAGE", "LanguageButtonPressed"),
                                           ("ABOUT", "AboutButtonPressed")])]
    g = base + "GraphicsPage/"
    quality, quality_marks = choice_row("Quality", "QUALITY", 140, [
        ("Low", "LOW", "SetLowQuality"), ("Medium", "MEDIUM", "SetMediumQuality"),
        ("High", "HIGH", "SetHighQuality"), ("Ultra", "ULTRA", "SetUltraQuality")], t, g)
    texture, texture_marks = choice_row("Texture", "TEXTURES", 65, [
        ("Low", "LOW", "SetLowTextureQuality"), ("Medium", "MEDIUM", "SetMediumTextureQuality"),
        ("High", "HIGH", "SetHighTextureQuality")], t, g)
    shadow, shadow_marks = choice_row("Shadows", "SHADOWS", -10, [
        ("Off", "OFF", "SetLowShadowQuality"), ("Medium", "MEDIUM", "SetMediumShadowQuality"),
        ("High", "HIGH", "SetHighShadowQuality")], t, g)
    fps, fps_marks = choice_row("FrameRate", "FRAME RATE", -85, [
        ("Fps30", "30", "Set30FPS"), ("Fps60", "60", "Set60FPS"), ("Fps90", "90", "Set90FPS"),
        ("Fps120", "120", "Set120FPS")], t, g)
    distance = rect("RenderDistance", stretch=True, children=[
        label("Caption", "RENDER DISTANCE", (-450, -160), (300, 54), 24, ACCENT, align="MiddleRight"),
        slider("Slider", (50, -160), (440, 22), g + "RenderDistance/", 100, 1000, 400, True),
        label("Value", "400", (340, -160), (120, 54), 26)])
    graphics = rect("GraphicsPage", stretch=True, children=[quality, texture, shadow, fps, distance])

    rows, (controller_marks, gearbox_marks, mode_marks) = gameplay_rows(t, base + "GameplayPage/", joystick=True)
    gameplay = rect("GameplayPage", stretch=True, active=False, children=rows + [
        label("Hint", "Applied in the village and the arcade", (0, -160), (900, 40), 22)])

    s = base + "SoundPage/"
    sound = rect("SoundPage", stretch=True, active=False, children=[
        label("Caption", "VOLUME", (-450, 60), (300, 54), 24, ACCENT, align="MiddleRight"),
        slider("VolumeSlider", (50, 60), (440, 22), s, 0, 1, 1, False),
        label("Value", "100%", (340, 60), (120, 54), 26)])

    la = base + "LanguagePage/"
    languages = [("English", "English", "SetEnglish"), ("Romanian", "Română", "SetRomanian"),
                 ("Spanish", "Español", "SetSpanish"), ("French", "Français", "SetFrench")]
    language = rect("LanguagePage", stretch=True, active=False, children=[
        button(n, caption, (-330 + i * 220, 60), call, t, size=(200, 64), font=24, children=[highlight()])
        for i, (n, caption, call) in enumerate(languages)])

    links = [("Terms", "TERMS", "TermsConditionsButton"), ("Privacy", "PRIVACY", "PrivacyPolicyButton"),
             ("MoreGames", "MORE GAMES", "MoreGamesButton"), ("Website", "WEBSITE", "WebsiteButton")]
    social = [("TikTok", "TikTok", "TikTokButton"), ("Instagram", "Instagram", "InstagramButton"),
              ("Facebook", "Facebook", "FacebookButton"), ("Discord", "Discord", "DiscordButton"),
              ("Youtube", "YouTube", "YoutubeButton"), ("Twitter", "Twitter", "TwitterButton")]
    about = rect("AboutPage", stretch=True, active=False, children=[
        button(n, c, (-330 + i * 220, 110), call, t, size=(200, 60)) for i, (n, c, call) in enumerate(links)] + [
        label("FollowUs", "Follow us", (0, 20), (600, 40), 24, ACCENT)] + [
        button(n, c, (-425 + i * 170, -50), call, t, size=(150, 54), color=BACK)
        for i, (n, c, call) in enumerate(social)])

    panel["children"] += [rect("Tabs", stretch=True, children=tabs), graphics, gameplay, sound, language, about]
    components = [
        {"type": "SettingsGraphics", "graphicsPanel": base + "GraphicsPage", "gameplayPanel": base + "GameplayPage",
         "soundPanel": base + "SoundPage", "languagePanel": base + "LanguagePage", "aboutPanel": base + "AboutPage",
         "renderDistanceSlider": g + "RenderDistance/Slider", "renderDistanceValueText": g + "RenderDistance/Value",
         "graphicsImage": quality_marks, "textureImage": texture_marks, "shadowImage": shadow_marks,
         "fpsImage": fps_marks, "controllerTypeImage": controller_marks, "transmissionImage": gearbox_marks,
         "drivingModeImage": mode_marks},
        {"type": "AudioManager", "volumeSlider": s + "VolumeSlider", "masterVolumeText": s + "Value"},
        {"type": "LanguageManager", "languageImage": [f"{la}{n}/Selected" for n, _, _ in languages]},
        dict({"type": "About"}, **ABOUT_LINKS),
    ]
    return panel, components


def account_panel(panel):
    """The ACCOUNT panel: the name shown, the field to edit it, its notices; and the controller's data."""
    base = "AccountPanel/"
    field = rect("NameField", (0, 40), (520, 64), components=[
        image([0.95, 0.95, 0.97, 1]),
        {"type": "InputField", "textComponent": base + "NameField/Text", "placeholder": base + "NameField/Placeholder",
         "characterLimit": 24}], children=[
        rect("Text", stretch=True, components=[text("", 28, [0.1, 0.1, 0.12, 1])]),
        rect("Placeholder", stretch=True, components=[text("Type a name", 26, [0.5, 0.5, 0.55, 1])])])
    panel["children"] += [
        label("NameCaption", "NICKNAME", (0, 190), (600, 40), 26, ACCENT),
        label("CurrentName", "Player", (0, 140), (700, 50), 36),
        field,
        button("SaveButton", "SAVE", (0, -50), "SaveName", CONTROLLERS, size=(240, 60), color=AD_GREEN),
        label("Info", "Other players see this name", (0, -120), (900, 40), 24),
        label("Error", "The name needs at least 2 characters", (0, -120), (900, 40), 24, [1, 0.45, 0.4, 1],
              active=False),
        label("Saved", "Saved", (0, -120), (900, 40), 24, [0.45, 0.9, 0.5, 1], active=False),
    ]
    component = {"type": "AccountManager", "nickPanel": base + "NameField", "nickName": base + "CurrentName",
                 "infoText": base + "Info", "errorText": base + "Error", "saveText": base + "Saved"}
    return panel, component


def menu_ad_button():
    """The home panel's coin advertisement button (bottom right)."""
    return rect("AdCoinsButton", (-30, 30), (260, 84), anchor=(1, 0), pivot=(1, 0), components=[
        image(AD_GREEN), {"type": "Button", "interactable": False},
        {"type": "ButtonCall", "target": ADS, "call": "MenuCoins"}], children=[
        label("Caption", "WATCH AD", (0, 16), (240, 34), 22),
        label("Amount", "+ 2000", (0, -16), (240, 34), 26, [1, 0.9, 0.4, 1]),
        rect("LoadingIcon", (-108, 0), (18, 18), components=[image([0.8, 0.8, 0.8, 1], raycast=False)]),
        rect("AdsIcon", (-108, 0), (18, 18), components=[image([1, 0.85, 0.2, 1], raycast=False)], active=False)])


def menu_controllers(settings_components, account_component):
    """The objects below the menu canvas that hold the settings, account and advertisement controllers."""
    b = "HomePanel/AdCoinsButton/"
    return [
        rect(CONTROLLERS, components=settings_components + [account_component]),
        {"name": ADS, "tag": "Google", "components": [
            {"type": "RectTransform"}, {"type": "StartAdMob"},
            {"type": "MenuADS", "sceneManagement": "", "buttonCoins": "HomePanel/AdCoinsButton",
             "loadingIcon": b + "LoadingIcon", "adsIcon": b + "AdsIcon", "numberCoins": b + "Amount",
             "numberOfCoins": 2000}]},
    ]


# ---- the driving scenes ------------------------------------------------------------------------------

def gameplay_settings_button():
    """The HUD's SETTINGS button, top right, left of the corner kept for the pause button (64 wide, 12 in). It
    goes in the level's own canvas, under the pause and end panels that cover it (wire_pause_menus), and opens
    the gameplay settings panel through the level root's GameplaySettingsOpener."""
    b = button("GameplaySettingsButton", "SETTINGS", (0, 0), "OpenSettings", "", size=(150, 56), font=18,
               color=[0.1, 0.12, 0.16, 0.8])
    b["components"][0] = {"type": "RectTransform", "pivot": [1, 1], "anchorMin": [1, 1],
                          "anchorMax": [1, 1], "anchoredPosition": [-90, -12], "sizeDelta": [150, 56]}
    return b


def gameplay_settings_canvas():
    """A canvas above the level interface and its pause panel: the gameplay settings panel, opened from the
    HUD's SETTINGS button or the pause panel's."""
    base = "GameplaySettingsPanel/"  # paths below the canvas, which is the tree's root
    # The joystick is a menu-only choice.
    rows, (controller_marks, gearbox_marks, mode_marks) = gameplay_rows("", base, joystick=False)
    panel = rect("GameplaySettingsPanel", stretch=True, active=False, components=[image(PANEL)], children=[
        label("Title", "SETTINGS", (0, 240), (900, 70), 44, ACCENT)] + rows + [
        button("CloseButton", "CLOSE", (0, -200), "Toggle", "", size=(220, 60), color=BACK)])
    return {"name": "GameplaySettingsCanvas", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 0.5, "sortingOrder": 25},  # above the HUD (10) and the level panels
        {"type": "GameplaySettings", "controllerTypeImage": controller_marks, "transmissionImage": gearbox_marks,
         "drivingModeImage": mode_marks},
        {"type": "VEKO_UI_SetGearbox"},
        # The panel covers the screen while open: its mark is an invisible one.
        {"type": "ToggleObject", "targetObject": "GameplaySettingsPanel", "imageOn": "OpenMark"}],
        "children": [rect("OpenMark", (0, 0), (1, 1), active=False), panel]}


# The HUD template's words; its texts get their keys when the scene starts (TextLocalizer).
HUD_WORDS = ["ENGINE", "LIGHTS", "CAMERA", "HAZARD", "GAS", "BRAKE", "HANDBRAKE", "REPLAY", "HORN", "TELEMETRY",
             "CONTROLS", "DOORS", "CUSTOMISE", "CLOSE"]


def driving_settings(objects):
    """The graphics settings, the gameplay settings panel and the HUD's texts of a driving scene."""
    canvas = gameplay_settings_canvas()
    wire_pause_menus(objects)
    objects.append({"name": "GraphicsSettings", "components": [
        {"type": "GraphicsSettingsManager"},
        {"type": "TextLocalizer", "rootName": "VEKO_HUD",
         "entries": [{"text": w, "key": TEXT_KEYS[w]} for w in HUD_WORDS]}]})
    objects.append(canvas)


def _parent_of(o, name):
    """The object whose child is named name, at any depth below o."""
    for child in o.get("children", []):
        if child.get("name") == name:
            return o
        found = _parent_of(child, name)
        if found:
            return found
    return None


def wire_pause_menus(objects):
    """Where a scene root holds a pause panel: its SETTINGS button is switched on, the root opens the gameplay
    panel, and the HUD's SETTINGS button goes just before the pause panel, so that panel (and the end panels
    after it) cover it: nothing but the pause panel's own buttons takes a press while paused."""
    wired = 0
    for root in objects:
        holder = _parent_of(root, "PausePanel")
        if not holder:
            continue
        pause = next(c for c in holder["children"] if c["name"] == "PausePanel")
        button = next((c for c in pause.get("children", []) if c["name"] == "SettingsButton"), None)
        if not button:
            continue
        button.pop("active", None)
        if not any(c["type"] == "GameplaySettingsOpener" for c in root.get("components", [])):
            root.setdefault("components", []).append({"type": "GameplaySettingsOpener"})
        holder["children"].insert(holder["children"].index(pause), gameplay_settings_button())
        wired += 1
    if wired != 1:
        raise SystemExit(f"a driving scene needs one pause panel for the SETTINGS button, found {wired}")


def double_reward(panel, ads_path, pos=(420, -50)):
    """Adds the double-reward button to a finish panel; returns the advertisement's fields for it."""
    b = ads_path + "/DoubleButton/"
    panel["children"].append(rect("DoubleButton", pos, (260, 70), components=[
        image(AD_GREEN), {"type": "Button", "interactable": False},
        {"type": "ButtonCall", "target": "", "call": "GetDouble"}], children=[
        label("Caption", "x2 REWARD", (10, 0), (220, 60), 26),
        rect("LoadingIcon", (-105, 0), (18, 18), components=[image([0.8, 0.8, 0.8, 1], raycast=False)]),
        rect("AdsIcon", (-105, 0), (18, 18), components=[image([1, 0.85, 0.2, 1], raycast=False)], active=False)]))
    return {"getDoubleButton": ads_path + "/DoubleButton", "loadingIcon": b + "LoadingIcon", "adsIcon": b + "AdsIcon"}


def find(objects, name):
    return next(o for o in objects if o["name"] == name)


def village_ads(objects):
    """The single-player finish panel's advertisement, on the level controller's root."""
    root = find(objects, "Singleplayer")
    canvas = find(root["children"], "GameplayCanvas")
    panel = find(canvas["children"], "LevelFinishPanel")
    fields = double_reward(panel, "GameplayCanvas/LevelFinishPanel")
    root["components"].append(dict({"type": "LevelsADS"}, **fields))
    controller = next(c for c in root["components"] if c["type"] == "SingleplayerManager")
    controller["levelsADS"] = ""


def arcade_ads(root):
    """The arcade finish panel's advertisement, on the arcade root."""
    canvas = find(root["children"], "Canvas")
    panel = find(canvas["children"], "FinishPanel")
    # Right of the result's figures and inside a 4:3 screen's width (about 555 units from the centre).
    fields = double_reward(panel, "Canvas/FinishPanel", pos=(390, 0))
    root["components"].append(dict({"type": "ArcadeADS"}, **fields))
