"""The menu's online root, "VEKO_PhotonScripts": the lobby manager and its own
canvas (room browser, create panel, chat, banners, notices). It is kept
across scene loads, so the chat and banners also show in the room scene.
Called from tools/make_menu.py."""
from scene_ui import WHITE, image, rect, text
from scene_ui import caption as fitted_caption

ACCENT = [0.96, 0.62, 0.12, 1]
PANEL = [0.08, 0.1, 0.14, 1]
BUTTON = [0.16, 0.42, 0.78, 1]
BACK = [0.35, 0.36, 0.4, 1]
ROWS = 5


def _label(name, value, pos, size, font=22, color=WHITE, align="MiddleCenter", anchor=(0.5, 0.5), active=True):
    return rect(name, pos, size, anchor=anchor, components=[text(value, font, color, align)], active=active)


SIZE_BUTTONS = {2: "TwoPlayers", 4: "FourPlayers", 8: "EightPlayers"}


def _size_button(name, players, x):
    """A room-size choice with the bar under it that marks it chosen."""
    b = _button(name, str(players), (x, -10), "CreateRoomWithMaxPlayers", players, size=(80, 48))
    b["children"].append(rect("Selected", (0, -30), (80, 6), active=False, components=[image(ACCENT, False)]))
    return b


def _button(name, caption, pos, call, arg=None, size=(240, 56), color=BUTTON, active=True, anchor=(0.5, 0.5)):
    c = {"type": "ButtonCall", "target": "", "call": call}
    if arg is not None:
        c["argument"] = arg
    return rect(name, pos, size, anchor=anchor, active=active, components=[image(color), {"type": "Button"}, c],
                children=[fitted_caption(caption, 22, inset=4)])  # shrinks for a longer translation


