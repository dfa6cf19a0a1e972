"""The room scene's radio: the push-to-talk button (hold it, or the Y key),
the ducking of the game while anyone talks, and VoiceRadio, which gives the
room's cars their recorder and speakers."""
from scene_ui import caption, rect, image


def radio():
    # Wide enough for the longest translation on one line.
    talk = rect("TalkButton", (105, 70), (190, 64), anchor=(0, 0), components=[
        image([0.85, 0.45, 0.15, 1]), {"type": "MobileVoicePTTButton"}],
        children=[caption("HOLD TO TALK (Y)", 17, inset=6)])
    return {"name": "Radio", "components": [
        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 0.5, "sortingOrder": 29},
        {"type": "GlobalVoiceDucking"}, {"type": "VoiceRadio"}], "children": [talk]}
