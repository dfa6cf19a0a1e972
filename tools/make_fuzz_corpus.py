#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Seeds come from the authored data in data/ (templates, assets, the input
actions' binding ids) plus a few hand-made records and stores. Run it again
after the data changes and commit the result. Inputs that once found a fault
live in fuzz/regressions/<target>/, which this script leaves alone.
"""
import hashlib
import json
import os
import shutil
import sqlite3
import struct
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "data")
OUT = os.path.join(ROOT, "fuzz", "corpus")


def data_files():
    files = {}
    for folder, _, names in sorted(os.walk(DATA)):
        for name in sorted(names):
            if name.endswith(".json"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    files[name[:-5]] = json.load(f)
    return files


def write(target, seeds):
    folder = os.path.join(OUT, target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for seed in seeds:
        data = seed if isinstance(seed, bytes) else seed.encode("utf-8")
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def loader_seeds(files):
    seeds = []
    for name, content in files.items():
        if isinstance(content, dict) and ("object" in content or "type" in content):
            seeds.append(json.dumps({name: content}, separators=(",", ":")))
    # The cars with every template and asset they name.
    everything = {n: c for n, c in files.items() if isinstance(c, dict) and "scene" not in c}
    seeds.append(json.dumps(everything, separators=(",", ":")))
    return seeds


def binding_ids(files):
    ids = []
    actions = files.get("DrivingInputActions", {})

    def walk(node):
        if isinstance(node, dict):
            if isinstance(node.get("id"), str) and "path" in node:
                ids.append((node["id"], node.get("path", "")))
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(actions)
    return ids


def rebinds_seeds(files):
    ids = binding_ids(files)
    seeds = ['{"bindings":[]}', "not json", '{"bindings":[{"stale":1}]}']
    entries = [{"action": "Vehicle/Throttle", "id": i, "path": "<Keyboard>/y"} for i, _ in ids[:3]]
    seeds.append(json.dumps({"bindings": entries}, separators=(",", ":")))
    stale = entries[:1] + [{"action": "Vehicle/Gone", "id": "removed", "path": "<Keyboard>/k"}]
    seeds.append(json.dumps({"bindings": stale}, separators=(",", ":")))
    return seeds


def json_record_seeds():
    return [
        '{"name":"Sedan","wheelIndex":2,"odometerMetres":12345,"rolledBack":7,"precise":0.25,"siren":1,'
        '"paint":{"r":0.5,"g":0.25,"b":1,"a":1},"springs":[1,2,3,4],'
        '"levels":[{"completed":true,"stars":3,"attempts":2}],"grid":[[1,2],[3]]}',
        '{"wheelIndex":-2147483649,"siren":99,"paint":[1,2],"levels":{}}',
        "{}",
    ]


def garage_record_seeds():
    return [
        '{"paint":{"r":0.2,"g":0.4,"b":0.6,"a":0.5},"metallic":0.3,"smoothness":0.9,"spoiler":1,"siren":0,'
        '"wheel":2,"engineLevel":3,"handlingLevel":1,"brakeLevel":5,"speedLevel":2,"decalIndexFront":0,'
        '"neonIndex":1,"odometer":12.3,"totalOwners":2,"customizationData":{"initialized":true,'
        '"suspensionTargetFront":0.3,"headlightColor":{"r":1,"g":1,"b":1,"a":1}}}',
        '{"engineLevel":-3,"brakeLevel":9,"wheel":-7,"decalIndexBack":-2147483648,"neonIndex":2147483647}',
        '{"inventory":[{"name":"CityHatch","isPurchased":true},{"name":"RanchPickup","isPurchased":false}]}',
        "{}",
    ]


def fnv1a(data):
    h = 0xCBF29CE484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return struct.unpack("<q", struct.pack("<Q", h))[0]


def checksum(key, kind, value):
    k = key.encode("utf-8")
    body = struct.pack("<B", kind) + struct.pack("<Q", len(k)) + k
    if kind == 0:
        body += struct.pack("<i", value)
    elif kind == 1:
        body += struct.pack("<f", value)
    else:
        body += value.encode("utf-8")
    return fnv1a(body)


def store_seeds():
    rows = [("AllCoins", 0, 1500), ("GameVolume", 1, 0.75), ("AllCarsData", 2, '[{"name":"Sedan"}]')]
    seeds = []
    folder = tempfile.mkdtemp()
    try:
        for with_checksums in (True, False):
            path = os.path.join(folder, "store%d.db" % with_checksums)
            db = sqlite3.connect(path)
            if with_checksums:
                db.execute("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value, checksum INTEGER)")
                for key, kind, value in rows:
                    db.execute("INSERT INTO entries VALUES (?, ?, ?, ?)", (key, kind, value, checksum(key, kind, value)))
                db.execute("PRAGMA user_version = 1")
            else:
                db.execute("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")
                db.executemany("INSERT INTO entries VALUES (?, ?, ?)", rows)
            db.commit()
            db.close()
            with open(path, "rb") as f:
                seeds.append(b"\x01" + f.read())
    finally:
        shutil.rmtree(folder)
    # Rows written behind the store's back: key, type, value, checksum separated by 0xff.
    seeds.append(b"\x00" + b"\xff".join([b"AllCoins", b"\x00", b"\x01" + b"1500", b""]))
    seeds.append(b"\x00" + b"\xff".join([b"GameVolume", b"\x01", b"\x02" + b"0.5", b"12345"]))
    seeds.append(b"\x01garbage that is no database")
    return seeds


def damage_record_seeds():
    """Records for the fuzz car of fuzz_damage_record (one 2 x 1 x 4 m box of 24 vertices, no
    wheels, no lamps): one that fits, one with a short mesh, one with a wheel too many."""
    def v(x, y, z):
        return {"x": x, "y": y, "z": z}
    corners = [v(x, y, z) for x in (-1, 1) for y in (-0.5, 0.5) for z in (-2, 2)]
    verts = (corners * 3)[:24]
    dented = [dict(p, z=p["z"] * 0.9) for p in verts]
    record = {"originalMeshData": [{"meshVerts": verts}], "damagedMeshData": [{"meshVerts": dented}],
              "originalWheelData": [], "damagedWheelData": [], "lightData": []}
    wheel = {"wheelPosition": v(0, 0, 0), "wheelRotation": {"x": 0, "y": 0, "z": 0, "w": 1}}
    return [json.dumps(r, separators=(",", ":")) for r in (
        record, dict(record, damagedMeshData=[{"meshVerts": verts[:5]}]),
        dict(record, originalWheelData=[wheel], damagedWheelData=[wheel]))]


def media_seeds():
    """The test data's media files, each behind the decoder byte of fuzz/MediaInput.h."""
    font, image, ogg, wav, glb, gltf = range(6)
    tests = os.path.join(ROOT, "tests", "data")
    seeds = []
    for kind, name in ((image, "images/Pixels4x2.png"), (image, "images/TwoBlocks.jpg"),
                       (ogg, "audio/tone440.ogg"), (gltf, "models/TwoParts.gltf")):
        with open(os.path.join(tests, name), "rb") as f:
            seeds.append(bytes([kind]) + f.read())
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
    samples = b"".join(struct.pack("<h", (i * 997) % 20000 - 10000) for i in range(64))
    seeds.append(bytes([wav]) + b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE" + b"fmt " +
                 struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(samples)) + samples)
    seeds.append(bytes([glb]) + b"glTF" + struct.pack("<II", 2, 12))
    seeds.append(bytes([font]) + b"\0\1\0\0\0\0\0\0\0\0\0\0")
    return seeds


