#!/usr/bin/env python3
"""Composes the five default tracks of the playlist and writes them as Standard MIDI Files.

    python3 tools/make_music.py [--out data/music] [--compare data/music]

Each piece is written out below as its sections: a melody in scale degrees and one chord symbol
(or several, sharing the bar) per bar. The accompaniment is laid out from the chords by the piece's
own pattern (waltz, nocturne, pastoral, folk, harp). The output depends on nothing but this file,
so running it again gives the same bytes; --compare checks that the files in a folder are those
bytes.

Melody tokens: DEGREE[accidental][octave marks]:BEATS, where DEGREE is 1-7 in the piece's key
(natural minor for minor keys), the accidental '#' or 'b', each "'" one octave up and each ","
one octave down; 'r:BEATS' is a rest and '_:BEATS' holds the note before. Beats are quarter notes.
Chord symbols are Roman numerals on the same scale: upper case major, lower case minor, 'o'
diminished, a trailing '7' adds the seventh (minor seventh, or major with 'maj7'), 'b'/'#' before
the numeral moves the root, and '/X' makes it the dominant of X ('V7/vi').
"""

import argparse
import os
import struct
import sys

DIVISION = 480  # ticks a quarter note

MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]
ROMAN = {"i": 1, "ii": 2, "iii": 3, "iv": 4, "v": 5, "vi": 6, "vii": 7}


# ---------------------------------------------------------------- MIDI file writing

def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_chunk(events):
    """events: (tick, order, bytes); order puts note-offs before note-ons at the same tick."""
    data = bytearray()
    now = 0
    for tick, _, payload in sorted(events, key=lambda e: (e[0], e[1])):
        data += variable_length(tick - now) + payload
        now = tick
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def meta(kind, payload):
    return bytes([0xFF, kind]) + variable_length(len(payload)) + payload


def midi_file(tracks):
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), DIVISION)
    return header + b"".join(track_chunk(t) for t in tracks)


# ---------------------------------------------------------------- harmony and melody

class Key:
    def __init__(self, tonic, minor=False):
        self.tonic = tonic  # MIDI note of degree 1 in the melody's home octave
        self.scale = MINOR if minor else MAJOR
        self.minor = minor

    def degree(self, number, accidental=0, octave=0):
        steps, index = divmod(number - 1, 7)
        return self.tonic + 12 * (octave + steps) + self.scale[index] + accidental


def parse_melody_token(token, key):
    what, beats = token.split(":")
    beats = float(beats)
    if what in ("r", "_"):
        return what, beats
    number = int(what[0])
    accidental = what.count("#") - what.count("b")
    octave = what.count("'") - what.count(",")
    return key.degree(number, accidental, octave), beats


def chord_tones(symbol, key):
    """Returns (root pitch class, pitch classes of the chord, root first)."""
    target = None
    if "/" in symbol:
        symbol, target = symbol.split("/")
    shift = 0
    while symbol[0] in "b#":
        shift += -1 if symbol[0] == "b" else 1
        symbol = symbol[1:]
    seventh = None
    if symbol.endswith("maj7"):
        symbol, seventh = symbol[:-4], 11
    elif symbol.endswith("7"):
        symbol, seventh = symbol[:-1], 10
    diminished = symbol.endswith("o")
    if diminished:
        symbol = symbol[:-1]
        if seventh == 10:
            seventh = 10  # half-diminished
    numeral = symbol.lower()
    major = symbol.isupper()
    root = key.degree(ROMAN[numeral]) + shift
    if target is not None:
        root = key.degree(ROMAN[target.lower()]) + 7
    third = 4 if major else 3
    fifth = 6 if diminished else 7
    intervals = [0, third, fifth] + ([seventh] if seventh is not None else [])
    return root % 12, [(root + i) % 12 for i in intervals]


def place(pitch_class, low):
    """The pitch of pitch_class in the octave starting at low."""
    return low + (pitch_class - low) % 12


