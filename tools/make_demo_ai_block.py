#!/usr/bin/env python3
"""Writes the AI block at the end of data/scenes/Demo.json's object list:
the smoothed waypoint loop, the brake zone before its tightest corner, the
navigation mesh, two AI cars on the loop and a trailer near the spawn point.

The loop is authored as coarse control points below and smoothed with the
same uniform Catmull-Rom curve as VEKO_AIWaypointsContainer.SmoothWaypoints
(5 points per control point). Only the block itself, from its first object to
its last, is rewritten; the rest of the file is left as it is. Run from anywhere: python3 tools/make_demo_ai_block.py
"""
import json
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENE = os.path.join(ROOT, "data", "scenes", "Demo.json")
FIRST = '    { "name": "AI_Waypoints"'
LAST = '"$comment": "Back the pickup onto its tongue to hitch.",\n      "position": [15, 0.5, -455], "rotation": [0, 0, 0] }'

# The loop as straights and arcs, driven in this order (anticlockwise seen
# from above: north up the east side); ground at y = 0. Corners of 150 m
# radius but one, the 60 m hairpin at the south-east, with the brake zone
# on its approach. Each piece is sampled into control points about
# SPACING apart; the first control point is the loop's start, mid-way up
# the east straight.
SPACING = 30.0             # m between control points
PIECES = [
    ("line", (-150, 0), (-150, 270)),
    ("arc", (-300, 270), 150, 0, 90),     # centre, radius, from and to angle (degrees, 0 = east, 90 = north)
    ("line", (-300, 420), (-320, 420)),
    ("arc", (-320, 270), 150, 90, 180),
    ("line", (-470, 270), (-470, -120)),
    ("arc", (-320, -120), 150, 180, 270),
    ("line", (-320, -270), (-210, -270)),
    ("arc", (-210, -210), 60, 270, 360),
    ("line", (-150, -210), (-150, 0)),
]


def control_points():
    out = []
    for piece in PIECES:
        if piece[0] == "line":
            a, b = piece[1], piece[2]
            n = max(1, round(math.dist(a, b) / SPACING))
            out += [(a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n) for k in range(n)]
        else:
            c, radius, a0, a1 = piece[1], piece[2], piece[3], piece[4]
            n = max(2, round(math.radians(abs(a1 - a0)) * radius / SPACING))
            for k in range(n):
                a = math.radians(a0 + (a1 - a0) * k / n)
                out.append((c[0] + radius * math.cos(a), c[1] + radius * math.sin(a)))
    return out


CONTROL = control_points()
SUBDIVISIONS = 5
WAYPOINT_HEIGHT = 0.5      # m above the asphalt
# A brake zone per corner: from ZONE_LEAD before the arc to ZONE_SHARE of
# its length, widened by ZONE_PAD; the speed by the corner's radius.
ZONE_LEAD = 70.0           # m
ZONE_SHARE = 0.6
ZONE_PAD = 12.0            # m
ZONE_HEIGHT = 6.0          # m
ZONE_SPEEDS = {150: 80, 60: 45}  # km/h by corner radius (m)
OBSTACLE_LAYERS = (1 << 8) | (1 << 12)  # VEKO_Vehicle, VEKO_Obstacle


def catmull_rom(p0, p1, p2, p3, t):
    t2, t3 = t * t, t * t * t
    return tuple(0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3)
                 for a, b, c, d in zip(p0, p1, p2, p3))


def smooth(points):
    n = len(points)
    out = []
    for i in range(n):
        p0, p1, p2, p3 = points[(i - 1) % n], points[i], points[(i + 1) % n], points[(i + 2) % n]
        for k in range(SUBDIVISIONS):
            out.append(catmull_rom(p0, p1, p2, p3, k / SUBDIVISIONS))
    return out


def radius_at(pts, i):
    a, b, c = pts[i - 1], pts[i], pts[(i + 1) % len(pts)]
    ab, bc, ca = math.dist(a, b), math.dist(b, c), math.dist(c, a)
    cross = abs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]))
    return math.inf if cross < 1e-9 else ab * bc * ca / (2 * cross)


def point_before(pts, i, distance):
    """The point `distance` metres before pts[i] along the loop."""
    walked, j = 0.0, i
    while True:
        prev = (j - 1) % len(pts)
        leg = math.dist(pts[prev], pts[j])
        if walked + leg >= distance:
            f = (distance - walked) / leg
            return tuple(pts[j][k] + (pts[prev][k] - pts[j][k]) * f for k in range(2))
        walked += leg
        j = prev


def piece_length(piece):
    if piece[0] == "line":
        return math.dist(piece[1], piece[2])
    return math.radians(abs(piece[4] - piece[3])) * piece[2]


