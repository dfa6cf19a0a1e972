#!/usr/bin/env python3
"""Writes the effects block of data/scenes/Demo.json: the scene's skid-mark
manager, which lays the sliding wheels' strips. The block is one object,
"Skidmarks", placed just before the AI block; it is rewritten in place when
present. Run from anywhere: python3 tools/make_effects_block.py"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENE = os.path.join(ROOT, "data", "scenes", "Demo.json")
PREFIX = '    { "name": "Skidmarks"'
BEFORE = '    { "name": "AI_Waypoints"'


def block():
    return {"name": "Skidmarks", "components": [{"type": "VEKO_SkidmarksManager"}]}


def main():
    with open(SCENE, encoding="utf-8") as f:
        lines = f.read().split("\n")
    lines = [line for line in lines if not line.startswith(PREFIX)]
    at = next(i for i, line in enumerate(lines) if line.startswith(BEFORE))
    body = json.dumps(block())
    lines.insert(at, "    { " + body[1:-1] + " },")
    text = "\n".join(lines)
    json.loads(text)
    with open(SCENE, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
