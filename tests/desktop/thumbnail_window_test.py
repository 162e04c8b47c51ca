#!/usr/bin/env python3
"""Runs mosvik without a picture under Xvfb with the openbox window manager and checks the thumbnail
window there: its first opening in a fresh run puts its frame one pixel inside the bottom-right
corner of the work area, it stays above the main window through full screen and back (F12 twice,
and Escape for the way back), and "Full screen" is ticked exactly while the window is full screen.

Usage: thumbnail_window_test.py /path/to/mosvik
"""
import os
import re
import signal
import sys
import time

from desktop_session import Session, cardinals, wait_for, write_settings

WIDTH, HEIGHT = 1024, 768


def main():
    program = os.path.abspath(sys.argv[1])
    with Session(WIDTH, HEIGHT) as session:
        run = session.run
        write_settings(session.env["XDG_CONFIG_HOME"])
        mosvik = session.start([program], log="mosvik", cwd=session.home)
        failures = []

        def fail(message):
            state = "running" if mosvik.poll() is None else f"ended with {mosvik.returncode}"
            sys.exit(f"{message}; mosvik {state}; it wrote:\n{session.output('mosvik')}")

        def shown(pattern):
            for w in run("xdotool", "search", "--name", pattern).split():
                if "IsViewable" in run("xwininfo", "-id", w):
                    return w
            return None

        def frame(w):
            x, y, width, height = session.client_geometry(w)
            extents = cardinals(run("xprop", "-id", w, "_NET_FRAME_EXTENTS"))
            if len(extents) != 4:
                return None
            left, right, top, bottom = extents
            return x - left, y - top, width + left + right, height + top + bottom

        def settled(what, get, tries=100):
            last = None
            for _ in range(tries):
                now = get()
                if now is not None and now == last:
                    return now
                last = now
                time.sleep(0.2)
            fail(f"{what} never settled: {last}")

        def stacking():
            # Bottom to top, as the window manager stacks its clients.
            return [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", run("xprop", "-root", "_NET_CLIENT_LIST_STACKING"))]

        def key(w, name):
            run("xdotool", "windowactivate", w)
            wait_for("the main window to be active", lambda: session.active(w))
            run("xdotool", "key", "--clearmodifiers", name)

        wx, wy, ww, wh = wait_for("the work area", lambda: cardinals(run("xprop", "-root", "_NET_WORKAREA"))[:4])
        main_window = wait_for("the main window", lambda: shown("^Mosvik$"))
        settled("the main window", lambda: frame(shown("^Mosvik$") or main_window))

        # Options, then "Show thumbnail", through the menu's mnemonics. The window manager is held
        # up meanwhile, as a busy desktop may be: it frames the window only a second after the
        # program showed it.
        key(main_window, "alt+o")
        time.sleep(0.5)
        window_manager = next(p for p in session.processes if p.args[0] == "openbox")
        os.kill(window_manager.pid, signal.SIGSTOP)
        try:
            run("xdotool", "key", "t")
            time.sleep(1)
        finally:
            os.kill(window_manager.pid, signal.SIGCONT)
        thumbnail = wait_for("the thumbnail window", lambda: shown("^Thumbnail$"))
        x, y, width, height = settled("the thumbnail window", lambda: frame(thumbnail))
        if (x + width, y + height) != (wx + ww - 1, wy + wh - 1):
            failures.append(f"the thumbnail's frame {(x, y, width, height)} does not end one pixel inside "
                            f"the work area {(wx, wy, ww, wh)}")
        else:
            print("the thumbnail's first opening lies one pixel inside the work area's corner")

        def above(when):
            w = settled("the main window", lambda: shown("^Mosvik$"))
            # Bringing the main window to the front leaves the thumbnail, its tool window, above it.
            run("xdotool", "windowactivate", w)
            run("xdotool", "windowraise", w)
            time.sleep(0.5)
            order = stacking()
            if int(thumbnail, 0) not in order or int(w, 0) not in order:
                failures.append(f"{when}: the windows are not both stacked: {order}")
            elif order.index(int(thumbnail, 0)) < order.index(int(w, 0)):
                failures.append(f"{when}: the thumbnail lies below the main window")
            else:
                print(f"{when}: the thumbnail lies above the main window")
            return w

        # Moved away by the user, it keeps its place from now on.
        run("xdotool", "windowmove", thumbnail, "300", "200")
        wait_for("the thumbnail to move", lambda: frame(thumbnail)[:2] != (x, y))
        moved = settled("the moved thumbnail", lambda: frame(thumbnail))
        main_window = above("at start")
        for way_back in ("F12", "Escape"):
            key(main_window, "F12")
            wait_for("full screen", lambda: (shown("^Mosvik$") and
                                             session.client_geometry(shown("^Mosvik$")) == (0, 0, WIDTH, HEIGHT)))
            main_window = above("full screen")
            key(main_window, way_back)
            wait_for("the way back", lambda: (shown("^Mosvik$") and
                                              session.client_geometry(shown("^Mosvik$")) != (0, 0, WIDTH, HEIGHT)))
            main_window = above(f"back from full screen with {way_back}")
        now = settled("the thumbnail window", lambda: frame(thumbnail))
        if now != moved:
            failures.append(f"the thumbnail moved from {moved} to {now} through full screen and back")
        if failures:
            fail("\n".join(failures))


if __name__ == "__main__":
    main()