def wire_seeds():
    """One packet of each common kind, encoded as the protocol does (little-endian, 16-bit lengths)."""
    def text(s):
        b = s.encode("utf-8")
        return struct.pack("<H", len(b)) + b
    hello = bytes([1]) + struct.pack("<I", 2) + text("1") + text("Ana")
    time_request = bytes([2]) + struct.pack("<dd", 12.5, 0.0)
    options = bytes([1, 1, 3]) + struct.pack("<H", 1) + text("SetNumberPlate") + struct.pack("<H", 0)
    create = bytes([5]) + text("Garage") + options
    instantiate = bytes([11]) + struct.pack("<I", 2001 - 1000) + struct.pack("<I", 0) + text("CityHatch") + \
        struct.pack("<7f", 1, 2, 3, 0, 0, 0, 1)
    rpc = bytes([13]) + struct.pack("<I", 0) + struct.pack("<I", 2001 - 1) + bytes([1]) + text("RPC_Horn") + \
        struct.pack("<B", 2) + bytes([0]) + struct.pack("<f", 1.5) + bytes([3]) + text("plate")
    voice = bytes([16]) + struct.pack("<I", 0) + text("")
    room_list = bytes([69, 1, 0]) + struct.pack("<H", 1) + text("Garage") + bytes([1, 4, 1, 1, 0])
    return [hello, time_request, create, instantiate, rpc, voice, room_list, bytes([3])]


def main():
    files = data_files()
    write("fuzz_media", media_seeds())
    write("fuzz_wire", wire_seeds())
    write("fuzz_loader", loader_seeds(files))
    write("fuzz_rebinds", rebinds_seeds(files))
    write("fuzz_json_record", json_record_seeds())
    write("fuzz_store", store_seeds())
    write("fuzz_damage_record", damage_record_seeds())
    write("fuzz_garage_records", garage_record_seeds())
    return 0


if __name__ == "__main__":
    sys.exit(main())