def point_at(arc_length):
    """The point of the unsmoothed loop at an arc length from its start."""
    total = sum(piece_length(p) for p in PIECES)
    arc_length %= total
    for piece in PIECES:
        length = piece_length(piece)
        if arc_length <= length:
            f = arc_length / length
            if piece[0] == "line":
                a, b = piece[1], piece[2]
                return (a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f)
            c, radius, a0, a1 = piece[1], piece[2], piece[3], piece[4]
            a = math.radians(a0 + (a1 - a0) * f)
            return (c[0] + radius * math.cos(a), c[1] + radius * math.sin(a))
        arc_length -= length
    return PIECES[0][1]


def zones():
    out, start = [], 0.0
    for piece in PIECES:
        length = piece_length(piece)
        if piece[0] == "arc":
            samples = [point_at(start - ZONE_LEAD + k * (ZONE_LEAD + ZONE_SHARE * length) / 20) for k in range(21)]
            xs, zs = [q[0] for q in samples], [q[1] for q in samples]
            centre = ((min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2)
            size = [max(xs) - min(xs) + 2 * ZONE_PAD, ZONE_HEIGHT, max(zs) - min(zs) + 2 * ZONE_PAD]
            out.append((centre, size, ZONE_SPEEDS[piece[2]], piece[2]))
        start += length
    return out


def heading(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def r(v):
    return round(v, 2)


def block():
    pts = smooth(CONTROL)
    lines = []
    waypoints = ",\n".join(
        '      { "name": "VEKO_Waypoint_%d", "position": [%s, %s, %s], "components": [ { "type": "VEKO_Waypoint" } ] }'
        % (i, r(p[0]), WAYPOINT_HEIGHT, r(p[1])) for i, p in enumerate(pts))
    lines.append(FIRST + ', "$comment": "Generated by tools/make_demo_ai_block.py: %d points; corners of 150 m radius and a 60 m hairpin.",\n'
                 % len(pts)
                 + '      "components": [ { "type": "VEKO_AIWaypointsContainer" } ],\n      "children": [\n'
                 + waypoints + "\n    ] },")
    zone_list = zones()
    names = ["BrakeZone_%d" % i for i in range(len(zone_list))]
    entries = ",\n".join(
        '        { "name": "%s", "$comment": "Before and into the %d m corner.", "position": [%s, %s, %s], "components": [ { "type": "BoxCollider", "size": [%s, %s, %s], "isTrigger": true }, { "type": "VEKO_AIBrakeZone", "targetSpeed": %d } ] }'
        % (name, radius, r(c[0]), ZONE_HEIGHT / 2 - 1, r(c[1]), r(size[0]), size[1], r(size[2]), speed)
        for name, (c, size, speed, radius) in zip(names, zone_list))
    lines.append('    { "name": "AI_BrakeZones", "components": [ { "type": "VEKO_AIBrakeZonesContainer", "brakeZones": %s } ],\n'
                 '      "children": [\n%s\n      ] },' % (json.dumps(names), entries))
    lines.append('    { "name": "AI_NavMesh", "components": [ { "type": "NavMeshSurface" } ] },')
    cars = []
    # Behind the loop's start, so its first waypoint lies ahead of both. A
    # waypoint counts as reached within 12 m: heading for one 25 m off cuts
    # inside the hairpin by metres.
    for name, index in (("AI_Car_1", len(pts) - 2), ("AI_Car_2", len(pts) - 9)):
        p, q = pts[index], pts[(index + 1) % len(pts)]
        cars.append(
            '    { "template": "CityHatch", "name": "%s", "position": [%s, 0.5, %s], "rotation": [0, %s, 0],\n'
            '      "components": [ { "type": "VEKO_CarController", "ineffectiveBehavior": true } ],\n'
            '      "children": [ { "name": "AI", "components": [\n'
            '        { "type": "VEKO_AIDynamicObstacleAvoidance", "dynamicObstacleLayers": %d, "detectionRadius": 40, "predictionTime": 1.5 },\n'
            '        { "type": "VEKO_AI", "behaviour": "RaceWaypoints", "waypointReachThreshold": 12 } ] } ] },'
            % (name, r(p[0]), r(p[1]), r(heading(p, q)), OBSTACLE_LAYERS))
    lines.extend(cars)
    lines.append('    { "template": "CargoTrailer", "name": "Trailer", ' + LAST)
    return "\n".join(lines)


def main():
    with open(SCENE) as f:
        text = f.read()
    start = text.find(FIRST)
    if start < 0:
        # Append after the last object of the list.
        end = text.rstrip().rfind("]")
        head = text[:end].rstrip()
        text = head + ",\n" + block() + "\n  ]\n}\n"
    else:
        # Only the block itself is replaced; objects after it stay.
        end = text.find(LAST, start)
        if end < 0:
            raise SystemExit("the AI block's last object is missing from " + SCENE)
        text = text[:start] + block() + text[end + len(LAST):]
    json.loads(text)  # still valid
    with open(SCENE, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
