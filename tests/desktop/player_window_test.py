#!/usr/bin/env python3
"""Runs a player file under Xvfb with the openbox window manager and checks where its window lies:
the whole frame fills the work area, with the client area (all play area) filling the frame, once
the window has appeared and again once the puzzle is on it.

Usage: player_window_test.py /path/to/make_player_file /path/to/mosvik.e32
"""
import os
import sys
import time

from desktop_session import Session, cardinals, wait_for, write_bitmap

WIDTH, HEIGHT = 1280, 800
TITLE = "^Mosvik Lite Edition$"


def main():
    maker, stub = (os.path.abspath(a) for a in sys.argv[1:3])
    with Session(WIDTH, HEIGHT) as session:
        run = session.run
        picture = os.path.join(session.home, "picture.bmp")
        write_bitmap(picture, 400, 300, lambda x: (x * 5 % 256, x * 9 % 256, 90))
        player = os.path.join(session.home, "friend")
        # Level 1, no message: the start-up shows no box over the window.
        made = run(maker, stub, picture, player, "1", "")
        if not os.path.exists(player):
            sys.exit(f"no player file was written: {made}")
        process = session.start([player], log="player", cwd=session.home)

        def fail(message):
            state = "running" if process.poll() is None else f"ended with {process.returncode}"
            sys.exit(f"{message}; the player {state}; it wrote:\n{session.output('player')}")

        def window():
            for w in run("xdotool", "search", "--name", TITLE).split():
                if "IsViewable" in run("xwininfo", "-id", w):
                    return w
            return None

        def settled():
            # The window is fitted again once openbox reports its frame; wait until it stops moving.
            last = None
            for _ in range(100):
                w = window()
                extents = cardinals(run("xprop", "-id", w, "_NET_FRAME_EXTENTS")) if w else []
                now = (w, session.client_geometry(w) if w else None, tuple(extents))
                if w and now == last and len(extents) == 4 and any(extents):
                    return now
                last = now
                time.sleep(0.2)
            fail(f"the window never settled: {last}")

        work = wait_for("the work area", lambda: cardinals(run("xprop", "-root", "_NET_WORKAREA"))[:4])
        failures = []

        def check(when):
            w, (x, y, width, height), (left, right, top, bottom) = settled()
            frame = (x - left, y - top, width + left + right, height + top + bottom)
            if frame != tuple(work):
                failures.append(f"{when}: frame {frame} does not fill the work area {tuple(work)}")

        w = wait_for("the player's window", window)
        check("at start")
        # The puzzle is cut once the window has appeared; its pieces show on the teal play area.
        wait_for("the puzzle", lambda: pieces_shown(session, session.client_geometry(w)))
        check("with the puzzle")
        if failures:
            fail("\n".join(failures))
        print(f"the player's window fills the {work[2]}x{work[3]} work area under openbox")


def pieces_shown(session, client):
    # Every eighth pixel of every eighth row below the menu bar: the play area is painted teal
    # (0x008080, stored blue, green, red and a spare byte) and the pieces lie on it.
    x, y, width, height = client
    colours = set()
    for row in range(y + 40, y + height, 8):
        line = session.pixels(x, row, width, 1)
        colours.update(line[i:i + 3] == b"\x80\x80\x00" for i in range(0, len(line), 32))
    return colours == {True, False}


if __name__ == "__main__":
    main()
