#!/usr/bin/env python3
"""The web page's speed beside the native core's, in one run: the first cut of the same picture and
one drag step of the same piece, for a few play areas and pixel ratios. The page's side runs the
page's own WebAssembly module in node (the same engine as chromium), through the page's C API.

    python3 bench/web_page_bench.py BUILD_DIR

BUILD_DIR is the normal build folder (its bench/web_page_native and src/web/mosvik_core.*)."""

import json
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = [  # play width, height, scale, level
    (1920, 1080, 1, 1),
    (1920, 1080, 1, 4),
    (1280, 800, 2, 3),
    (390, 844, 3, 1),
]
STEPS = 400
SEED = 2024


def picture(width, height):
    """A 24-bit bitmap file and the same pixels as RGBA bytes."""
    row_bytes = (width * 3 + 3) // 4 * 4
    rows = []
    rgba = bytearray()
    for y in range(height):
        row = bytearray(row_bytes)
        for x in range(width):
            r, g, b = (x * 255 // width), (y * 255 // height), ((x * y) >> 6) & 255
            row[3 * x:3 * x + 3] = bytes((b, g, r))
        rows.append(bytes(row))
    for y in range(height):
        src = rows[y]
        for x in range(width):
            b, g, r = src[3 * x:3 * x + 3]
            rgba += bytes((r, g, b, 255))
    # Rows stored top to bottom (negative height) keep this simple.
    header = struct.pack("<2sIHHI", b"BM", 54 + row_bytes * height, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height, 1, 24, 0, row_bytes * height, 2835, 2835, 0, 0)
    return header + info + b"".join(rows), bytes(rgba)


def trailer(level, size):
    t = bytearray(280)
    t[255] = level & 255
    struct.pack_into("<iiii", t, 256, size, 1, 1, 100)
    struct.pack_into("<I", t, 276, 0x808000)
    return bytes(t)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    native = os.path.join(build, "bench", "web_page_native")
    core = os.path.join(build, "src", "web")
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    with tempfile.TemporaryDirectory() as d:
        width, height = 2400, 1600
        bmp, rgba = picture(width, height)
        bmp_path, rgba_path = os.path.join(d, "p.bmp"), os.path.join(d, "p.rgba")
        with open(bmp_path, "wb") as f:
            f.write(bmp)
        with open(rgba_path, "wb") as f:
            f.write(rgba)
        print("picture %dx%d, %d drag steps; milliseconds" % (width, height, STEPS))
        print("%-16s %6s %7s %9s %9s %6s %9s %9s %6s" % ("play area", "level", "pieces", "cut nat", "cut page",
                                                         "ratio", "step nat", "step page", "ratio"))
        for w, h, scale, level in CASES:
            n = json.loads(subprocess.run([native, bmp_path, str(level), str(w), str(h), str(scale), str(SEED),
                                           str(STEPS)], check=True, capture_output=True, text=True).stdout)
            payload = os.path.join(d, "payload.bin")
            with open(payload, "wb") as f:
                f.write(bmp + trailer(level, len(bmp)))
            env["MOSVIK_BENCH_PRESS"] = json.dumps(n["press"])
            p = json.loads(subprocess.run(["node", os.path.join(HERE, "web_page_bench.js"), core, payload, rgba_path,
                                           str(w), str(h), str(width), str(height), str(level), str(scale),
                                           str(SEED), str(STEPS)], check=True, capture_output=True, text=True,
                                          env=env).stdout)
            print("%-16s %6d %7d %9.1f %9.1f %6.2f %9.3f %9.3f %6.2f" % (
                "%dx%d@%d" % (w, h, scale), level, n["pieces"], n["cut"], p["cut"], p["cut"] / n["cut"],
                n["step"], p["step"], p["step"] / n["step"]))


if __name__ == "__main__":
    main()
