#!/usr/bin/env python3
"""Writes the icon sources of the theme from the outline icon package.

Usage: import_icons.py PACKAGE_DIR [REPO_ROOT]

PACKAGE_DIR is the folder unpacked from `npm pack @tabler/icons@<VERSION>`
(it holds package.json, LICENSE and icons/outline/). REPO_ROOT defaults to the
folder above this script. For every row of resources/icons/manifest.csv:

- svg rows: resources/icons/<name>.svg (the name carries its svg/ folder);
- cutout rows: as svg rows (a name under svg/) or png rows (other names), but
  the glyph is cut out of a square of the row's colour (for buttons that
  paint the glyph's colour behind the icon);
- png rows: resources/icons/png/<name>.svg, rendered to PNG at build time;
- the product row "doodle": resources/product/doodle.svg, a 350 x 350 tile
  of the row's glyphs;
- other product rows and shadow rows are not written here.

The glyph's currentColor becomes the row's literal colour. The package's
licence goes to resources/icons/svg/LICENSE. Standard library only; run by a
developer when the manifest changes, the output is committed.
"""

import csv
import json
import os
import re
import sys

VERSION = "3.57.0"
TILE = 350

SVG_OPEN_RE = re.compile(r"<svg\b[^>]*>", re.S)
CLASS_RE = re.compile(r'\s*class="[^"]*"')
# The package's invisible 24 x 24 frame path.
FRAME_RE = re.compile(r'\s*<path stroke="none" d="M0 0h24v24H0z" fill="none"\s*/>')
COLOUR_RE = re.compile(r"^#[0-9a-f]{6}$")


def fail(message):
    sys.stderr.write("import_icons.py: %s\n" % message)
    sys.exit(1)


def read_manifest(path):
    rows = []
    with open(path, encoding="utf-8", newline="") as f:
        lines = [line for line in f if line.strip() and not line.startswith("#")]
    for number, row in enumerate(csv.reader(lines), start=1):
        if len(row) != 5:
            fail("%s: row %d: expected 5 fields, got %d" % (path, number, len(row)))
        name, kind, glyph, colour, size = row
        if kind not in ("png", "svg", "cutout", "product", "shadow"):
            fail("%s: %s: unknown kind %r" % (path, name, kind))
        if kind in ("png", "svg", "cutout") and not COLOUR_RE.match(colour):
            fail("%s: %s: colour %r is not #rrggbb" % (path, name, colour))
        if kind != "cutout" and (kind == "svg") != name.startswith("svg/"):
            fail("%s: %s: only svg rows live under svg/" % (path, name))
        if kind == "cutout" and not name.startswith("svg/") and not size:
            fail("%s: %s: a png-sized cutout row needs a size" % (path, name))
        rows.append((name, kind, glyph, colour, size))
    return rows


def glyph_text(package, glyph):
    path = os.path.join(package, "icons", "outline", glyph + ".svg")
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError as e:
        fail("glyph %r: %s" % (glyph, e))


def icon_svg(text, colour):
    text = CLASS_RE.sub("", text, count=1)
    text = FRAME_RE.sub("", text)
    text = text.replace("currentColor", colour)
    return text.strip() + "\n"


def glyph_body(text):
    """The elements inside the glyph's root element."""
    m = SVG_OPEN_RE.search(text)
    end = text.rfind("</svg>")
    if not m or end < 0:
        fail("malformed glyph document")
    return FRAME_RE.sub("", text[m.end():end]).strip()


def cutout_svg(text, colour):
    # The glyph's strokes erase the square under them (the SVG renderer's
    # dst-out composition), so the icon is transparent exactly where the
    # glyph lies.
    body = glyph_body(text).replace("currentColor", "#000000")
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">\n'
            '  <rect width="24" height="24" fill="%s"/>\n'
            '  <g fill="none" stroke="#000000" stroke-width="2" stroke-linecap="round" '
            'stroke-linejoin="round" comp-op="dst-out">\n'
            '    %s\n'
            '  </g>\n'
            '</svg>\n') % (colour, "\n    ".join(line.strip() for line in body.splitlines()))


def doodle_svg(package, glyphs, colour):
    # Glyphs on a staggered grid, each turned a little, so the tile repeats
    # without a visible seam at its edges.
    cells = 5
    step = TILE / cells
    scale = 1.4
    # An opaque tile: views paint it over whatever was on screen before.
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
           % (TILE, TILE, TILE, TILE),
           '<rect width="%d" height="%d" fill="#ffffff"/>' % (TILE, TILE),
           '<g fill="none" stroke="%s" stroke-width="1.5" stroke-linecap="round" '
           'stroke-linejoin="round">' % colour]
    index = 0
    for row in range(cells):
        for col in range(cells):
            glyph = glyphs[index % len(glyphs)]
            index += 1
            cx = (col + 0.5 + (0.5 if row % 2 else 0.0)) * step
            cy = (row + 0.5) * step
            if cx > TILE - step / 2 + 1:
                cx -= TILE
            angle = ((row * 7 + col * 13) % 9 - 4) * 6
            tx = cx - 12 * scale
            ty = cy - 12 * scale
            body = glyph_body(glyph_text(package, glyph)).replace("currentColor", colour)
            out.append('<g transform="translate(%.2f %.2f) scale(%.2f) rotate(%d 12 12)">%s</g>'
                       % (tx, ty, scale, angle, body))
            if cx < step / 2:
                # The copy that wraps around the right edge.
                out.append('<g transform="translate(%.2f %.2f) scale(%.2f) rotate(%d 12 12)">%s</g>'
                           % (tx + TILE, ty, scale, angle, body))
    out.append("</g>")
    out.append("</svg>")
    return "\n".join(out) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    package = argv[1]
    root = argv[2] if len(argv) == 3 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        with open(os.path.join(package, "package.json"), encoding="utf-8") as f:
            meta = json.load(f)
    except (OSError, ValueError) as e:
        fail("package.json: %s" % e)
    if meta.get("version") != VERSION:
        fail("package version %r, expected %s" % (meta.get("version"), VERSION))

    icons = os.path.join(root, "resources", "icons")
    rows = read_manifest(os.path.join(icons, "manifest.csv"))
    written = 0
    for name, kind, glyph, colour, _ in rows:
        if kind == "svg":
            write(os.path.join(icons, name + ".svg"), icon_svg(glyph_text(package, glyph), colour))
        elif kind == "cutout":
            folder = icons if name.startswith("svg/") else os.path.join(icons, "png")
            write(os.path.join(folder, name + ".svg"), cutout_svg(glyph_text(package, glyph), colour))
        elif kind == "png":
            write(os.path.join(icons, "png", name + ".svg"),
                  icon_svg(glyph_text(package, glyph), colour))
        elif kind == "product" and glyph:
            write(os.path.join(root, "resources", "product", name + ".svg"),
                  doodle_svg(package, glyph.split("|"), colour))
        else:
            continue
        written += 1
    try:
        with open(os.path.join(package, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
    except OSError as e:
        fail("LICENSE: %s" % e)
    write(os.path.join(icons, "svg", "LICENSE"), licence)
    print("import_icons.py: %d files from version %s" % (written, VERSION))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