def online_scripts():
    rows = [_button(f"Row{i}", "", (0, 150 - 56 * i), "JoinRoomRow", i, size=(620, 48), active=False)
            for i in range(ROWS)]
    browser = rect("Browser", stretch=True, active=False, components=[image(PANEL)], children=[
        _label("Title", "ONLINE ROOMS", (0, -60), (900, 60), 40, ACCENT, anchor=(0.5, 1)),
        _label("Connected", "Connecting...", (-420, 250), (260, 30), 22),
        _label("Region", "-", (-420, 215), (260, 30), 20),
        _label("Ping", "", (-420, 180), (260, 30), 20),
        _label("Players", "-", (-420, 120), (260, 30), 20),
        _label("PlayersCaption", "players online", (-420, 95), (260, 24), 16, [0.7, 0.72, 0.76, 1]),
        _label("Rooms", "-", (-420, 50), (260, 30), 20),
        _label("RoomsCaption", "rooms", (-420, 25), (260, 24), 16, [0.7, 0.72, 0.76, 1]),
        _label("NoRoomsYet", "No rooms yet: create one", (0, 150), (620, 40), 24),
        rect("Rows", stretch=True, children=rows),
        _button("CreateRoomButton", "CREATE ROOM", (-140, -200), "CreateRoomButtonPressed"),
        _button("JoinRandomButton", "QUICK JOIN", (140, -200), "JoinRandomRoom"),
        # In the corner at every screen width (a fixed offset ran off a 4:3 screen).
        _button("BrowserBackButton", "BACK", (130, 60), "LeaveBrowser", size=(180, 56), color=BACK, anchor=(0, 0)),
    ])
    # A modal dialog: its full-screen shade dims the browser and takes the presses meant for it.
    create = rect("CreateRoomPanel", stretch=True, active=False, components=[image([0, 0, 0, 0.6])], children=[
        rect("Box", (0, 0), (640, 360), components=[image(PANEL)]),
        _label("Title", "NEW ROOM", (0, 130), (600, 50), 32, ACCENT),
        _label("RoomName", "", (0, 60), (600, 40), 26),
        _size_button("TwoPlayers", 2, -100),
        _size_button("FourPlayers", 4, 0),
        _size_button("EightPlayers", 8, 100),
        _button("CreateButton", "CREATE", (100, -110), "CreateRoom", size=(200, 56)),
        _button("CreateBackButton", "BACK", (-130, -110), "CreateRoomButtonBack", size=(200, 56), color=BACK),
    ])
    # Bottom middle, between the HUD's left column and its dashboard and minimap on the
    # right (it sat over both there), and low enough to leave the banner of a player coming in clear.
    # It lies over the back of the car, white plate included: the backing is dark
    # enough that white lines read over the brightest scene behind them.
    chat = rect("ChatPanel", (0, 24), (520, 330), anchor=(0.5, 0), pivot=(0.5, 0), active=False,
                components=[image([0, 0, 0, 0.8], False)], children=[
        # The newest lines at the bottom; older ones past the top are cut rather than drawn over the HUD.
        rect("Lines", (0, 28), (500, 262), components=[dict(text("", 18, WHITE, "LowerLeft"), verticalOverflow="Truncate")]),
        rect("ChatInput", (-115, -135), (270, 44), components=[
            image([0.95, 0.95, 0.97, 1]),
            {"type": "InputField", "textComponent": "ChatPanel/ChatInput/Text",
             "placeholder": "ChatPanel/ChatInput/Placeholder", "characterLimit": 200}], children=[
            rect("Text", stretch=True, components=[text("", 18, [0.1, 0.1, 0.12, 1], "MiddleLeft")]),
            rect("Placeholder", stretch=True, components=[text("Say something", 18, [0.5, 0.5, 0.55, 1], "MiddleLeft")])]),
        _button("SendChat", "SEND", (75, -135), "ChatSend", size=(90, 44)),
        _button("CloseChat", "CLOSE", (190, -135), "ShowChat", size=(120, 44), color=BACK),
    ])
    chat_button = _button("ChatButton", "CHAT", (-24, -24), "ShowChat", size=(140, 48), active=False)
    chat_button["components"][0].update({"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [-80, -40]})
    players = rect("UsersOnline", (0, 0), (140, 40), active=False, components=[image([0, 0, 0, 0.45], False)],
                   children=[_label("Caption", "PLAYERS", (-25, 0), (84, 40), 15, [0.7, 0.72, 0.76, 1], "MiddleRight"),
                             _label("Count", "1", (42, 0), (44, 40), 20, align="MiddleLeft")])
    players["components"][0].update({"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [80, -40]})
    # Below the dashboard (top right), clear of it at every screen size.
    banner = rect("Banner", (0, -320), (520, 56), anchor=(0.5, 1), active=False,
                  components=[image([0, 0, 0, 0.6], False)], children=[
        _label("Name", "", (-110, 0), (260, 50), 24, WHITE),
        _label("Action", "", (130, 0), (240, 50), 22, [0.13, 1, 0.01, 1])])
    full = rect("MaxCcuPanel", (0, 0), (700, 240), active=False, components=[image(PANEL)], children=[
        _label("Text", "The room service is full; try again later", (0, 30), (660, 60), 26),
        _button("FullBack", "OK", (0, -70), "HideNotices", size=(200, 56))])
    gone = rect("ServerDisconnected", (0, 0), (700, 240), active=False, components=[image(PANEL)], children=[
        _label("Text", "Disconnected from the room service", (0, 30), (660, 60), 26),
        _button("GoneBack", "OK", (0, -70), "HideNotices", size=(200, 56))])
    loading = rect("RoomLoading", stretch=True, active=False, components=[image([0.04, 0.05, 0.07, 1])], children=[
        _label("LoadingTitle", "JOINING ROOM", (0, 40), (600, 70), 44, ACCENT)])

    manager = {"type": "VEKO_PhotonManager", "browseRoomsPanel": "Browser", "createRoomPanel": "CreateRoomPanel",
               "chatLinesPanel": "ChatPanel", "maxCcuPanel": "MaxCcuPanel",
               "serverDisconnected": "ServerDisconnected", "loadingScreen": "RoomLoading",
               "showChatBtn": "ChatButton", "usersOnlinePanel": "UsersOnline", "banner": "Banner",
               "noRoomsYet": "Browser/NoRoomsYet", "pingInfo": "Browser/Ping", "totalOnlinePlayers": "Browser/Players",
               "totalRooms": "Browser/Rooms", "region": "Browser/Region", "connectedInfo": "Browser/Connected",
               "chatText": "ChatPanel/Lines", "chatInput": "ChatPanel/ChatInput", "namePlayer": "Banner/Name", "bannerAction": "Banner/Action",
               "usersOnlineText": "UsersOnline/Count", "roomNameText": "CreateRoomPanel/RoomName",
               "roomRowButtons": [f"Browser/Rows/Row{i}" for i in range(ROWS)],
               # One mark per room size from 2; sizes without a button have none.
               "maxPlayersImage": [f"CreateRoomPanel/{SIZE_BUTTONS[n]}/Selected" if n in SIZE_BUTTONS else None
                                   for n in range(2, 9)]}
    # The canvas is the root: its own rectangle is the screen. It draws above the
    # driving HUD (10), whose full-screen drag panel would take the chat's presses.
    # Hidden until the menu's online entry shows it (SceneManagement's multiplayerPanelPhoton).
    return {"name": "VEKO_PhotonScripts", "active": False, "components": [
        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 0.5, "sortingOrder": 20},
        manager], "children": [browser, create, chat, chat_button, players, banner, full, gone, loading]}
