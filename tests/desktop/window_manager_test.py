#!/usr/bin/env python3
"""Runs mosvik under Xvfb with the openbox window manager and checks where the window lies: the
whole frame inside the work area with the client area filling the rest, the full-screen command
covering the screen without a frame, and the way back.

Usage: window_manager_test.py /path/to/mosvik
"""
import os
import sys
import time

from desktop_session import Session, cardinals, wait_for

WIDTH, HEIGHT = 1280, 800


def main():
    program = os.path.abspath(sys.argv[1])
    with Session(WIDTH, HEIGHT) as session:
        run = session.run
        mosvik = session.start([program], log="mosvik", cwd=session.home)

        def window():
            # The viewable one: switching the frame makes Qt create the window anew.
            for w in run("xdotool", "search", "--name", "^Mosvik$").split():
                if "IsViewable" in run("xwininfo", "-id", w):
                    return w
            return None

        def settled(expect_frame, tries=100):
            # The window is fitted again once openbox reports its frame; wait until it stops moving.
            last = None
            for _ in range(tries):
                w = window()
                extents = cardinals(run("xprop", "-id", w, "_NET_FRAME_EXTENTS")) if w else []
                now = (w, session.client_geometry(w) if w else None, tuple(extents))
                if w and now == last and len(extents) == 4 and (any(extents) == expect_frame):
                    return now
                last = now
                time.sleep(0.2)
            if tries < 100:
                return None
            state = "running" if mosvik.poll() is None else f"ended with {mosvik.returncode}"
            sys.exit(f"the window never settled: {last}; mosvik {state}; it wrote:\n{session.output('mosvik')}")

        work = wait_for("the work area", lambda: cardinals(run("xprop", "-root", "_NET_WORKAREA"))[:4])
        wx, wy, ww, wh = work
        failures = []

        def frame_of(now):
            _, (x, y, width, height), (left, right, top, bottom) = now
            return x - left, y - top, width + left + right, height + top + bottom

        def placed(expect_frame, lies_right, seconds=30):
            # A window that stood still for a moment may still be on its way: a busy program fits it
            # again only once the window manager's reports have reached it. It is looked at until it
            # lies as it should, or the time is up.
            end = time.monotonic() + seconds
            now = settled(expect_frame)
            while not lies_right(now) and time.monotonic() < end:
                time.sleep(0.2)
                now = settled(expect_frame)
            return now

        def check_framed(when):
            now = placed(True, lambda now: frame_of(now) == (wx, wy, ww, wh))
            if frame_of(now) != (wx, wy, ww, wh):
                failures.append(f"{when}: frame {frame_of(now)} does not fill the work area {tuple(work)}")
            return now[0]

        def check_full(when):
            w, client, extents = placed(False, lambda now: now[1] == (0, 0, WIDTH, HEIGHT))
            if client != (0, 0, WIDTH, HEIGHT):
                failures.append(f"{when}: full screen client {client}, frame extents {extents}")
            return w

        def press_f12(w, expect_frame):
            # The window is shown anew after each switch and a key that reaches it before it has the
            # keyboard is lost: the key goes to the active window once it is ours, and again only
            # when nothing changed for a long while.
            for _ in range(3):
                run("xdotool", "windowactivate", w)
                wait_for("the window to be active", lambda: session.active(w))
                run("xdotool", "key", "--clearmodifiers", "F12")
                if settled(expect_frame, tries=60):
                    return
                w = window() or w

        w = wait_for("the main window", window)
        w = check_framed("at start")
        press_f12(w, False)
        w = check_full("full screen")
        press_f12(w, True)
        check_framed("back from full screen")
        if failures:
            sys.exit("\n".join(failures))
        print(f"window fits the {ww}x{wh} work area under openbox, before and after full screen")


if __name__ == "__main__":
    main()
