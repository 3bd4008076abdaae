#!/usr/bin/env python3
"""Writes the corner pieces of the soft drop shadows.

Usage: make_shadows.py OUTPUT_DIR N [N ...]
       make_shadows.py --corners OUTPUT_DIR SIZE

For each N, OUTPUT_DIR/shadow<N>px.png is a square RGBA image of side 2N: the
top-left corner of a shadow whose band is N px wide. Its colour is black; its
alpha falls off as a Gaussian edge from the inner corner (N, N) outwards,
reaching about 0 at the outer border. The peak stays below 96: the widgets
drop every pixel of 96 or more when they build a shadow from these.

With --corners, OUTPUT_DIR/shadow_corner_<k>.png (SIZE square) and
shadow_corner_<k>@2x.png (twice SIZE) are the outer corners of such a shadow
with a band of their side: k = 1 top-left, 2 top-right, 3 bottom-left,
4 bottom-right. Standard library only.
"""

import math
import os
import struct
import sys
import zlib

PEAK_ALPHA = 160
# The band of the widget shadows: below the alpha the widgets drop.
BAND_PEAK_ALPHA = 90


def alpha_at(x, y, band, peak=PEAK_ALPHA):
    # Distance outside the inner rectangle whose corner is at (band, band).
    dx = max(0.0, band - (x + 0.5))
    dy = max(0.0, band - (y + 0.5))
    d = math.hypot(dx, dy)
    sigma = band / 2.5
    return int(round(peak * math.exp(-(d * d) / (2.0 * sigma * sigma))))


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def shadow(band):
    side = 2 * band
    rows = []
    for y in range(side):
        row = []
        for x in range(side):
            row += [0, 0, 0, alpha_at(x, y, band, BAND_PEAK_ALPHA)]
        rows.append(row)
    return png(side, side, rows)


def corner(side, k):
    rows = []
    for y in range(side):
        row = []
        for x in range(side):
            sx = x if k in (1, 3) else side - 1 - x
            sy = y if k in (1, 2) else side - 1 - y
            row += [0, 0, 0, alpha_at(sx, sy, side)]
        rows.append(row)
    return png(side, side, rows)


def corners(out, text):
    size = int(text) if text.isdigit() else 0
    if size <= 0:
        sys.stderr.write("make_shadows.py: bad size %r\n" % text)
        return 2
    os.makedirs(out, exist_ok=True)
    for k in range(1, 5):
        for suffix, side in (("", size), ("@2x", 2 * size)):
            with open(os.path.join(out, "shadow_corner_%d%s.png" % (k, suffix)), "wb") as f:
                f.write(corner(side, k))
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--corners":
        return corners(argv[2], argv[3])
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for text in argv[2:]:
        band = int(text)
        if band <= 0:
            sys.stderr.write("make_shadows.py: bad size %r\n" % text)
            return 2
        with open(os.path.join(out, "shadow%dpx.png" % band), "wb") as f:
            f.write(shadow(band))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
