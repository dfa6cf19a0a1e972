#!/usr/bin/env python3
"""Writes the small images and glTF model the render tests read:
tests/data/images/Pixels4x2.png, tests/data/images/TwoBlocks.jpg and
tests/data/models/TwoParts.gltf. Standard library only (the JPEG is a
baseline file of flat 8x8 blocks, which needs no DCT beyond the DC term)."""

import base64
import json
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")

# Top row first, as stored in image files.
PNG_ROWS = [
    [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)],
    [(0, 0, 0, 255), (255, 128, 0, 255), (0, 0, 0, 0), (128, 128, 128, 128)],
]


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---- baseline JPEG of flat blocks -------------------------------------------------

DC_LUMA_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_CHROMA_BITS = [0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0]
DC_VALUES = list(range(12))
AC_BITS = [1] + [0] * 15  # one code of length 1: end of block
AC_VALUES = [0]


def canonical(bits, values):
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def write(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.acc, self.n = 0, 0

    def flush(self):
        while self.n:
            self.write(1, 1)
        return bytes(self.out)


def jpeg(blocks):
    """blocks: list of (r, g, b), one flat 8x8 block each, left to right."""
    width, height = 8 * len(blocks), 8

    def segment(marker, data):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(data) + 2) + data

    def dht(table_class, table_id, bits, values):
        return bytes([(table_class << 4) | table_id]) + bytes(bits) + bytes(values)

    dc_tables = [canonical(DC_LUMA_BITS, DC_VALUES), canonical(DC_CHROMA_BITS, DC_VALUES)]
    eob = canonical(AC_BITS, AC_VALUES)[0]
    w = BitWriter()
    previous = [0, 0, 0]
    for r, g, b in blocks:
        y = 0.299 * r + 0.587 * g + 0.114 * b
        cb = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b
        cr = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b
        for c, value in enumerate((y, cb, cr)):
            dc = int(round(8 * (value - 128)))  # F(0,0) of a flat block, quantiser 1
            diff = dc - previous[c]
            previous[c] = dc
            category = abs(diff).bit_length()
            code, length = dc_tables[0 if c == 0 else 1][category]
            w.write(code, length)
            if category:
                w.write(diff if diff >= 0 else diff + (1 << category) - 1, category)
            w.write(*eob)
    data = w.flush()
    return (b"\xff\xd8" +
            segment(0xDB, bytes([0]) + bytes([1] * 64)) +
            segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0])) +
            segment(0xC4, dht(0, 0, DC_LUMA_BITS, DC_VALUES) + dht(1, 0, AC_BITS, AC_VALUES) +
                    dht(0, 1, DC_CHROMA_BITS, DC_VALUES) + dht(1, 1, AC_BITS, AC_VALUES)) +
            segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0])) + data + b"\xff\xd9")


# ---- glTF: a root node with a child whose mesh has two primitives ----------------

def gltf(texture_png):
    # Two triangles in the x-y plane, counter-clockwise seen from +z (glTF's front).
    positions = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (0, 1, 1)]
    normals = [(0, 0, 1)] * 6
    uvs = [(0, 1), (1, 1), (0, 0), (0, 1), (1, 1), (0, 0)]
    blob = bytearray()
    views, accessors = [], []

    def add(values, fmt, component_type, kind, target, minmax=False):
        offset = len(blob)
        for v in values:
            blob.extend(struct.pack("<" + fmt, *v) if isinstance(v, tuple) else struct.pack("<" + fmt, v))
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(blob) - offset, "target": target})
        accessor = {"bufferView": len(views) - 1, "componentType": component_type, "count": len(values), "type": kind}
        if minmax:
            accessor["min"] = [min(v[i] for v in values) for i in range(3)]
            accessor["max"] = [max(v[i] for v in values) for i in range(3)]
        accessors.append(accessor)
        return len(accessors) - 1

    pos = add(positions, "3f", 5126, "VEC3", 34962, True)
    nrm = add(normals, "3f", 5126, "VEC3", 34962)
    uv = add(uvs, "2f", 5126, "VEC2", 34962)
    first = add([0, 1, 2], "H", 5123, "SCALAR", 34963)
    second = add([3, 4, 5], "H", 5123, "SCALAR", 34963)
    attributes = {"POSITION": pos, "NORMAL": nrm, "TEXCOORD_0": uv}
    return {
        "asset": {"version": "2.0", "generator": "make_render_test_data.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [
            {"name": "Car", "translation": [1, 2, 3], "children": [1]},
            {"name": "Part", "mesh": 0, "rotation": [0, 0.7071068, 0, 0.7071068], "scale": [2, 2, 2]},
        ],
        "meshes": [{"name": "TwoTriangles", "primitives": [
            {"attributes": attributes, "indices": first, "material": 0},
            {"attributes": attributes, "indices": second, "material": 1},
        ]}],
        "materials": [
            {"name": "Paint", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1], "metallicFactor": 0.25,
                                                      "roughnessFactor": 0.5}},
            {"name": "Decal", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}},
             "emissiveFactor": [0, 0.5, 0], "alphaMode": "BLEND"},
        ],
        "textures": [{"source": 0, "sampler": 0}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728, "wrapS": 33071, "wrapT": 33071}],
        "images": [{"name": "Pixels", "uri": "data:image/png;base64," + base64.b64encode(texture_png).decode()}],
        "buffers": [{"byteLength": len(blob),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(blob)).decode()}],
        "bufferViews": views,
        "accessors": accessors,
    }


def main():
    os.makedirs(os.path.join(ROOT, "images"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "models"), exist_ok=True)
    texture = png(PNG_ROWS)
    with open(os.path.join(ROOT, "images", "Pixels4x2.png"), "wb") as f:
        f.write(texture)
    with open(os.path.join(ROOT, "images", "TwoBlocks.jpg"), "wb") as f:
        f.write(jpeg([(200, 40, 40), (30, 90, 220)]))
    with open(os.path.join(ROOT, "models", "TwoParts.gltf"), "w") as f:
        json.dump(gltf(texture), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
