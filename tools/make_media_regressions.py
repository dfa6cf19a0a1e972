#!/usr/bin/env python3
"""Writes fuzz/regressions/fuzz_media/: damaged media files of the kinds that
broke the earlier decoders (a 2-byte font, Ogg streams with damaged packets or
a length near 2^63, an image with a broken Huffman table, a WAV whose data
claims hours, a model reading outside its folder), each prefixed with the
decoder byte of fuzz/MediaInput.h. Built from the test data; run it from the
repository root and commit the result.
"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "fuzz", "regressions", "fuzz_media")
FONT, IMAGE, OGG, WAV, GLB, GLTF = range(6)


def read(path):
    with open(os.path.join(ROOT, path), "rb") as f:
        return f.read()


def ogg_crc(page):
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def ogg_pages(data):
    pages, at = [], 0
    while at < len(data):
        segments = data[at + 26]
        body = sum(data[at + 27:at + 27 + segments])
        end = at + 27 + segments + body
        pages.append(bytearray(data[at:end]))
        at = end
    return pages


def seal(page):
    page[22:26] = b"\0\0\0\0"
    page[22:26] = struct.pack("<I", ogg_crc(bytes(page)))
    return page


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {}
    files["refused-font-of-2-bytes"] = bytes([FONT]) + b"\0\1"
    files["refused-font-with-a-table-past-its-end"] = bytes([FONT]) + b"\0\1\0\0\0\1\0\0\0\0\0\0" + b"glyf" + b"\0" * 4 + b"\xff\xff\xff\x00" + b"\xff\xff\xff\xff"

    ogg = read("tests/data/audio/tone440.ogg")
    pages = ogg_pages(ogg)
    long_clip = [bytearray(p) for p in pages]
    long_clip[-1][6:14] = struct.pack("<q", (1 << 62))
    files["ogg-claiming-a-length-near-2-to-the-63"] = bytes([OGG]) + b"".join(seal(p) for p in long_clip)
    setup = [bytearray(p) for p in pages]
    body_at = 27 + setup[1][26]
    for k in range(body_at + 30, len(setup[1]), 7):
        setup[1][k] ^= 0x5A
    files["refused-ogg-with-damaged-setup-headers"] = bytes([OGG]) + b"".join(seal(p) for p in setup)
    audio = [bytearray(p) for p in pages]
    body_at = 27 + audio[2][26]
    for k in range(body_at, len(audio[2]), 3):
        audio[2][k] = 0xFF
    files["ogg-with-damaged-audio-packets"] = bytes([OGG]) + b"".join(seal(p) for p in audio)
    files["refused-ogg-cut-in-its-headers"] = bytes([OGG]) + ogg[:200]

    png = bytearray(read("tests/data/images/Pixels4x2.png"))
    idat = png.find(b"IDAT")
    for k in range(idat + 6, idat + 14):
        png[k] ^= 0xFF
    files["refused-png-with-broken-compressed-data"] = bytes([IMAGE]) + bytes(png)
    jpg = bytearray(read("tests/data/images/TwoBlocks.jpg"))
    dht = jpg.find(b"\xff\xc4")
    if dht >= 0:
        for k in range(dht + 5, dht + 21):
            jpg[k] = 0xFF  # code counts summing far past 256
    files["refused-jpeg-with-a-huffman-table-past-256-codes"] = bytes([IMAGE]) + bytes(jpg)

    rate, channels, bits = 48000, 2, 16
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    data = struct.pack("<4sI", b"data", 0xFFFFFFF0) + b"\0" * 64
    files["wav-whose-data-claims-hours"] = bytes([WAV]) + b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + len(data)) + b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + data

    outside = ('{"asset": {"version": "2.0"}, "buffers": [{"uri": "../../../../../../etc/passwd", "byteLength": 16}],'
               '"bufferViews": [{"buffer": 0, "byteLength": 16}]}')
    files["refused-gltf-reading-outside-its-folder"] = bytes([GLTF]) + outside.encode()
    files["refused-glb-of-garbage"] = bytes([GLB]) + b"glTF\2\0\0\0\xff\xff\xff\xff" + b"\0" * 16

    for name, content in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
