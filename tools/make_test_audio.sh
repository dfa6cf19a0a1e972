#!/usr/bin/env bash
# Makes the Ogg Vorbis fixture of the audio tests (tests/data/audio/tone440.ogg):
# one second of a 440 Hz sine at half scale, mono, 44.1 kHz. Needs python3
# and oggenc (Debian's vorbis-tools); the result is committed, so building
# and testing need neither.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/tests/data/audio"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"
python3 - "$TMP/tone440.wav" <<'PY'
import math, struct, sys, wave
rate, hz, seconds = 44100, 440.0, 1.0
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(rate)
    frames = int(rate * seconds)
    w.writeframes(b"".join(struct.pack("<h", int(16383 * math.sin(2 * math.pi * hz * i / rate)))
                           for i in range(frames)))
PY
oggenc -Q -q 2 -o "$OUT/tone440.ogg" "$TMP/tone440.wav"
