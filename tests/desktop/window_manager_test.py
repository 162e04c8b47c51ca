#!/usr/bin/env python3
"""Runs mosvik under Xvfb with the openbox window manager and checks where the window lies: the
whole frame inside the work area with the client area filling the rest, the full-screen command
covering the screen without a frame, and the way back.

Usage: window_manager_test.py /path/to/mosvik
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1280, 800


def run(*args, env):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=20).stdout


def wait_for(what, condition, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    sys.exit(f"timed out waiting for {what}")


def free_display():
    for n in range(91, 140):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return f":{n}"
    sys.exit("no free X display")


def cardinals(text):
    return [int(v) for v in re.findall(r"-?\d+", text.split("=", 1)[1])] if "=" in text else []


def client_geometry(window, env):
    info = run("xwininfo", "-id", window, env=env)
    get = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
    return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")


def main():
    program = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (tools/install-deps.sh installs it)")
    home = tempfile.mkdtemp(prefix="mosvik-wm-")
    display = free_display()
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    processes = []
    try:
        processes.append(subprocess.Popen(["Xvfb", display, "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-nolisten", "tcp"],
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for("the X server", lambda: subprocess.run(["xprop", "-root"], env=env, capture_output=True).returncode == 0)
        processes.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for("openbox", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run("xprop", "-root", env=env))
        log = open(os.path.join(home, "mosvik.log"), "w")
        mosvik = subprocess.Popen([program], env=env, cwd=home, stdout=log, stderr=subprocess.STDOUT)
        processes.append(mosvik)

        def window():
            # The viewable one: switching the frame makes Qt create the window anew.
            for w in run("xdotool", "search", "--name", "^Mosvik$", env=env).split():
                if "IsViewable" in run("xwininfo", "-id", w, env=env):
                    return w
            return None

        def settled(expect_frame, tries=100):
            # The window is fitted again once openbox reports its frame; wait until it stops moving.
            last = None
            for _ in range(tries):
                w = window()
                extents = cardinals(run("xprop", "-id", w, "_NET_FRAME_EXTENTS", env=env)) if w else []
                now = (w, client_geometry(w, env) if w else None, tuple(extents))
                if w and now == last and len(extents) == 4 and (any(extents) == expect_frame):
                    return now
                last = now
                time.sleep(0.2)
            if tries < 100:
                return None
            state = "running" if mosvik.poll() is None else f"ended with {mosvik.returncode}"
            with open(os.path.join(home, "mosvik.log")) as output:
                sys.exit(f"the window never settled: {last}; mosvik {state}; it wrote:\n{output.read()}")

        work = wait_for("the work area", lambda: cardinals(run("xprop", "-root", "_NET_WORKAREA", env=env))[:4])
        wx, wy, ww, wh = work
        failures = []

        def check_framed(when):
            w, (x, y, width, height), (left, right, top, bottom) = settled(True)
            frame = (x - left, y - top, width + left + right, height + top + bottom)
            if frame != (wx, wy, ww, wh):
                failures.append(f"{when}: frame {frame} does not fill the work area {tuple(work)}")
            return w

        def check_full(when):
            w, client, extents = settled(False)
            if client != (0, 0, WIDTH, HEIGHT):
                failures.append(f"{when}: full screen client {client}, frame extents {extents}")
            return w

        def active(w):
            shown = re.search(r"0x[0-9a-f]+", run("xprop", "-root", "_NET_ACTIVE_WINDOW", env=env))
            return bool(shown) and int(shown.group(0), 16) == int(w)

        def press_f12(w, expect_frame):
            # The window is shown anew after each switch and a key that reaches it before it has the
            # keyboard is lost: the key goes to the active window once it is ours, and again only
            # when nothing changed for a long while.
            for _ in range(3):
                run("xdotool", "windowactivate", w, env=env)
                wait_for("the window to be active", lambda: active(w))
                run("xdotool", "key", "--clearmodifiers", "F12", env=env)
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
    finally:
        for p in reversed(processes):
            p.terminate()
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
