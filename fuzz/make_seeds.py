#!/usr/bin/env python3
"""Writes seed inputs for the fuzz targets into the folder given (default: fuzz/seeds).

fuzz_saved_game starts from well-formed saved games of the pictures "p.bmp" (170 x 130) and
"q.bmp" (220 x 140) that the target makes for itself, each with records for its whole grid;
fuzz_best_times from small tables in both entry forms and from tables near the size limit of
the store the target keeps them in (see the "\0PAD" prefix in fuzz_best_times.cpp); fuzz_picture from bitmaps of every row
layout, run-length bitmaps, JPEG files (baseline, restart markers, progressive), and PNG, GIF,
TIFF and lossless WebP files, all written here.
The folder may also hold reproducers of past findings, kept as they were found.
Usage: python3 fuzz/make_seeds.py [folder]; then e.g.
  build-fuzz/fuzz/fuzz_saved_game -max_total_time=600 $PWD/corpus-mzk $PWD/fuzz/seeds/saved_game
"""
import os
import struct
import sys
import zlib

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "seeds")

PICTURES = {b"p.bmp": (170, 130), b"q.bmp": (220, 140)}  # the sizes fuzz_saved_game makes them at


def grid(picture, level, zoom):
    """The columns and rows the game cuts the picture into at that zoom (the main program's rule)."""
    piece, knob = {1: (96, 16), 2: (80, 14), 3: (64, 10), 4: (48, 8)}[level]
    lo, hi = {1: (29, 36), 2: (24, 29), 3: (19, 24), 4: (14, 18)}[level]
    step = piece - knob
    width, height = (size * zoom // 100 for size in PICTURES[picture])
    columns, rows = (width - width % 2) // step + 1, (height - height % 2) // step + 1
    right = piece - max(0, width + knob - step * (columns - 1))
    bottom = piece - max(0, height + knob - step * (rows - 1))
    if piece - hi - 2 <= right <= piece - lo - 2 or right >= piece - 2 * knob:
        columns -= 1
    if piece - hi <= bottom <= piece - lo or bottom >= piece - 2 * knob:
        rows -= 1
    return columns, rows


def saved_game(picture=b"p.bmp", level=1, zoom=100, spare=2):
    """A saved game whose records cover the picture's grid, in row order; spare records more than
    the grid needs follow (files may hold more)."""
    columns, rows = grid(picture, level, zoom)
    header = bytearray(272)
    header[0:6] = b"MZK50\0"
    header[6:6 + len(picture)] = picture
    header[261] = level
    struct.pack_into("<I", header, 264, 125)         # elapsed seconds
    struct.pack_into("<h", header, 270, zoom)
    piece, knob = {1: (96, 16), 2: (80, 14), 3: (64, 10), 4: (48, 8)}[level]
    step = piece - knob
    records = bytearray()
    for row in range(rows):
        for column in range(columns):
            left, top = 20 + (step + 4) * column, 20 + (step + 4) * row
            flags = (0x08 if row == 0 else 0) | (0x04 if column == 0 else 0) \
                | (0x02 if column == columns - 1 else 0) | (0x01 if row == rows - 1 else 0)
            flags |= 0x20 if column % 2 == 0 and column < columns - 1 else 0   # knobs to the right
            flags |= 0x10 if row % 2 == 0 and row < rows - 1 else 0            # knobs below
            joined = (row + column) % 3 == 0                                     # one group of many
            group = 1 if joined else row * columns + column + 1
            screen = 0 if joined else (row + column) % 2                         # a group keeps to one screen
            records += struct.pack("<hhhhhhHhhhH6x", left, top, left + piece, top + piece,
                                   column * step - knob, row * step - knob, flags, column, row, group,
                                   screen)
    records += records[:28 * spare]
    return bytes(header + records)

def best_times():
    return ("[/x/p.jpg]\r\n"
            "0= 5~ 8 (40 pieces)~Ann~143\r\n"
            "1=12~16~Bob~3725\r\n"
            "[other]\r\nkey = value \r\n").encode()

def best_times_near_limit(room):
    """A table whose file the target pads to its store's size limit less room bytes."""
    return b"\0PAD" + bytes([room]) + best_times()


# --- Picture readers -------------------------------------------------------------------------

def bitmap(width, height, bits, info_size=40, compression=0, top_down=False, data=None):
    """A Windows bitmap with a pattern; data, when given, replaces the rows (run-length codes)."""
    entries = (1 << bits) if bits <= 8 else 0
    entry_size = 3 if info_size == 12 else 4
    masks = 12 if compression == 3 and info_size < 108 else 0
    offset = 14 + info_size + masks + entries * entry_size
    row_bytes = (width * bits + 31) // 32 * 4
    if data is None:
        data = bytearray()
        for r in range(height):
            y = r if top_down else height - 1 - r
            row = bytearray(row_bytes)
            for x in range(width):
                if bits <= 8:
                    index = (x * 3 + y) % entries
                    bit = x * bits
                    row[bit // 8] |= index << (8 - bits - bit % 8)
                else:
                    value = (x * 2654435761 + y * 40503) & 0xFFFFFFFF
                    row[x * bits // 8:x * bits // 8 + bits // 8] = value.to_bytes(4, "little")[:bits // 8]
            data += row
    if info_size == 12:
        info = struct.pack("<IhhHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", info_size, width, -height if top_down else height, 1, bits,
                           compression, len(data), 2835, 2835, 0, 0)
        if info_size >= 108:
            fields = struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0) + b"BGRs" + bytes(48)
            info += (fields + bytes(info_size))[:info_size - 40]
    extra = struct.pack("<III", 0xF800, 0x07E0, 0x001F) if masks else b""
    palette = b"".join(bytes([(i * 53 + 7) & 255, (i * 91 + 20) & 255, (i * 37) & 255, 0][:entry_size])
                       for i in range(entries))
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    return head + info + extra + palette + bytes(data)

# Huffman table for DC differences (the usual luminance table: categories 0 to 11).
DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALUES = list(range(12))

def huffman_codes(bits, values):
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
    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = self.acc << 1 | (value >> i & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc, self.n = 0, 0
    def flush(self):
        while self.n:
            self.put(1, 1)
        data, self.out = bytes(self.out), bytearray()
        return data

def segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body

def jpeg(width, height, components, progressive=False, restart=0):
    """A JPEG whose blocks are flat (DC only): baseline, or progressive with a DC scan and one AC
    scan per component; restart markers every `restart` blocks in a baseline file."""
    dc = huffman_codes(DC_BITS, DC_VALUES)
    eob = (0, 1)  # the AC table holds one symbol: end of block (an end-of-band run of one)
    blocks_x, blocks_y = (width + 7) // 8, (height + 7) // 8
    def level(c, bx, by):
        return ((bx * 37 + by * 23 + c * 71) % 200) - 100
    def put_dc(w, diff):
        size = abs(diff).bit_length()
        w.put(*dc[size])
        if size:
            w.put(diff if diff > 0 else diff + (1 << size) - 1, size)
    out = b"\xFF\xD8"
    out += segment(0xDB, bytes([0]) + bytes([1] * 64))
    sof = struct.pack(">BHHB", 8, height, width, components)
    for c in range(components):
        sof += bytes([c + 1, 0x11, 0])
    out += segment(0xC2 if progressive else 0xC0, sof)
    out += segment(0xC4, bytes([0x00]) + bytes(DC_BITS) + bytes(DC_VALUES))
    out += segment(0xC4, bytes([0x10, 1] + [0] * 15 + [0x00]))
    if restart and not progressive:
        out += segment(0xDD, struct.pack(">H", restart))
    def scan_header(ids, ss, se):
        body = bytes([len(ids)]) + b"".join(bytes([c + 1, 0x00]) for c in ids) + bytes([ss, se, 0])
        return segment(0xDA, body)
    w = BitWriter()
    if not progressive:
        out += scan_header(range(components), 0, 63)
        pred, count, data = [0] * components, 0, b""
        for by in range(blocks_y):
            for bx in range(blocks_x):
                if restart and count and count % restart == 0:
                    data += w.flush() + bytes([0xFF, 0xD0 + (count // restart - 1) % 8])
                    pred = [0] * components
                for c in range(components):
                    put_dc(w, level(c, bx, by) - pred[c])
                    pred[c] = level(c, bx, by)
                    w.put(*eob)
                count += 1
        out += data + w.flush()
    else:
        out += scan_header(range(components), 0, 0)
        pred = [0] * components
        for by in range(blocks_y):
            for bx in range(blocks_x):
                for c in range(components):
                    put_dc(w, level(c, bx, by) - pred[c])
                    pred[c] = level(c, bx, by)
        out += w.flush()
        for c in range(components):
            out += scan_header([c], 1, 63)
            for _ in range(blocks_x * blocks_y):
                w.put(*eob)
            out += w.flush()
    return out + b"\xFF\xD9"

def rle8(width, rows):
    """Run-length rows (8 bits): one run per row, then the end of the bitmap."""
    data = bytearray()
    for r in range(rows):
        data += bytes([width, r % 7, 0, 0])
    return bytes(data + b"\x00\x01")

EXIF_QUARTER_TURN = b"MM\0*" + struct.pack(">IHHHIHHI", 8, 1, 0x112, 3, 1, 6, 0, 0)  # orientation 6


def png(width, height, palette=False, exif=False):
    """An 8-bit RGB PNG, or a palette PNG with a transparent entry, rows unfiltered; with exif, an eXIf
    chunk that turns it a quarter."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3 if palette else 2, 0, 0, 0))
    if exif:
        out += chunk(b"eXIf", EXIF_QUARTER_TURN)
    if palette:
        out += chunk(b"PLTE", bytes([200, 30, 30, 30, 200, 30, 30, 30, 200]))
        out += chunk(b"tRNS", bytes([255, 128, 0]))
    rows = b"".join(b"\0" + (bytes((x + y) % 3 for x in range(width)) if palette else
                             bytes(v for x in range(width) for v in (x * 20 % 256, y * 30 % 256, 90)))
                    for y in range(height))
    return out + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def gif(width, height, frames=2):
    """A GIF89a of frames, each with a 4-colour local table, as 9-bit LZW codes with a clear code before
    the table would grow."""
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0, 0, 0)
    for f in range(frames):
        out += b"\x21\xf9\x04\x00\x0a\x00\x00\x00"  # a tenth of a second each
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0x81)
        out += bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])
        bits, count, data, codes = 0, 0, bytearray(), [256]
        for i in range(width * height):
            if i and i % 100 == 0:
                codes.append(256)
            codes.append((i + f) % 4)
        codes.append(257)
        for c in codes:
            bits |= c << count
            count += 9
            while count >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                count -= 8
        if count:
            data.append(bits)
        out += b"\x08" + b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
        out += b"\0"
    return out + b"\x3b"


def tiff(width, height, big_endian=False, grey=False, orientation=1):
    """An uncompressed TIFF of one strip: RGB or 8-bit grey, with an orientation tag."""
    e = ">" if big_endian else "<"
    channels = 1 if grey else 3
    pixels = bytes((x * 30 + y * 7 + c * 50) % 256 for y in range(height) for x in range(width) for c in range(channels))
    entries = [(256, 3, 1, width), (257, 3, 1, height), (259, 3, 1, 1), (262, 3, 1, 1 if grey else 2),
               (273, 4, 1, 0), (274, 3, 1, orientation), (277, 3, 1, channels), (278, 3, 1, height),
               (279, 4, 1, len(pixels))]
    if not grey:
        entries.append((258, 3, 3, 0))  # bits per sample: 8, 8, 8 after the directory
    else:
        entries.append((258, 3, 1, 8))
    entries.sort()
    directory = 8
    after = directory + 2 + 12 * len(entries) + 4
    bits_at, data_at = after, after + 6
    out = (b"MM" if big_endian else b"II") + struct.pack(e + "HI", 42, directory) + struct.pack(e + "H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = data_at
        if tag == 258 and count == 3:
            value = bits_at
        if kind == 3 and count == 1:
            out += struct.pack(e + "HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack(e + "HHII", tag, kind, count, value)
    out += struct.pack(e + "I", 0) + struct.pack(e + "HHH", 8, 8, 8)
    return out + pixels


def webp(width, height, exif=False):
    """A lossless WebP of two green levels: every prefix code is a simple one, green's with two symbols,
    so each pixel costs one bit. With exif, in the extended layout with an EXIF chunk that turns it a
    quarter."""
    bits, count = 0, 0
    def put(value, length):
        nonlocal bits, count
        bits |= value << count
        count += length
    put(0x2F, 8)
    put(width - 1, 14)
    put(height - 1, 14)
    put(0, 1)  # no alpha
    put(0, 3)  # version
    put(0, 1)  # no transform
    put(0, 1)  # no colour cache
    put(0, 1)  # no meta prefix codes
    put(1, 1); put(1, 1); put(1, 1); put(0x20, 8); put(0xC0, 8)  # green: two 8-bit symbols
    for symbol in (0x80, 0x40, 0xFF, 0):  # red, blue, alpha, distance: one symbol each
        put(1, 1); put(0, 1); put(1, 1); put(symbol, 8)
    for y in range(height):
        for x in range(width):
            put((x + y) % 2, 1)
    data = bits.to_bytes((count + 7) // 8, "little")
    data += b"\0" * (len(data) % 2)
    body = b"VP8L" + struct.pack("<I", (count + 7) // 8) + data
    if exif:
        canvas = struct.pack("<I", width - 1)[:3] + struct.pack("<I", height - 1)[:3]
        body = b"VP8X" + struct.pack("<I", 10) + b"\x08\0\0\0" + canvas + body
        body += b"EXIF" + struct.pack("<I", len(EXIF_QUARTER_TURN)) + EXIF_QUARTER_TURN
    body = b"WEBP" + body
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pictures():
    rle = bytearray(rle8(12, 5))
    rle4 = bytes([12, 0x12, 0, 0, 0, 2, 3, 1, 4, 0x34, 0, 0, 0, 1])
    return {
        "picture/bgr24.bmp": bitmap(13, 7, 24),
        "picture/top_down.bmp": bitmap(9, 5, 24, top_down=True),
        "picture/palette8.bmp": bitmap(11, 6, 8),
        "picture/palette4.bmp": bitmap(11, 6, 4),
        "picture/mono.bmp": bitmap(19, 5, 1),
        "picture/masks16.bmp": bitmap(7, 4, 16, compression=3),
        "picture/v4_32.bmp": bitmap(6, 3, 32, info_size=108, compression=3),
        "picture/core24.bmp": bitmap(5, 4, 24, info_size=12),
        "picture/rle8.bmp": bitmap(12, 8, 8, compression=1, data=rle),
        "picture/rle4.bmp": bitmap(12, 6, 4, compression=2, data=rle4),
        "picture/grey.jpg": jpeg(24, 16, 1),
        "picture/colour.jpg": jpeg(40, 24, 3),
        "picture/restarts.jpg": jpeg(32, 16, 3, restart=3),
        "picture/progressive.jpg": jpeg(24, 24, 3, progressive=True),
        "picture/progressive_grey.jpg": jpeg(17, 9, 1, progressive=True),
        "picture/rgb.png": png(9, 5),
        "picture/palette.png": png(7, 4, palette=True),
        "picture/frames.gif": gif(6, 4),
        "picture/rgb.tif": tiff(5, 3, orientation=6),
        "picture/grey_big_endian.tif": tiff(6, 2, big_endian=True, grey=True),
        "picture/lossless.webp": webp(8, 6),
        "picture/turned.png": png(6, 4, exif=True),
        "picture/turned.webp": webp(7, 5, exif=True),
    }


def player_file(stub, picture, message=b"Good luck!", level=2, size=None, bitmap=0, placement=1, zoom=100,
                colour=0x808000):
    """A player file: stub, picture, and the 280-byte trailer (message with its terminator in 255 bytes,
    level byte, picture size, bitmap flag, placement, zoom, 4 reserved bytes, colour)."""
    trailer = message[:254].ljust(255, b"\0") + struct.pack("<b", level)
    trailer += struct.pack("<iiii", len(picture) if size is None else size, bitmap, placement, zoom)
    trailer += b"\0" * 4 + struct.pack("<I", colour)
    assert len(trailer) == 280
    return stub + picture + trailer


def player_files():
    stub = b"\x7fELF" + bytes(range(60))
    small = bitmap(5, 4, 24)
    return {
        "player_payload/bitmap": player_file(stub, small, bitmap=1),
        "player_payload/jpeg": player_file(stub, jpeg(24, 16, 3), message=b"x" * 254, level=4, zoom=150),
        "player_payload/no_payload": stub,
        "player_payload/negative_size": player_file(stub, small, size=-1),
        "player_payload/too_large": player_file(stub, small, size=len(small) + len(stub) + 1),
        "player_payload/zoom_zero": player_file(stub, small, zoom=0),
        "player_payload/no_terminator": player_file(stub, small, message=b"y" * 300)[:-280]
        + b"y" * 255 + player_file(stub, small)[-25:],
    }


seeds = {
    "saved_game/valid.mzk": saved_game(),
    # Level 4: 40-pixel grid steps.
    "saved_game/grid.mzk": saved_game(b"q.bmp", level=4, spare=0),
    "saved_game/grid_spare.mzk": saved_game(b"q.bmp", level=4, spare=30),
    # 170 x 130 at 125 %: 212 x 162 pixels.
    "saved_game/zoomed.mzk": saved_game(b"p.bmp", level=4, zoom=125),
    "best_times/table.ini": best_times(),
    "best_times/full.ini": best_times_near_limit(0),
    "best_times/almost_full.ini": best_times_near_limit(20),
    "best_times/room_for_one.ini": best_times_near_limit(60),
}
seeds.update(pictures())
seeds.update(player_files())
for name, data in seeds.items():
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
