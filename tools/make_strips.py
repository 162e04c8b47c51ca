#!/usr/bin/env python3
"""Draws the 64 outline strips of the four levels into data/strips/.

Rerun after changing the design below (the normal build only embeds the committed files):

    python3 tools/make_strips.py            # writes data/strips/151.bmp ... 288.bmp, x2/, x3/
    python3 tools/make_strips.py --check    # compares the files on disk instead of writing

Python 3 standard library only. The output is deterministic, so rerunning it without a design
change leaves git with nothing to commit.

A piece's box is P x P pixels; a band K wide along each edge holds the knob or hole seam and the
body is the square in the middle. Each level has one mask strip (1 bit, black = piece) and one
shade strip (4 bits, standard 16-colour palette) per side and kind:

    side     knob   hole   size    place in the box
    top      M+2    M+5    P x K   (0, 0)
    bottom   M+1    M+6    P x K   (0, P-K)
    left     M+3    M+7    K x P   (0, 0)
    right    M+0    M+4    K x P   (P-K, 0)

with M = 151 + 10 * (level - 1) for masks and M + 100 for shades.

For screens with more device pixels per logical pixel the same strips are drawn again at scales 2
and 3 (data/strips/x2/, data/strips/x3/, same numbers, every size times the scale). All scales come
from one continuous description: the level-1 knob profile and wedge reach, read between their
samples by linear interpolation and stretched to the level and scale. At scale 1 that reading lands
exactly on the samples, so the scale-1 strips are the ones the game has always had. The bevel line is
as many pixels thick as the scale, so it keeps its look at every scale.

Everything is drawn as the top strip (row 0 = the box edge, row K-1 touches the body) and turned
onto the other sides without ever reversing the long axis: bottom row r is top row K-1-r, the left
strip is the top strip transposed, the right strip the bottom strip transposed. Keeping the long
axis means the point where a seam ends, half a band in from each box corner, is the same picture
pixel for all four pieces around a grid corner.
"""

import struct
import sys
from pathlib import Path

# (piece size P, band width K, widest knob) for levels 1 to 4.
LEVELS = [(96, 16, 36), (80, 14, 30), (64, 10, 22), (48, 8, 16)]

# The level-1 design, from which the other levels are scaled.
# Half the knob's width in each row of the band, row 0 at the band's outer edge: a rounded head
# that is widest in the middle of the band and a neck that narrows towards the body.
KNOB_HALF_WIDTH_1 = [4, 7, 10, 12, 14, 16, 17, 18, 18, 18, 18, 17, 16, 15, 14, 13]
# How far each corner wedge reaches past its diagonal, from the half-band point (first value) to
# the row touching the body (last value), where it flares out along the body edge.
WEDGE_REACH_1 = [1, 2, 3, 4, 5, 6, 8, 11]

# The level-1 top strips as black runs (first, last) per row, to prove the design reproduces them.
KNOB_RUNS_1 = [
    [(44, 51)], [(41, 54)], [(38, 57)], [(36, 59)], [(34, 61)], [(32, 63)], [(31, 64)], [(30, 65)],
    [(8, 9), (30, 65), (87, 88)], [(9, 11), (30, 65), (85, 87)], [(10, 13), (30, 65), (83, 86)],
    [(11, 15), (31, 64), (81, 85)], [(12, 17), (32, 63), (79, 84)], [(13, 19), (33, 62), (77, 83)],
    [(14, 22), (34, 61), (74, 82)], [(15, 26), (35, 60), (70, 81)],
]
HOLE_RUNS_1 = [
    [(27, 35), (60, 69)], [(23, 34), (61, 73)], [(20, 33), (62, 76)], [(18, 32), (63, 78)],
    [(16, 31), (64, 80)], [(14, 30), (65, 82)], [(12, 30), (65, 84)], [(10, 30), (65, 86)],
    [(8, 30), (65, 88)], [(9, 31), (64, 87)], [(10, 32), (63, 86)], [(11, 34), (61, 85)],
    [(12, 36), (59, 84)], [(13, 38), (57, 83)], [(14, 41), (54, 82)], [(15, 44), (51, 81)],
]

