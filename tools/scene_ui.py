"""Interface building blocks shared by the scene generators: rectangles,
images and texts as the engine's data files spell them."""

WHITE = [1, 1, 1, 1]


def rect(name, pos=(0, 0), size=(100, 40), anchor=(0.5, 0.5), pivot=(0.5, 0.5), active=True, components=(),
         children=(), stretch=False):
    rt = {"type": "RectTransform", "pivot": list(pivot)}
    if stretch:
        rt.update({"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]})
    else:
        rt.update({"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": list(pos),
                   "sizeDelta": list(size)})
    o = {"name": name, "components": [rt] + list(components)}
    if not active:
        o["active"] = False
    if children:
        o["children"] = list(children)
    return o


def image(color, raycast=True):
    c = {"type": "Image", "color": color}
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(value, size=24, color=WHITE, align="MiddleCenter"):
    return {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
            "raycastTarget": False}


def caption(value, size=24, inset=8):
    """A button's label: the text shrinks to stay on one line, inset units clear of each side."""
    label = rect("Label", stretch=True, components=[dict(text(value, size), bestFit=True)])
    label["components"][0]["sizeDelta"] = [-2 * inset, 0]
    return label
