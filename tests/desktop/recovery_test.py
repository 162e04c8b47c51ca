#!/usr/bin/env python3
"""Runs mosvik under Xvfb with the openbox window manager and checks that a game in progress
outlives the program: a few pieces dragged, the program killed with SIGKILL, and the next start
offers the game and brings it back as it was (pieces, groups, screens, clock); a clean exit leaves
nothing to offer; SIGTERM keeps the game at once.

Usage: recovery_test.py /path/to/mosvik
"""
import os
import signal
import struct
import sys
import time

from desktop_session import Session, wait_for, write_bitmap, write_settings

WIDTH, HEIGHT = 1280, 1024
HEADER, RECORD = 272, 28
# Beginner: 96-pixel boxes laid out from (10, 10) of the play area, 5 pixels apart.
PIECE, GAP = 96, 5


def read_game(path):
    with open(path, "rb") as saved:
        data = saved.read()
    seconds = struct.unpack_from("<I", data, 264)[0]
    return data[:264], seconds, data[HEADER:]


def main():
    program = os.path.abspath(sys.argv[1])
    with Session(WIDTH, HEIGHT) as session:
        run = session.run
        picture = os.path.join(session.home, "picture.bmp")
        write_bitmap(picture, 600, 420, lambda x: (x * 7 % 256, x * 3 % 256, 128))
        write_settings(session.env["XDG_CONFIG_HOME"])
        kept = os.path.join(session.env["XDG_DATA_HOME"], "Corvane", "Mosvik", "recovery.mzk")
        runs = []

        def start(*args):
            mosvik = session.start([program, *args], log=f"mosvik{len(runs)}", cwd=session.home)
            runs.append(mosvik)
            return mosvik

        def fail(message):
            logs = "".join(session.output(f"mosvik{i}") for i in range(len(runs)))
            sys.exit(f"{message}; the program wrote:\n{logs}")

        def viewable(pattern):
            return [w for w in run("xdotool", "search", "--name", pattern).split()
                    if "IsViewable" in run("xwininfo", "-id", w)]

        def main_window():
            return wait_for("the main window", lambda: viewable("^Mosvik$"), 60)[0]

        def play_area(window):
            """The play area's top left on the screen: the first background pixels along the
            bottom row and the right column of the client area, which the pieces never reach."""
            x, y, width, height = session.client_geometry(window)
            background = session.pixels(x + width - 3, y + height - 60, 1, 1)
            row = session.pixels(x, y + height - 60, width, 1)
            left = next(i for i in range(width) if row[i * 4:i * 4 + 4] == background)
            column = session.pixels(x + width - 3, y, 1, height)
            top = next(i for i in range(height) if column[i * 4:i * 4 + 4] == background)
            return x + left, y + top

        def drag(start_at, end_at):
            run("xdotool", "mousemove", *map(str, start_at), "mousedown", "1")
            for step in range(1, 9):
                point = [a + (b - a) * step // 8 for a, b in zip(start_at, end_at)]
                run("xdotool", "mousemove", *map(str, point))
                time.sleep(0.02)
            run("xdotool", "mouseup", "1")

        def cell(origin, column, row):
            """The middle of the box laid out in the given column and row of the grid."""
            return (origin[0] + 10 + PIECE // 2 + column * (PIECE + GAP),
                    origin[1] + 10 + PIECE // 2 + row * (PIECE + GAP))

        def wait_cut(window):
            wait_for("the end of cutting", lambda: not viewable("Rendering"), 60)
            wait_for("the game to show", lambda: session.active(window), 20)

        # First run: three pieces dragged down to the free area, the third by the right button
        # sent to the second screen.
        mosvik = start(picture)
        window = main_window()
        wait_cut(window)
        origin = play_area(window)
        for column in range(2):
            drag(cell(origin, column, 0), (origin[0] + 300 + column * 120, origin[1] + 600))
        run("xdotool", "mousemove", *map(str, cell(origin, 2, 0)), "click", "3")
        wait_for("the recovery file", lambda: os.path.exists(kept), 20)

        def on_second_screen():
            _, _, pieces = read_game(kept)
            return [pieces[i + 20] for i in range(0, len(pieces), RECORD)].count(1)

        # The last change reaches the file a few seconds later; on a busy machine the program may
        # take longer to get there, so the file is watched rather than given a fixed time.
        end = time.monotonic() + 20
        while on_second_screen() != 1 and time.monotonic() < end:
            time.sleep(0.2)
        mosvik.kill()
        mosvik.wait()
        header, seconds, pieces = read_game(kept)
        screens = [pieces[i + 20] for i in range(0, len(pieces), RECORD)]
        if screens.count(1) != 1:
            fail(f"the kept game has {screens.count(1)} pieces on the second screen, not 1")
        print(f"killed with SIGKILL; the recovery file holds {len(pieces) // RECORD} pieces and {seconds} s")

        # Second run: the question, Yes, and the game as it was; saved to compare.
        mosvik = start()
        question = wait_for("the recovery question", lambda: len(viewable("^Mosvik$")) == 2 and viewable("^Mosvik$"), 30)
        window = main_window()
        box = [w for w in question if w != window] or question[1:]
        run("xdotool", "windowactivate", "--sync", box[0])
        run("xdotool", "key", "Return")
        wait_for("the restored game", lambda: len(viewable("^Mosvik$")) == 1, 30)
        wait_cut(window)
        time.sleep(2)
        saved = os.path.join(session.home, "saved.mzk")
        run("xdotool", "key", "ctrl+s")
        wait_for("the Save dialog", lambda: viewable("^Save Game$"), 20)
        run("xdotool", "type", "--delay", "20", saved)
        run("xdotool", "key", "Return")
        wait_for("the saved game", lambda: os.path.exists(saved), 20)
        header2, seconds2, pieces2 = read_game(saved)
        if (header2, pieces2) != (header, pieces):
            fail("the game brought back differs from the one kept")
        if not seconds <= seconds2 <= seconds + 60:
            fail(f"the clock went on from {seconds2} s, not from the kept {seconds} s")
        print(f"brought back: the same pieces, the clock at {seconds2} s")
        wait_for("the recovery file to go once saved", lambda: not os.path.exists(kept), 10)

        # A clean exit (saved, nothing to ask), then a start that asks nothing.
        run("xdotool", "key", "alt+F4")
        try:
            mosvik.wait(timeout=20)
        except Exception:
            fail("the program did not end on a clean exit")
        if mosvik.returncode != 0 or os.path.exists(kept):
            fail(f"the clean exit ended with {mosvik.returncode}, recovery file {os.path.exists(kept)}")
        mosvik = start()
        main_window()
        time.sleep(3)
        if len(viewable("^Mosvik$")) != 1:
            fail("a question came after a clean exit")
        mosvik.terminate()
        mosvik.wait()
        print("no question after a clean exit")

        # SIGTERM keeps the game at once, before the delayed write. The first drop is written at
        # once (nothing was written for 2 s); a second drop right after it waits for the delay,
        # so only the signal's own write can bring it into the file in time.
        mosvik = start(picture)
        window = main_window()
        wait_cut(window)
        area = play_area(window)
        drag(cell(area, 0, 0), (area[0] + 500, area[1] + 600))
        wait_for("the first drop in the recovery file", lambda: os.path.exists(kept), 20)
        _, _, first = read_game(kept)
        drag(cell(area, 1, 0), (area[0] + 620, area[1] + 600))
        # The signal must not overtake the drag's events, which a slow (sanitizer) build may
        # still be handling; the delayed write is still more than a second away.
        time.sleep(0.5)
        mosvik.send_signal(signal.SIGTERM)
        mosvik.wait(timeout=20)
        if mosvik.returncode != -signal.SIGTERM or not os.path.exists(kept):
            fail(f"after SIGTERM: ended with {mosvik.returncode}, recovery file {os.path.exists(kept)}")
        _, _, last = read_game(kept)
        if last == first:
            fail("after SIGTERM the recovery file does not hold the last drop")
        print("SIGTERM kept the game")


if __name__ == "__main__":
    main()
