#!/usr/bin/env python3
"""Runs mosvik with a picture under Xvfb with the openbox window manager and checks how a game's
windows behave there: the progress window shown while the picture is cut is owned by the main
window (WM_TRANSIENT_FOR), and the clock in the status bar stands still while another program's
window is active and runs again once the main window is.

Usage: game_window_test.py /path/to/mosvik
"""
import os
import sys
import time

from desktop_session import Session, wait_for, write_bitmap, write_settings

# A big screen and the smallest pieces make cutting take long enough to find the progress window.
WIDTH, HEIGHT = 4096, 3072
PICTURE_WIDTH, PICTURE_HEIGHT = 3600, 2600
PROGRESS_TITLE = "Mosvik - Rendering Puzzle..."
PROGRESS_PATTERN = "^" + PROGRESS_TITLE.replace(".", r"\.") + "$"
# The first status panel, which shows the elapsed time, from the bottom left of the client area.
CLOCK_WIDTH, CLOCK_HEIGHT = 200, 18
# Longer than three of the clock's seconds.
STILL_SECONDS = 3.5


def main():
    program = os.path.abspath(sys.argv[1])
    with Session(WIDTH, HEIGHT, tools=("xmessage",)) as session:
        run = session.run
        picture = os.path.join(session.home, "picture.bmp")
        write_bitmap(picture, PICTURE_WIDTH, PICTURE_HEIGHT, lambda x: (x * 7 % 256, x * 3 % 256, 128))
        write_settings(session.env["XDG_CONFIG_HOME"], level=4, placement=2)
        mosvik = session.start([program, picture], log="mosvik", cwd=session.home)

        def fail(message):
            state = "running" if mosvik.poll() is None else f"ended with {mosvik.returncode}"
            sys.exit(f"{message}; mosvik {state}; it wrote:\n{session.output('mosvik')}")

        def shown(pattern):
            # Only a mapped window: Qt sets all of a window's properties before it maps it, and hidden
            # windows of the program may carry the same title.
            for w in run("xdotool", "search", "--name", pattern).split():
                if "IsViewable" in run("xwininfo", "-id", w):
                    return w
            return None

        # Looked for without pause while the picture is cut.
        progress, end = None, time.monotonic() + 90
        while not progress and time.monotonic() < end and mosvik.poll() is None:
            progress = shown(PROGRESS_PATTERN)
        if not progress:
            fail(f'no viewable "{PROGRESS_TITLE}" window was seen')
        owner = run("xprop", "-id", progress, "WM_TRANSIENT_FOR")
        window = shown("^Mosvik$")
        if not owner:
            fail("the progress window closed before its owner could be read")
        if "#" not in owner or window is None or int(owner.split("#")[1], 16) != int(window):
            fail(f"the progress window is not owned by the main window {window}: {owner.strip()}")
        print("the progress window is transient for the main window")

        # The game runs once the progress window is gone.
        wait_for("the end of cutting", lambda: not run("xdotool", "search", "--name", PROGRESS_PATTERN), 90)
        x, y, width, height = session.client_geometry(window)
        clock = lambda: session.pixels(x, y + height - CLOCK_HEIGHT, CLOCK_WIDTH, CLOCK_HEIGHT)

        # Away from the status bar, so the clock stays in sight.
        session.start(["xmessage", "-title", "Another program", "-geometry", "+1500+300", "Another program"])
        other = wait_for("the other window", lambda: run("xdotool", "search", "--name", "^Another program$").split())
        run("xdotool", "windowactivate", other[0])
        wait_for("the other window to be active", lambda: session.active(other[0]))
        # The program learns of the change a little later: the clock must come to a stop and stay.
        shown, since, end = clock(), time.monotonic(), time.monotonic() + 30
        while time.monotonic() - since < STILL_SECONDS:
            if time.monotonic() > end:
                fail("the clock went on for 30 s while another window was active")
            time.sleep(0.2)
            now = clock()
            if now != shown:
                shown, since = now, time.monotonic()
        print("the clock stands still while another window is active")

        run("xdotool", "windowactivate", window)
        wait_for("the main window to be active", lambda: session.active(window))
        stopped = clock()
        wait_for("the clock to run again once the main window is active", lambda: clock() != stopped, 10)
        print("the clock runs again once the main window is active")


if __name__ == "__main__":
    main()
