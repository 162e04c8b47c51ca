#!/usr/bin/env python3
"""Runs mosvik under Xvfb with the openbox window manager and plays without a pause, as a player
deep in a puzzle does: each piece held for 1.0 s while it moves, then dropped, and the next one
picked up 0.5 s later. Two things must hold however the rhythm falls against the program's timers:

- while the drags go on for 30 s, the recovery file is written again at least every 4 s (each
  write is a new file, which the test sees by polling it);
- a SIGKILL at a random moment loses no drop made 4 s or more before it (the kill table): every
  such piece lies in the recovery file where it was dropped.

Usage: recovery_steady_play_test.py /path/to/mosvik [seed]
"""
import os
import random
import struct
import subprocess
import sys
import threading
import time

from desktop_session import Session, wait_for, write_bitmap, write_settings

WIDTH, HEIGHT = 1280, 1024
HEADER, RECORD = 272, 28
# Beginner: 96-pixel boxes laid out from (10, 10) of the play area, 5 pixels apart.
PIECE, GAP = 96, 5
HOLD, BETWEEN = 1.0, 0.5
STEADY_SECONDS = 30.0
# No write may be further apart than this, and no drop this old may be lost.
LIMIT = 4.0
KILLS = 6


def box_centres(path):
    """The centres of the piece boxes the saved game at path holds, in play-area coordinates."""
    with open(path, "rb") as saved:
        data = saved.read()
    centres = []
    for at in range(HEADER, len(data) - RECORD + 1, RECORD):
        left, top, right, bottom = struct.unpack_from("<4h", data, at)
        centres.append(((left + right) // 2, (top + bottom) // 2))
    return centres


class WriteWatch:
    """Notes when the file at path is replaced, by polling it every few milliseconds: each write
    puts a new file there."""

    def __init__(self, path):
        self.path, self.times, self.stopped = path, [], False
        self.thread = threading.Thread(target=self.poll, daemon=True)
        self.thread.start()

    def poll(self):
        last = None
        while not self.stopped:
            try:
                info = os.stat(self.path)
                now = (info.st_ino, info.st_mtime_ns, info.st_size)
            except FileNotFoundError:
                now = None
            if now is not None and now != last:
                self.times.append(time.monotonic())
            last = now
            time.sleep(0.005)

    def stop(self):
        self.stopped = True
        self.thread.join()
        return self.times


def main():
    program = os.path.abspath(sys.argv[1])
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else random.randrange(1 << 30)
    chance = random.Random(seed)
    print(f"seed {seed}")
    with Session(WIDTH, HEIGHT) as session:
        run = session.run
        picture = os.path.join(session.home, "picture.bmp")
        write_bitmap(picture, 600, 420, lambda x: (x * 7 % 256, x * 3 % 256, 128))
        write_settings(session.env["XDG_CONFIG_HOME"])
        kept = os.path.join(session.env["XDG_DATA_HOME"], "Corvane", "Mosvik", "recovery.mzk")
        runs = []
        failures = []

        def fail(message):
            logs = "".join(session.output(f"mosvik{i}") for i in range(len(runs)))
            sys.exit(f"{message}; the program wrote:\n{logs}")

        def viewable(pattern):
            return [w for w in run("xdotool", "search", "--name", pattern).split()
                    if "IsViewable" in run("xwininfo", "-id", w)]

        def start():
            if os.path.exists(kept):
                os.remove(kept)
            mosvik = session.start([program, picture], log=f"mosvik{len(runs)}", cwd=session.home)
            runs.append(mosvik)
            window = wait_for("the main window", lambda: viewable("^Mosvik$"), 60)[0]
            wait_for("the end of cutting", lambda: not viewable("Rendering"), 60)
            wait_for("the game to show", lambda: session.active(window), 20)
            return mosvik, window

        def layout(window):
            """The play area's top left on the screen, the centres of the grid cells that hold a
            piece (row by row) and the free places to drop them below the grid, once the window
            shows the same twice in a row (under load it may still be settling)."""
            def look():
                x, y, width, height = session.client_geometry(window)
                background = session.pixels(x + width - 3, y + height - 60, 1, 1)
                row = session.pixels(x, y + height - 60, width, 1)
                left = next(i for i in range(width) if row[i * 4:i * 4 + 4] == background)
                column = session.pixels(x + width - 3, y, 1, height)
                top = next(i for i in range(height) if column[i * 4:i * 4 + 4] == background)
                origin = (x + left, y + top)
                area = (width - left, height - top)
                cells = []
                for r in range(area[1] // (PIECE + GAP)):
                    for c in range(area[0] // (PIECE + GAP)):
                        centre = (10 + PIECE // 2 + c * (PIECE + GAP), 10 + PIECE // 2 + r * (PIECE + GAP))
                        if session.pixels(origin[0] + centre[0], origin[1] + centre[1], 1, 1) != background:
                            cells.append(centre)
                return origin, area, cells

            seen = [None]

            def settled():
                now = look()
                same = now == seen[0] and now[2]
                seen[0] = now
                time.sleep(0.3)
                return now if same else None

            origin, area, cells = wait_for("the pieces to show", settled, 30)
            below = max(cy for _, cy in cells) + PIECE // 2 + 80
            # 115 pixels apart, so no dropped piece lies near enough to another to join it.
            places = [(70 + 115 * i, py) for py in range(below, area[1] - 80, 115)
                      for i in range((area[0] - 80) // 115)]
            return origin, cells, places

        def drag(origin, start_at, end_at):
            """Presses on start_at, moves to end_at over HOLD seconds and drops there, all in
            play-area coordinates; returns the moment of the drop."""
            steps = 8
            args = ["xdotool", "mousemove", str(origin[0] + start_at[0]), str(origin[1] + start_at[1]),
                    "mousedown", "1"]
            for step in range(1, steps + 1):
                point = [origin[i] + start_at[i] + (end_at[i] - start_at[i]) * step // steps for i in range(2)]
                args += ["sleep", f"{HOLD / steps:.3f}", "mousemove", *map(str, point)]
            args += ["mouseup", "1"]
            subprocess.run(args, env=session.env, timeout=20, check=True)
            return time.monotonic()

        def play(seconds, kill_at=None):
            """Starts the program and drags piece after piece in the steady rhythm on a thread of
            its own for about seconds; with kill_at, kills the program that many seconds after
            the first pick-up (its drop less HOLD), whatever the drags are doing then. Returns the program, the moment
            of the first pick-up, the drops made before the kill as (moment, place), and the
            moment of the kill (or of the end of dragging)."""
            mosvik, window = start()
            origin, cells, places = layout(window)
            drops, stop, short = [], threading.Event(), []
            began = time.monotonic()

            errors = []

            def drags():
                try:
                    for cell, place in zip(cells, places):
                        if stop.is_set() or time.monotonic() - began + HOLD > seconds:
                            return
                        drops.append((drag(origin, cell, place), place))
                        time.sleep(BETWEEN)
                    short.append(True)
                except Exception as error:  # a drag the program, once killed, never saw end
                    if not stop.is_set():
                        errors.append(repr(error))

            dragger = threading.Thread(target=drags, daemon=True)
            dragger.start()
            if kill_at is None:
                dragger.join()
                ended = time.monotonic()
            else:
                # Counted from the first drop, which a loaded machine may delay.
                first = wait_for("the first drop", lambda: drops and drops[0][0], 30)
                began = first - HOLD
                time.sleep(max(0.0, began + kill_at - time.monotonic()))
                mosvik.kill()
                ended = time.monotonic()
                mosvik.wait()
                stop.set()
                dragger.join()
            done = [(t, place) for t, place in drops if t < ended]
            if errors:
                fail(f"dragging failed: {errors[0]}")
            if short and kill_at is None:
                fail(f"only {len(done)} pieces to drag in {seconds} s ({len(cells)} in the grid,"
                     f" {len(places)} places to drop them)")
            return mosvik, began, done, ended

        def check_kill(label, killed_at, began, drops):
            """One row of the kill table: every drop LIMIT s older than the kill is in the file.
            A dropped piece is told by its box lying below the grid, where only drops put pieces;
            the file holds the first drops in order, so its count says which."""
            lowest = min(place[1] for _, place in drops) - 80 if drops else 0
            centres = box_centres(kept) if os.path.exists(kept) else []
            in_file = sum(1 for _, cy in centres if cy >= lowest)
            old = sum(1 for t, _ in drops if killed_at - t >= LIMIT)
            newest = "-" if in_file >= len(drops) else f"{killed_at - drops[in_file][0]:.2f}"
            print(f"{label:>6} {killed_at - began:8.2f} {len(drops):6} {old:8} {min(old, in_file):8}"
                  f" {in_file:7} {newest:>16}")
            if in_file < old:
                failures.append(f"{label}: {old - in_file} drops {LIMIT} s or more older than the kill are lost")

        # The steady run: writes watched, then killed at its end.
        watch = WriteWatch(kept)
        mosvik, began, drops, ended = play(STEADY_SECONDS)
        times = watch.stop()
        writes = [t for t in times if began <= t <= ended]
        first_drop = drops[0][0]
        marks = [first_drop] + [t for t in writes if t >= first_drop] + [ended]
        gaps = [b - a for a, b in zip(marks, marks[1:])]
        between = [b - a for a, b in zip(writes, writes[1:])]
        print(f"steady play: {len(drops)} drops in {ended - began:.1f} s (one every"
              f" {(drops[-1][0] - drops[0][0]) / (len(drops) - 1):.2f} s), {len(writes)} writes")
        print("seconds between writes: " + " ".join(f"{g:.2f}" for g in between))
        print(f"longest time without a write after the first drop: {max(gaps):.2f} s")
        if max(gaps) > LIMIT:
            failures.append(f"{max(gaps):.2f} s passed without a write during steady play")

        print("kill table (seconds from the first pick-up (first drop less 1 s); drops made, those 4 s older than the kill,"
              " of these in the file, all drops in the file, age of the newest drop not in the file)")
        print("   run  kill at  drops  4 s old  in file  in file  newest not kept")
        mosvik.kill()
        killed_at = time.monotonic()
        mosvik.wait()
        check_kill("steady", killed_at, began, drops)
        for kill in range(KILLS):
            moment = chance.uniform(2.0, 14.0)
            mosvik, began, drops, killed_at = play(moment + HOLD + BETWEEN, kill_at=moment)
            check_kill(str(kill + 1), killed_at, began, drops)
        if failures:
            fail("; ".join(failures))


if __name__ == "__main__":
    main()