# Palette indices used in the shade strips.
MAROON, GREEN, OLIVE, BLUE = 1, 2, 3, 12
STANDARD_16 = [
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
]

SIDES = ["top", "bottom", "left", "right"]
# Offsets from M of the (knob, hole) strips of each side.
NUMBER_OFFSET = {"top": (2, 5), "bottom": (1, 6), "left": (3, 7), "right": (0, 4)}


def resample(samples, count):
    """Reads a profile given at the pixel centres of len(samples) rows at the centres of count rows."""
    n = len(samples)
    out = []
    for i in range(count):
        pos = (i + 0.5) * n / count - 0.5
        pos = min(max(pos, 0.0), n - 1.0)
        j = min(int(pos), n - 2)
        f = pos - j
        out.append(samples[j] * (1 - f) + samples[j + 1] * f)
    return out


def round_half_up(v):
    return int(v + 0.5)


def sizes(level, scale):
    """Returns the box side, band width and widest knob of a level in pixels at a scale."""
    p, k, widest = LEVELS[level - 1]
    return p * scale, k * scale, widest * scale


def design(level, scale=1):
    """Returns the knob half-widths per row and the wedge reaches per half-band row of a level.

    The level's scale-1 design is the description the larger scales are read from: its profiles,
    taken as continuous between their samples, stretched to the scale's rows and widths.
    """
    p, k, widest = LEVELS[level - 1]
    if level == 1:
        half1, reach1 = list(KNOB_HALF_WIDTH_1), list(WEDGE_REACH_1)
    else:
        half1 = [round_half_up(w * widest / 36) for w in resample(KNOB_HALF_WIDTH_1, k)]
        half1 = [max(1, w) for w in half1]
        reach1 = [round_half_up(e * (k // 2) / 8) for e in resample(WEDGE_REACH_1, k // 2)]
        reach1 = monotonic(reach1)
    if scale == 1:
        return half1, reach1
    half = [max(1, round_half_up(w * scale)) for w in resample(half1, k * scale)]
    reach = monotonic([round_half_up(e * scale) for e in resample(reach1, k * scale // 2)])
    return half, reach


def monotonic(reach):
    """The wedge starts two pixels wide at the half-band point and never narrows towards the body."""
    reach = list(reach)
    reach[0] = max(1, reach[0])
    for i in range(1, len(reach)):
        reach[i] = max(reach[i], reach[i - 1])
    return reach


def top_strips(level, scale=1):
    """Draws the top knob and hole strips of a level as K rows of P booleans (True = black)."""
    p, k, _ = sizes(level, scale)
    half, reach = design(level, scale)
    h = k // 2
    centre = p // 2
    # The right-hand diagonal ends on the right edge of the scale-1 pixel it passes through, so at
    # larger scales it reaches scale - 1 pixels further than the mirrored left one.
    lean = scale - 1

    def knob_span(r):
        return centre - half[r], centre + half[r] - 1

    knob = [[False] * p for _ in range(k)]
    for r in range(k):
        first, last = knob_span(r)
        for x in range(first, last + 1):
            knob[r][x] = True
        if r >= h:
            # The corner wedges: from the diagonal through the half-band point towards the body.
            e = reach[r - h]
            for x in range(r, r + e + 1):
                knob[r][x] = True
            for x in range(p - r - e, p - r + lean + 1):
                knob[r][x] = True

    # The hole takes the shape of the neighbour's knob seen from this side (row r against knob row
    # K-1-r), overlapping it by the one pixel column of its outline; its outer ends meet the
    # neighbour's wedges, and below the half-band point run down the same diagonals as the wedges.
    hole = [[False] * p for _ in range(k)]
    for r in range(k):
        first, last = knob_span(k - 1 - r)
        if r < h:
            outer = k - 1 - r
            start = outer + reach[outer - h] + 1
        else:
            start = r
        end = p - start + (lean if r >= h else 0)
        for x in range(start, first + 1):
            hole[r][x] = True
        for x in range(last, end + 1):
            hole[r][x] = True
    return knob, hole


def runs(row):
    out, x = [], 0
    while x < len(row):
        if row[x]:
            first = x
            while x < len(row) and row[x]:
                x += 1
            out.append((first, x - 1))
        else:
            x += 1
    return out


def turn(top, side):
    """Turns a top strip (K rows of P) onto a side; returns rows of the side's own image."""
    k, p = len(top), len(top[0])
    if side == "top":
        return [list(row) for row in top]
    if side == "bottom":
        return [list(top[k - 1 - r]) for r in range(k)]
    if side == "left":
        return [[top[c][y] for c in range(k)] for y in range(p)]
    return [[top[k - 1 - c][y] for c in range(k)] for y in range(p)]


def place(side, p, k):
    return {"top": (0, 0), "bottom": (0, p - k), "left": (0, 0), "right": (p - k, 0)}[side]


def perpendicular(side):
    return ["left", "right"] if side in ("top", "bottom") else ["top", "bottom"]


OPPOSITE = {"top": "bottom", "bottom": "top", "left": "right", "right": "left"}


def shade_strip(level, side, knob, scale=1):
    """Draws the shade strip of one side: the bevel of this piece's outline along the seam.

    Boxes overlap, and the bevel is baked into the one shared picture without looking at the masks,
    so a pixel that this piece shares with its neighbour across the seam would be shaded by both
    pieces, in opposite directions. The line therefore runs along the outline of the pixels that are
    this piece's alone; the shared pixels stay plain and belong to neither bevel.

    The strip cannot know what the perpendicular sides carry, yet in the corner squares it is ANDed
    with their strips. So the outline is taken of a piece whose perpendicular sides are only what
    their knob and hole strips have in common; a knob or hole there only adds pixels on the far side
    of the corner diagonal, away from this strip's own outline. Pixels outside this strip get olive,
    which lets the other strip's line through the AND; this strip's inner pixels get blue, which
    cancels any line the other strip draws where the real piece is solid.
    """
    p, k, _ = sizes(level, scale)
    tops = top_strips(level, scale)
    strips = {s: tuple(turn(t, s) for t in tops) for s in SIDES}

    solid = [[False] * p for _ in range(p)]
    for y in range(k, p - k):
        for x in range(k, p - k):
            solid[y][x] = True

    def lay(image, at, value):
        ox, oy = place(at, p, k)
        for y, row in enumerate(image):
            for x, v in enumerate(row):
                if v:
                    solid[oy + y][ox + x] = value

    own = strips[side][0 if knob else 1]
    lay(own, side, True)
    for other in perpendicular(side):
        kn, ho = strips[other]
        lay([[a and b for a, b in zip(ra, rb)] for ra, rb in zip(kn, ho)], other, True)
    # The neighbour's strip lies over the same pixels of the picture; so do, in the corner squares,
    # the strips of the neighbours across the perpendicular seams, whatever those seams carry.
    partner = strips[OPPOSITE[side]][1 if knob else 0]
    lay(partner, side, False)
    for other in perpendicular(side):
        kn, ho = strips[OPPOSITE[other]]
        lay([[a and b for a, b in zip(ra, rb)] for ra, rb in zip(kn, ho)], other, False)

    def inside(x, y):
        return 0 <= x < p and 0 <= y < p and solid[y][x]

    # The line is scale pixels thick: a pixel is on it when the outside lies within scale steps.
    near = [(dx, dy) for dy in range(-scale, scale + 1) for dx in range(-scale, scale + 1)
            if 0 < abs(dx) + abs(dy) <= scale]
    ox, oy = place(side, p, k)
    shade = []
    for y, row in enumerate(own):
        out = []
        for x, black in enumerate(row):
            bx, by = ox + x, oy + y
            if not black:
                out.append(BLUE if partner[y][x] else OLIVE)
            elif not inside(bx, by) or all(inside(bx + dx, by + dy) for dx, dy in near):
                out.append(BLUE)
            else:
                out.append(bevel(inside, bx, by, near))
        shade.append(out)
    return shade


def bevel(inside, x, y, near):
    """Picks the line colour of a line pixel: that of the nearest pixel on the outline itself."""
    for dx, dy in sorted(near + [(0, 0)], key=lambda d: (abs(d[0]) + abs(d[1]), d[1], d[0])):
        if inside(x + dx, y + dy) and touches_outside(inside, x + dx, y + dy):
            return outline_colour(inside, x + dx, y + dy)
    return outline_colour(inside, x, y)


def touches_outside(inside, x, y):
    return any(not inside(x + dx, y + dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1) if dx or dy)


def outline_colour(inside, x, y):
    """Picks the line colour of an outline pixel from the direction its outside lies in.

    Light comes from the upper left; where an edge runs diagonally, whether it faces up or down
    decides, so a 45-degree edge is light when it faces up and dark when it faces down.
    """
    nx = ny = 0
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            if (dx or dy) and not inside(x + dx, y + dy):
                nx += dx
                ny += dy
    facing = nx + 2 * ny
    if facing == 0:
        # Only a corner pixel outside tips the balance: the open straight neighbours decide.
        return MAROON if not inside(x, y - 1) or not inside(x - 1, y) else GREEN
    return MAROON if facing < 0 else GREEN


def bmp(width, height, bits, palette, pixels):
    """Encodes a bottom-up palette bitmap with a BITMAPINFOHEADER."""
    per_byte = 8 // bits
    stride = ((width * bits + 31) // 32) * 4
    body = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(width):
            shift = 8 - bits * (x % per_byte + 1)
            row[x // per_byte] |= pixels[y][x] << shift
        body += row
    colours = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0) for c in palette)
    offset = 14 + 40 + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(body), 2835, 2835,
                       len(palette), len(palette))
    return header + info + colours + bytes(body)


SCALES = [1, 2, 3]


def folder(scale):
    return "" if scale == 1 else f"x{scale}/"


def strip_files():
    """Returns {file name: bytes} for all 64 strips of every scale."""
    files = {}
    for scale in SCALES:
        files.update(scaled_strip_files(scale))
    return files


def scaled_strip_files(scale):
    """Returns {file name: bytes} for the 64 strips of one scale."""
    files = {}
    for level in range(1, 5):
        m = 151 + 10 * (level - 1)
        tops = top_strips(level, scale)
        for side in SIDES:
            for kind, knob in ((0, True), (1, False)):
                number = m + NUMBER_OFFSET[side][kind]
                mask = turn(tops[kind], side)
                h, w = len(mask), len(mask[0])
                files[f"{folder(scale)}{number}.bmp"] = bmp(w, h, 1, [0x000000, 0xFFFFFF],
                                                            [[0 if v else 1 for v in row] for row in mask])
                files[f"{folder(scale)}{number + 100}.bmp"] = bmp(w, h, 4, STANDARD_16,
                                                                  shade_strip(level, side, knob, scale))
    return files


def check_level_1():
    knob, hole = top_strips(1)
    for name, drawn, wanted in (("knob", knob, KNOB_RUNS_1), ("hole", hole, HOLE_RUNS_1)):
        for r, row in enumerate(drawn):
            if runs(row) != wanted[r]:
                sys.exit(f"level-1 top {name} row {r}: drew {runs(row)}, want {wanted[r]}")


def main():
    check_level_1()
    out = Path(__file__).resolve().parent.parent / "data" / "strips"
    files = strip_files()
    if "--check" in sys.argv[1:]:
        stale = [n for n, data in files.items() if not (out / n).is_file() or (out / n).read_bytes() != data]
        if stale:
            sys.exit("out of date: " + ", ".join(sorted(stale)))
        print(f"{len(files)} strips up to date in {out}")
        return
    for name, data in files.items():
        (out / name).parent.mkdir(parents=True, exist_ok=True)
        (out / name).write_bytes(data)
    print(f"wrote {len(files)} strips to {out}")


if __name__ == "__main__":
    main()
