#!/usr/bin/env python3
"""Writes seed inputs for the fuzz targets into the folder given (default: fuzz/seeds).

fuzz_saved_game starts from a well-formed saved game of the 170 x 130 bitmap "p.bmp" that the
target writes for itself; fuzz_best_times from a small table in both entry forms.
Usage: python3 fuzz/make_seeds.py [folder]; then e.g.
  build-fuzz/fuzz/fuzz_saved_game -max_total_time=600 corpus-mzk fuzz/seeds/saved_game
"""
import os
import struct
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "seeds")

def saved_game():
    header = bytearray(272)
    header[0:6] = b"MZK50\0"
    path = b"p.bmp"
    header[6:6 + len(path)] = path
    header[261] = 1                                  # level 1: 96-pixel pieces, grid step 80
    struct.pack_into("<I", header, 264, 125)         # elapsed seconds
    struct.pack_into("<h", header, 270, 100)         # zoom
    records = bytearray()
    columns, rows = 2, 2
    for row in range(rows):
        for column in range(columns):
            left, top = 20 + 100 * column, 20 + 100 * row
            flags = (0x08 if row == 0 else 0) | (0x04 if column == 0 else 0) \
                | (0x02 if column == columns - 1 else 0) | (0x01 if row == rows - 1 else 0)
            flags |= 0x20 if column == 0 else 0x00   # a knob on the right of the left column
            flags |= 0x10 if row == 0 else 0x00      # a knob below the top row
            group = row * columns + column + 1
            records += struct.pack("<hhhhhhHhhhH6x", left, top, left + 96, top + 96,
                                   column * 80 - 16, row * 80 - 16, flags, column, row, group, 0)
    # Two spare records: files may hold more than the grid needs.
    records += records[:56]
    return bytes(header + records)

def best_times():
    return ("[/x/p.jpg]\r\n"
            "0= 5~ 8 (40 pieces)~Ann~143\r\n"
            "1=12~16~Bob~3725\r\n"
            "[other]\r\nkey = value \r\n").encode()

for name, data in (("saved_game/valid.mzk", saved_game()), ("best_times/table.ini", best_times())):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
