#!/usr/bin/env python3
"""Paints the title card of the Ash Fields intro (a small RGBA PNG) into
data/GameAssets/Data/art/cinematics/ash_fields_title.png, or into the path given.

The card is a dark band with an ember rim and a glowing bar through its middle that fades
towards both ends. Only the standard library is used and every byte is fixed, so running the
script again gives the same file."""

import struct
import sys
import zlib
from pathlib import Path

WIDTH, HEIGHT = 128, 32


def pixel(x, y):
    rim = x < 2 or y < 2 or x >= WIDTH - 2 or y >= HEIGHT - 2
    if rim:
        return (214, 96, 32, 255)
    # The bar: bright in the centre line, fading out towards the left and right ends.
    centre = abs(y - (HEIGHT - 1) / 2.0)
    along = 1.0 - abs(x - (WIDTH - 1) / 2.0) / ((WIDTH - 1) / 2.0)
    glow = max(0.0, 1.0 - centre / 5.0) * along
    r = int(30 + 220 * glow)
    g = int(24 + 120 * glow)
    b = int(20 + 30 * glow)
    return (min(r, 255), min(g, 255), min(b, 255), 200)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)  # no filter
        for x in range(WIDTH):
            rows.extend(pixel(x, y))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    root = Path(__file__).resolve().parent.parent
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else (
        root / "data/GameAssets/Data/art/cinematics/ash_fields_title.png")
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(png())
    print(f"make-cinematic-card: {out}: {WIDTH}x{HEIGHT}")


if __name__ == "__main__":
    main()
