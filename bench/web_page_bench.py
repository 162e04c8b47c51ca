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
STEPS = 2000
# Each side runs this many times and its fastest run counts: the machine may be busy.
RUNS = 3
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
        print("picture %dx%d, %d drag steps; processor milliseconds, fastest of %d runs" % (width, height, STEPS, RUNS))
        # The page's step is the core's once the engine optimised it, over four times STEPS steps after
        # a pause ("pg 1st": the first STEPS steps, partly in baseline code, with the engine's compiling
        # on the side). The page composes each frame straight into the canvas's bytes, and only the
        # group's old and new places, since its screen keeps the last frame; the native step composes
        # the whole repaint rectangle into the working image the window copies from. "+copy" adds the
        # page's call for what changed after every pointer event (the native window's copy to the
        # screen is left out on its side).
        print("%-14s %5s %6s %8s %8s %5s %8s %8s %8s %5s %8s" % (
            "play area", "level", "pieces", "cut nat", "cut page", "ratio", "step nat", "pg 1st", "step pg", "ratio",
            "pg +copy"))
        for w, h, scale, level in CASES:
            def fastest(runs):
                return dict(runs[0], **{k: min(r[k] for r in runs) for k in runs[0] if k in ("cut", "firstStep", "step", "withCopy")})
            n = fastest([json.loads(subprocess.run(
                [native, bmp_path, str(level), str(w), str(h), str(scale), str(SEED), str(STEPS)],
                check=True, capture_output=True, text=True).stdout) for _ in range(RUNS)])
            payload = os.path.join(d, "payload.bin")
            with open(payload, "wb") as f:
                f.write(bmp + trailer(level, len(bmp)))
            env["MOSVIK_BENCH_PRESS"] = json.dumps(n["press"])
            p = fastest([json.loads(subprocess.run(
                ["node", os.path.join(HERE, "web_page_bench.js"), core, payload, rgba_path, str(w), str(h),
                 str(width), str(height), str(level), str(scale), str(SEED), str(STEPS)],
                check=True, capture_output=True, text=True, env=env).stdout) for _ in range(RUNS)])
            print("%-14s %5d %6d %8.1f %8.1f %5.2f %8.4f %8.4f %8.4f %5.2f %8.4f" % (
                "%dx%d@%d" % (w, h, scale), level, n["pieces"], n["cut"], p["cut"], p["cut"] / n["cut"],
                n["step"], p["firstStep"], p["step"], p["step"] / n["step"], p["withCopy"]))


if __name__ == "__main__":
    main()