# ---------------------------------------------------------------- accompaniment patterns
# A pattern lists for one bar (offset in beats, length in beats, part, role); the chord sounding at
# the offset decides the pitches. Roles: "root", "fifth" (bass, in the bass range), "chord" (every
# tone of the chord voiced upwards from the part's low note) and "arp:k" (k-th note of the chord's
# arpeggio). Parts named "pad" instead hold the chord for as long as it lasts.

def arpeggio(root, tones, low):
    bass = place(root, low)
    third, fifth = tones[1], tones[2]
    top = tones[3] if len(tones) > 3 else fifth
    return [bass, place(fifth, bass), bass + 12, place(third, bass + 12), place(top, bass + 12),
            bass + 24, place(third, bass + 24)]


def waltz_pattern(beats):
    return [(0, 1, "bass", "root"), (1, 0.7, "piano", "chord"), (2, 0.7, "piano", "chord")]


def nocturne_pattern(beats):
    order = [0, 1, 2, 3, 4, 3, 2, 1]
    return [(i * 0.5, 0.5, "left", "arp:%d" % k) for i, k in enumerate(order)]


def pastoral_pattern(beats):
    order = [0, 1, 2, 3, 2, 1]
    return [(i * 0.5, 0.5, "harp", "arp:%d" % k) for i, k in enumerate(order)] + [
        (0, 1.5, "bass", "root"), (1.5, 1.5, "bass", "fifth")]


def folk_pattern(beats):
    return [(0, 1, "bass", "root"), (2, 1, "bass", "fifth"),
            (0, 0.9, "guitar", "low"), (1, 0.45, "guitar", "chord"), (1.5, 0.45, "guitar", "chord"),
            (2, 0.9, "guitar", "fifth"), (3, 0.45, "guitar", "chord"), (3.5, 0.45, "guitar", "chord")]


def harp_pattern(beats):
    order = [0, 1, 2, 3, 4, 3, 2, 1]
    return [(i * 0.5, 0.5, "harp", "arp:%d" % k) for i, k in enumerate(order)]


# ---------------------------------------------------------------- a piece

