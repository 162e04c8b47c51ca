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

from desktop_session import Session, cardinals, wait_for, write_bitmap, write_settings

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

        def fitted(window):
            """True once the window's frame fills the work area: the program fits the window again
            when the window manager has framed it, and the client area moves until then."""
            extents = cardinals(run("xprop", "-id", window, "_NET_FRAME_EXTENTS"))
            work = cardinals(run("xprop", "-root", "_NET_WORKAREA"))[:4]
            if len(extents) != 4 or len(work) != 4:
                return False
            x, y, width, height = session.client_geometry(window)
            left, right, top, bottom = extents
            return (x - left, y - top, width + left + right, height + top + bottom) == tuple(work)

        def play_area(window):
            """The play area's top left on the screen and its background pixel: the first background
            pixels along the bottom row and the right column of the client area, which the pieces
            never reach."""
            x, y, width, height = session.client_geometry(window)
            background = session.pixels(x + width - 3, y + height - 60, 1, 1)
            row = session.pixels(x, y + height - 60, width, 1)
            left = next(i for i in range(width) if row[i * 4:i * 4 + 4] == background)
            column = session.pixels(x + width - 3, y, 1, height)
            top = next(i for i in range(height) if column[i * 4:i * 4 + 4] == background)
            return (x + left, y + top), background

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

        def wait_game(window, box=(0, 0)):
            """Waits until the game in the window takes the mouse, and returns the play area's top
            left. The window shows, active, while the picture is still read (a press then is
            dropped) and before the progress window appears; a piece in the given box of the grid
            shows that the cut is over. The window is fitted to its frame first, which moves the
            area."""
            def ready():
                if viewable("Rendering") or not session.active(window) or not fitted(window):
                    return None
                origin, background = play_area(window)
                return session.pixels(*cell(origin, *box), 1, 1) != background and origin
            return wait_for("the game to show its pieces", ready, 60)

        # First run: three pieces dragged down to the free area, the third by the right button
        # sent to the second screen.
        mosvik = start(picture)
        window = main_window()
        origin = wait_game(window)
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
        def question():
            # Both windows have the same title; the box is the one kept for the main window.
            shown = viewable("^Mosvik$")
            boxes = [w for w in shown if "#" in run("xprop", "-id", w, "WM_TRANSIENT_FOR")]
            return len(shown) == 2 and len(boxes) == 1 and ([w for w in shown if w not in boxes][0], boxes[0])

        window, box = wait_for("the recovery question", question, 30)
        run("xdotool", "windowactivate", "--sync", box)
        run("xdotool", "key", "Return")
        wait_for("the restored game", lambda: len(viewable("^Mosvik$")) == 1, 30)
        # The first three boxes were emptied before the kill.
        wait_game(window, (3, 0))
        saved = os.path.join(session.home, "saved.mzk")
        run("xdotool", "key", "ctrl+s")
        dialog = wait_for("the Save dialog", lambda: viewable("^Save Game$"), 20)[0]
        # Typed keys go to the window that has the keyboard, which a new window gets a little
        # after it shows.
        wait_for("the Save dialog to be active", lambda: session.active(dialog), 20)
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

        # A clean exit (saved, nothing to ask), then a start that asks nothing. The window manager
        # closes the active window, which is the main one again only a little after the dialog went.
        wait_for("the main window to be active", lambda: session.active(window), 20)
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
        area = wait_game(window)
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