class Piece:
    def __init__(self, name, key, beats_per_bar, tempo, parts, pattern, key_signature, meter, pedal=None):
        self.name = name
        self.key = key
        self.beats = beats_per_bar
        self.tempo = tempo
        self.parts = parts  # name: (channel, program, volume, pan, velocity, low note)
        self.pattern = pattern
        self.key_signature = key_signature  # (sharps or -flats, minor)
        self.meter = meter  # (numerator, denominator)
        self.sections = {}
        self.pedal = pedal  # the part whose notes ring on, as with a held sustain pedal, for each chord

    def section(self, name, melody, chords):
        bars_melody = [b.split() for b in melody.split("|")]
        bars_chords = [b.split() for b in chords.split("|")]
        if len(bars_melody) != len(bars_chords):
            raise ValueError("%s %s: %d melody bars, %d chord bars" % (self.name, name, len(bars_melody),
                                                                      len(bars_chords)))
        for number, bar in enumerate(bars_melody, 1):
            total = sum(float(t.split(":")[1]) for t in bar)
            if abs(total - self.beats) > 1e-9:
                raise ValueError("%s %s bar %d: %g beats" % (self.name, name, number, total))
        self.sections[name] = (bars_melody, bars_chords)

    def render(self, form):
        notes = {part: [] for part in self.parts}  # part: (start beat, beats, pitch, velocity)
        tempi = [(0.0, self.tempo)]
        at = 0.0
        for name, options in form:
            melody_bars, chord_bars = self.sections[name]
            voice = options.get("voice", "melody")
            octave = options.get("octave", 0)
            loud = options.get("loud", 1.0)
            for bar_index, (melody, chords) in enumerate(zip(melody_bars, chord_bars)):
                last_bar = name == form[-1][0] and bar_index == len(melody_bars) - 1 and options.get("end")
                self.lay_melody(notes[voice], melody, at, octave, loud, last_bar, voice)
                self.lay_chords(notes, chords, at, loud, last_bar)
                at += self.beats
            if options.get("rit"):
                # Slows over the last two bars of the section, beat by beat, to two thirds.
                start = at - 2 * self.beats
                steps = int(2 * self.beats)
                for step in range(steps):
                    tempi.append((start + step, self.tempo * (1 - (step + 1) / (steps + 1) / 3)))
        return notes, tempi, at

    def lay_melody(self, out, melody, at, octave, loud, last_bar, voice):
        velocity = self.parts[voice][4] * loud
        position = at
        for token in melody:
            pitch, beats = parse_melody_token(token, self.key)
            if pitch == "_" and out:
                start, length, held, vel = out[-1]
                out[-1] = (start, length + beats, held, vel)
            elif pitch not in ("r", "_"):
                accent = 1.08 if (position - at) % self.beats == 0 else 1.0
                length = beats * (1.5 if last_bar else 0.96)
                out.append((position, length, pitch + 12 * octave, min(127, int(velocity * accent))))
            position += beats

    def lay_chords(self, notes, chords, at, loud, last_bar):
        slot = self.beats / len(chords)
        parsed = [chord_tones(c, self.key) for c in chords]
        for part, (channel, program, volume, pan, velocity, low) in self.parts.items():
            if part == "pad":
                for index, (root, tones) in enumerate(parsed):
                    length = slot * (1.5 if last_bar else 1.0)
                    for tone in tones[:4]:
                        notes[part].append((at + index * slot, length, place(tone, low), int(velocity * loud)))
        if self.pedal:
            for index in range(len(parsed)):
                length = slot * (1.5 if last_bar else 1.0)
                notes[self.pedal].append((at + index * slot + 0.05, length - 0.08, "pedal", 0))
        if last_bar:
            # The last chord rings on: one stroke, held.
            root, tones = parsed[-1]
            for part, role in (("bass", "root"), (self.lead_accompaniment(), "chord")):
                if part in self.parts:
                    low = self.parts[part][5]
                    pitches = [place(root, low)] if role == "root" else [place(t, low) for t in tones]
                    if part in ("left", "harp"):
                        pitches = arpeggio(root, tones, low)[:5]
                    for n, pitch in enumerate(pitches):
                        notes[part].append((at + 0.1 * n * (part in ("left", "harp")), self.beats * 1.5, pitch,
                                            int(self.parts[part][4] * loud)))
            return
        for offset, length, part, role in self.pattern(self.beats):
            root, tones = parsed[min(int(offset // slot), len(parsed) - 1)]
            low = self.parts[part][5]
            accent = 1.1 if offset == 0 else 1.0
            velocity = int(self.parts[part][4] * loud * accent)
            if role == "root":
                pitches = [place(root, low)]
            elif role == "fifth":
                pitches = [place(tones[2], place(root, low))]
            elif role == "low":
                pitches = [place(root, low)]
            elif role == "chord":
                pitches = [place(t, low + 7) for t in tones]
            else:
                pitches = [arpeggio(root, tones, low)[int(role.split(":")[1])]]
            for pitch in pitches:
                notes[part].append((at + offset, length, pitch, velocity))

    def lead_accompaniment(self):
        for part in ("piano", "left", "harp", "guitar"):
            if part in self.parts:
                return part
        return "pad"

    def midi(self, form):
        notes, tempi, end = self.render(form)
        last = max(start + length for part in notes.values() for start, length, _, _ in part)
        end_tick = int(round((last + 2) * DIVISION))

        def tick(beat):
            return int(round(beat * DIVISION))

        conductor = [(0, 0, meta(0x03, self.name.encode("ascii")))]
        numerator, denominator = self.meter
        conductor.append((0, 0, meta(0x58, bytes([numerator, denominator.bit_length() - 1, 24, 8]))))
        sharps, minor = self.key_signature
        conductor.append((0, 0, meta(0x59, struct.pack(">bB", sharps, minor))))
        for beat, bpm in tempi:
            conductor.append((tick(beat), 1, meta(0x51, struct.pack(">I", int(60000000 / bpm))[1:])))
        conductor.append((end_tick, 9, meta(0x2F, b"")))
        tracks = [conductor]
        for part, (channel, program, volume, pan, velocity, low) in self.parts.items():
            events = [(0, 0, meta(0x03, part.encode("ascii"))),
                      (0, 1, bytes([0xC0 | channel, program])),
                      (0, 1, bytes([0xB0 | channel, 7, volume])),
                      (0, 1, bytes([0xB0 | channel, 10, pan])),
                      (0, 1, bytes([0xB0 | channel, 91, 60])),
                      (0, 1, bytes([0xB0 | channel, 93, 10]))]
            for start, length, pitch, vel in notes[part]:
                begin, finish = tick(start), tick(start + length)
                if pitch == "pedal":
                    events.append((begin, 4, bytes([0xB0 | channel, 64, 127])))
                    events.append((finish, 1, bytes([0xB0 | channel, 64, 0])))
                    continue
                events.append((begin, 3, bytes([0x90 | channel, pitch, max(1, min(127, vel))])))
                events.append((finish, 2, bytes([0x80 | channel, pitch, 0])))
            events.append((end_tick, 9, meta(0x2F, b"")))
            tracks.append(events)
        return midi_file(tracks)


# ---------------------------------------------------------------- the five pieces
# Parts: name: (channel, General MIDI program, volume, pan, velocity, lowest note of its range).

def waltz():
    piece = Piece("Mosvik 1: Waltz in G", Key(67), 3, 120, {
        "melody": (0, 71, 100, 60, 82, 0),    # clarinet
        "flute": (1, 73, 96, 70, 78, 0),
        "strings": (2, 48, 100, 64, 76, 0),
        "piano": (3, 0, 90, 72, 50, 55),
        "bass": (4, 45, 100, 56, 76, 36),     # pizzicato strings
        "pad": (5, 49, 80, 64, 34, 55),       # slow strings
    }, waltz_pattern, (1, 0), (3, 4))
    piece.section("intro", "r:3 | r:3 | r:3 | r:3", "I | I | V7 | V7")
    piece.section("A",
                  "5,:1 1:1 3:1 | 5:2 3:1 | 4:2 6:1 | 1':2 6:1 | 5:2 3:1 | 1:1 3:1 6:1 | 2:1 4#:1 6:1 | 5:3 |"
                  "5,:1 1:1 3:1 | 5:2 3:1 | 4:2 6:1 | 1':2 6:1 | 5:1 1':1 5:1 | 6:1 4:1 2:1 | 2:1 7,:1 4:1 | 1:3",
                  "I | I | IV | IV | I | vi | V/V | V | I | I | IV | IV | I | ii | V7 | I")
    piece.section("B",
                  "6,:1 7,:1 1:1 | 3:2 1:1 | 2:1 3:1 4:1 | 6:2 4:1 | 3:1 5#:1 7:1 | 2':2 7:1 | 1':1 7:1 6:1 | 6:3 |"
                  "1':1 6:1 4:1 | 1:2 4:1 | 5:1 3:1 1:1 | 6,:2 1:1 | 2:1 4:1 6:1 | 6:2 4#:1 | 5:2 4:1 |"
                  "2:1 7,:1 5,:1",
                  "vi | vi | ii | ii | V7/vi | V7/vi | vi | vi | IV | IV | I | vi | ii | V/V | V7 | V7")
    piece.section("coda", "1':2 6:1 | 4:2 6b:1 | 5:3 | 3:3 | 6:2 4:1 | 2:2 7,:1 | 1:3 | _:3",
                  "IV | iv | I | I | IV | V7 | I | I")
    return piece, [("intro", {}), ("A", {}), ("A", {"voice": "flute"}), ("B", {}), ("B", {"voice": "strings"}),
                   ("A", {}), ("coda", {"rit": True, "end": True})]


def nocturne():
    piece = Piece("Mosvik 2: Nocturne in E flat", Key(63), 4, 60, {
        "melody": (0, 0, 120, 70, 96, 0),     # piano, right hand
        "left": (1, 0, 112, 58, 66, 39),      # piano, left hand
    }, nocturne_pattern, (-3, 0), (4, 4), pedal="left")
    piece.section("intro", "r:4 | r:4", "I | I")
    piece.section("A", "5:2 3':1.5 2':0.5 | 1':2 5:2 | 6:1.5 1':0.5 4':1.5 3':0.5 | 4':1 3':1 2':2 |"
                       "5:2 3':1.5 2':0.5 | 1':1.5 7:0.5 1':1 3':1 | 4':1.5 3':0.5 2':1 7:1 | 1':4",
                  "I | I | IV | ii7 V7 | I | vi | ii7 V7 | I")
    piece.section("A2", "5:2 3':1.5 2':0.5 | 1':2 5:2 | 6:1.5 1':0.5 4':1.5 3':0.5 | 4':1 3':1 2':2 |"
                        "5:1 6:0.5 7:0.5 1':1 3':1 | 6':2 4':1 1':1 | 5':1 3':1 2':2 | 1':3 r:1",
                  "I | I | IV | ii7 V7 | I | IV | I V7 | I")
    piece.section("B", "3':2 1':1 6:1 | 2':1 7:1 5#:1 7:1 | 6:1 7:1 1':2 | 4':2 3':1 2':1 |"
                       "1':2 6:1 4:1 | 4:1 5:1 6:1 7:1 | 1':1 3':1 5':1 3':1 | 2':2 4':1 7:1",
                  "vi | V7/vi | vi | IV | ii7 | V7 | I | V7")
    piece.section("coda", "6:2 1':2 | 6b:2 4:2 | 3:2 5:2 | 1':4", "IV | iv | I | I")
    return piece, [("intro", {}), ("A", {}), ("A2", {}), ("B", {}), ("A2", {}),
                   ("coda", {"rit": True, "end": True})]


def pastoral():
    piece = Piece("Mosvik 3: Pastoral in F", Key(65), 3, 72, {
        "melody": (0, 73, 100, 70, 80, 0),    # flute
        "oboe": (1, 68, 100, 60, 80, 0),
        "pad": (2, 48, 78, 64, 40, 53),       # strings
        "harp": (3, 46, 96, 80, 54, 41),
        "bass": (4, 42, 90, 48, 52, 36),      # cello
    }, pastoral_pattern, (-1, 0), (6, 8))
    piece.section("intro", "r:3 | r:3", "I | V7")
    piece.section("A", "5:1 6:0.5 5:1 3:0.5 | 1':1.5 5:1.5 | 6:1 1':0.5 6:1 4:0.5 | 5:3 |"
                       "5:1 6:0.5 5:1 3:0.5 | 4:1 6:0.5 2':1.5 | 1':1 7:0.5 2':1 7:0.5 | 1':3",
                  "I | I | IV | V | I | ii | V7 | I")
    piece.section("A2", "5:1 6:0.5 5:1 3:0.5 | 1':1.5 5:1.5 | 6:1 1':0.5 6:1 4:0.5 | 5:3 |"
                        "3':1 2':0.5 1':1 6:0.5 | 4:1.5 6:1.5 | 5:1 2:0.5 4:1 7,:0.5 | 1:3",
                  "I | I | IV | V | vi | IV | V7 | I")
    piece.section("B", "6:1.5 1':1.5 | 3':1 2':0.5 1':1.5 | 2':1.5 6:1.5 | 7:1 1':0.5 2':1.5 |"
                       "1':1 6:0.5 4:1 6:0.5 | 5:1.5 3:1.5 | 4:1 6:0.5 1':1 6:0.5 | 5:1.5 r:1.5",
                  "vi | vi | ii | V | IV | I | ii7 | V7")
    piece.section("coda", "6:3 | 7:1.5 2':1.5 | 1':3 | _:3", "IV | V7 | I | I")
    return piece, [("intro", {}), ("A", {}), ("A2", {}), ("B", {}), ("B", {"voice": "oboe"}), ("A", {}),
                   ("A2", {}), ("coda", {"rit": True, "end": True})]


def folk_tune():
    piece = Piece("Mosvik 4: Folk tune in D minor", Key(62, minor=True), 4, 104, {
        "melody": (0, 40, 92, 66, 72, 0),     # violin
        "recorder": (1, 74, 100, 60, 84, 0),
        "guitar": (2, 24, 100, 76, 56, 43),   # nylon-string guitar
        "bass": (3, 32, 100, 52, 72, 33),     # acoustic bass
    }, folk_pattern, (-1, 1), (4, 4))
    piece.section("intro", "r:4 | r:4", "i | i")
    piece.section("A", "5:1 1':0.5 7:0.5 1':1 5:1 | 4:0.5 5:0.5 6#:1 5:1 4:1 | 3:1 5:0.5 7:0.5 5:1 3:1 |"
                       "2:1 3:0.5 2:0.5 7,:2 | 5:1 1':0.5 7:0.5 1':1 5:1 | 4:0.5 5:0.5 6#:1 5:1 4:1 |"
                       "5:1 2:0.5 3:0.5 2:1 7#,:1 | 1:3 r:1",
                  "i | IV | III | VII | i | IV | V | i")
    piece.section("B", "3':1 5':0.5 3':0.5 7:1 5:1 | 7:1 2':0.5 7:0.5 4:1 2':1 | 1':1 3':0.5 1':0.5 5:1 1':1 |"
                       "2':1.5 1':0.5 7#:2 | 3':1 5':0.5 3':0.5 7:1 5:1 | 7:1 2':0.5 7:0.5 4:1 5:1 |"
                       "6:1 4:1 5:1 7#:1 | 1':3 r:1",
                  "III | VII | i | V | III | VII | iv V | i")
    piece.section("ending", "6:1 4:1 2:1 7#,:1 | 1:4", "iv V | i")
    return piece, [("intro", {}), ("A", {}), ("A", {}), ("B", {}), ("B", {}),
                   ("A", {"voice": "recorder"}), ("A", {"voice": "recorder"}), ("B", {}),
                   ("B", {"voice": "recorder"}), ("ending", {"rit": True, "end": True})]


def harp_song():
    piece = Piece("Mosvik 5: Song for guitar and harp in A", Key(57), 4, 76, {
        "melody": (0, 24, 104, 56, 78, 0),    # nylon-string guitar
        "vibes": (1, 11, 96, 72, 74, 0),      # vibraphone
        "harp": (2, 46, 110, 76, 62, 45),
        "pad": (3, 89, 80, 64, 40, 52),       # warm pad
    }, harp_pattern, (3, 0), (4, 4), pedal="harp")
    piece.section("intro", "r:4 | r:4", "I | IV")
    piece.section("A", "3':1.5 2':0.5 1':1 5:1 | 6:1.5 1':0.5 4':2 | 3':1 5':1 3':1 2':1 | 2':3 r:1 |"
                       "1':1.5 7:0.5 6:1 1':1 | 4':1.5 3':0.5 2':1 1':1 | 2':2 7:1 5:1 | 1':4",
                  "I | IV | I | V | vi | IV | ii V7 | I")
    piece.section("B", "3':2 6':2 | 5':1.5 3':0.5 7:2 | 4':1 6':1 4':1 1':1 | 3':3 r:1 |"
                       "2':1 4':1 6':1 4':1 | 6':2 4#':2 | 5':1 4':1 2':1 7:1 | 5:4",
                  "vi | iii | IV | I | ii | V/V | V7 | V7")
    piece.section("coda", "6:2 4':2 | 4':2 6b:2 | 3':4 | 1':4", "IV | iv | I | I")
    return piece, [("intro", {}), ("A", {}), ("A", {"voice": "vibes"}), ("B", {}), ("A", {}), ("B", {}),
                   ("A", {"voice": "vibes"}), ("coda", {"rit": True, "end": True})]


PIECES = [("mosvik1.mid", waltz), ("mosvik2.mid", nocturne), ("mosvik3.mid", pastoral),
          ("mosvik4.mid", folk_tune), ("mosvik5.mid", harp_song)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data",
                                                      "music"), help="folder to write the files into")
    parser.add_argument("--compare", help="after writing, fail unless this folder holds the same files")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    stale = []
    for name, compose in PIECES:
        piece, form = compose()
        data = piece.midi(form)
        with open(os.path.join(args.out, name), "wb") as out:
            out.write(data)
        if args.compare:
            try:
                with open(os.path.join(args.compare, name), "rb") as kept:
                    if kept.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
    if stale:
        print("Out of date in %s (run tools/make_music.py): %s" % (args.compare, ", ".join(stale)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
