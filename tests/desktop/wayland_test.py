#!/usr/bin/env python3
"""Runs mosvik natively on a Wayland compositor (sway, headless) and checks that it is at home there:
it draws its pieces, a piece follows a drag of the pointer, the thumbnail window stays above the
main window (at start, after a dialog, in full screen and back), F12 and Escape enter and leave the
compositor's full-screen state, and after the output's scale changes from 1 to 2 the pieces are
drawn at the new scale (a picture zoomed out to half shows its full detail, pixel for pixel).

Usage: wayland_test.py /path/to/mosvik [--shots FOLDER]
With --shots, screenshots of each stage are saved there as PNG files.
"""
import os
import struct
import sys
import time

from desktop_session import wait_for, write_settings
from wayland_session import WaylandSession

WIDTH, HEIGHT = 1280, 800
PICTURE_WIDTH, PICTURE_HEIGHT = 480, 360
BACKGROUND = (0, 128, 128)  # the stored colour 0x808000, as (r, g, b)
# The picture: a checkerboard of one-pixel squares of two colours. Zoomed out to half it is cut from
# every second pixel, so the logical picture is of one colour; drawn at two device pixels per
# logical one it shows the whole checkerboard again.
EVEN, ODD = (200, 40, 60), (200, 40, 230)


def near(colour, wanted, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def picture_colour(colour):
    return near(colour, EVEN) or near(colour, ODD)


def write_checkerboard(path):
    row = bytes(v for x in range(PICTURE_WIDTH) for v in (EVEN if x % 2 == 0 else ODD)[::-1])
    shifted = row[3:] + row[:3]
    with open(path, "wb") as out:
        size = len(row) * PICTURE_HEIGHT  # rows of 480 pixels need no padding
        out.write(b"BM" + struct.pack("<IHHI", 54 + size, 0, 0, 54))
        out.write(struct.pack("<IiiHHIIiiII", 40, PICTURE_WIDTH, PICTURE_HEIGHT, 1, 24, 0, 0, 2835, 2835, 0, 0))
        for y in range(PICTURE_HEIGHT):
            out.write(row if y % 2 == 0 else shifted)


def outer(view):
    """The window with the compositor's title bar, in layout pixels."""
    r, title = view["rect"], view["deco_rect"]["height"]
    return r["x"], r["y"] - title, r["width"], r["height"] + title


def content(view):
    """The window's own area (without the compositor's title bar and border) in layout pixels."""
    r, w = view["rect"], view["window_rect"]
    return r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"]


def main():
    program = os.path.abspath(sys.argv[1])
    shots = sys.argv[sys.argv.index("--shots") + 1] if "--shots" in sys.argv else None
    with WaylandSession(WIDTH, HEIGHT) as session:
        write_settings(session.env["XDG_CONFIG_HOME"])
        picture = os.path.join(session.home, "checks.bmp")
        write_checkerboard(picture)
        session.give(session.home)
        # A desktop session says what it is; no X server is there to fall back to.
        env = dict(session.env, XDG_SESSION_TYPE="wayland")
        mosvik = session.start([session.reachable(program), picture], log="mosvik", env=env, cwd=session.home)
        step = [0]

        def fail(message):
            state = "running" if mosvik.poll() is None else f"ended with {mosvik.returncode}"
            sys.exit(f"{message}; mosvik {state}; it wrote:\n{session.output('mosvik')}\n"
                     f"sway wrote:\n{session.output('sway')[-3000:]}")

        def shot(name):
            session.point_away()
            time.sleep(0.3)
            step[0] += 1
            if shots:
                session.save_png(os.path.join(shots, f"wayland-{step[0]}-{name}.png"))
            return session.screenshot(os.path.join(session.home, "shot.ppm"))

        def settled_view(title, condition=lambda v: True, seconds=30):
            last, stable = None, 0
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                view = session.view(title)
                now = (view and condition(view)) and (view["rect"], view["window_rect"], view["fullscreen_mode"])
                stable = stable + 1 if now and now == last else 0
                if stable >= 3:
                    return view
                last = now
                time.sleep(0.2)
            fail(f"the window {title!r} never settled as expected: {session.view(title)}")

        def focus_main():
            session.command('[title="^Mosvik$"] focus')
            time.sleep(0.3)

        def thumbnail_shown(when):
            # The thumbnail's whole area shows the picture (one colour at half zoom): no piece, with
            # its bevel and the background between pieces, can cover it so. A slow program (the
            # sanitizer build) may take a while to paint.
            wrong, end = None, time.monotonic() + 30
            while time.monotonic() < end:
                x, y, w, h = content(settled_view("Thumbnail"))
                _, _, pixels = shot(when.replace(" ", "-"))
                f = int(session.outputs()[0]["scale"])  # screenshots are in device pixels
                wrong = [(px, py) for py in range(y * f, (y + h) * f, 2) for px in range(x * f, (x + w) * f, 2)
                         if not picture_colour(pixels[py][px])]
                if not wrong:
                    print(f"{when}: the thumbnail lies above the main window")
                    return
                time.sleep(1)
            fail(f"{when}: the thumbnail at {(x, y, w, h)} is covered ({len(wrong)} pixels are not the picture's)")

        # Natively on Wayland: the compositor shows an xdg-shell window (no X server is running).
        main_view = settled_view("Mosvik", lambda v: v["window_rect"]["height"] > 200)
        if main_view.get("shell") != "xdg_shell":
            fail(f"the main window is no Wayland window: {main_view.get('shell')}")
        work = session.message("get_workspaces")[0]["rect"]
        work = work["x"], work["y"], work["width"], work["height"]
        if outer(main_view) != work:
            fail(f"the main window {outer(main_view)} does not fill the work area {work}")
        print("the main window is a Wayland window filling the work area")

        # Resize, Zoom out 50%: the picture is cut again at half size, each piece of one colour.
        focus_main()
        session.key("-M", "alt", "r", "-m", "alt")
        time.sleep(0.5)
        session.key("5")
        mx, my, mw, mh = content(settled_view("Mosvik"))

        def find(predicate, box, pixels):
            for py in range(my + 40, my + mh - 40 - box, 4):
                for px in range(mx + 40, mx + mw - 40 - box, 4):
                    if all(predicate(pixels[py + dy][px + dx]) for dy in range(0, box, 2) for dx in range(0, box, 2)):
                        return px + box // 2, py + box // 2
            return None

        def zoomed_out():
            _, _, pixels = shot("start")
            piece = find(lambda c: near(c, EVEN), 12, pixels) or find(lambda c: near(c, ODD), 12, pixels)
            empty = find(lambda c: near(c, BACKGROUND), 140, pixels)
            return piece and empty and (piece, empty)

        piece, empty = wait_for("pieces of the half-size picture on the background", zoomed_out, seconds=60)
        print(f"pieces are drawn: one at {piece}")

        # A drag takes the piece along: the place it was dropped shows the picture.
        session.drag(piece, empty)
        wait_for(f"the piece dragged from {piece} to {empty}",
                 lambda: picture_colour(shot("after-drag")[2][empty[1]][empty[0]]), seconds=30)
        print("a drag moved the piece")

        # Options, Show thumbnail, through the menu's mnemonics.
        focus_main()
        session.key("-M", "alt", "o", "-m", "alt")
        time.sleep(0.5)
        session.key("t")
        thumbnail = settled_view("Thumbnail")
        if not thumbnail["floating"]:
            fail("the thumbnail is tiled beside the main window, not a tool window above it")
        focus_main()
        thumbnail_shown("at start, the main window active")

        # A dialog comes and goes (About, closed with Escape); the main window is active again.
        session.key("-M", "alt", "h", "-m", "alt")
        time.sleep(0.5)
        session.key("a")
        wait_for("the About box", lambda: any(v.get("name", "").startswith("About") for v in session.views()))
        time.sleep(0.5)
        session.key("-k", "Escape")
        wait_for("the About box to close",
                 lambda: not any(v.get("name", "").startswith("About") for v in session.views()))
        focus_main()
        thumbnail_shown("after a dialog")

        output = session.outputs()[0]["rect"]
        for way_back in ("F12", "Escape"):
            focus_main()
            session.key("-k", "F12")
            full = settled_view("Mosvik", lambda v: v["fullscreen_mode"] == 1)
            if (full["rect"]["x"], full["rect"]["y"], full["rect"]["width"], full["rect"]["height"]) != \
                    (output["x"], output["y"], output["width"], output["height"]):
                fail(f"full screen covers {full['rect']}, not the output {output}")
            print("F12: the main window covers the output")
            thumbnail_shown(f"full screen, before {way_back}")
            session.key("-k", way_back)
            back = settled_view("Mosvik", lambda v: v["fullscreen_mode"] == 0)
            if outer(back) != work:
                fail(f"back from full screen with {way_back}, the window is {outer(back)}, not {work}")
            print(f"{way_back}: back from full screen")
            thumbnail_shown(f"back from full screen with {way_back}")

        # The output's scale goes to 2 while the game is on: the pieces show the picture's every
        # pixel (the checkerboard) instead of the half-zoom picture's single colour blown up.
        session.command("output", "HEADLESS-1", "scale", "2")
        wait_for("the scale", lambda: session.outputs()[0]["scale"] == 2)
        mx, my, mw, mh = content(settled_view("Mosvik", lambda v: v["rect"]["width"] == WIDTH // 2))

        def checkerboard():
            # In device pixels: twice the layout's.
            session.point_away()
            if shots:
                session.save_png(os.path.join(shots, f"wayland-{step[0] + 1}-scale-2.png"))
            _, _, pixels = session.screenshot(os.path.join(session.home, "shot2.ppm"))
            checks, solid = 0, 0
            for py in range(my * 2 + 20, (my + mh) * 2 - 20, 3):
                for px in range(mx * 2 + 20, (mx + mw) * 2 - 20, 3):
                    c, right, down = pixels[py][px], pixels[py][px + 1], pixels[py + 1][px]
                    if near(c, EVEN) and near(right, ODD) and near(down, ODD) or \
                            near(c, ODD) and near(right, EVEN) and near(down, EVEN):
                        checks += 1
                    elif picture_colour(c) and c == right == down:
                        solid += 1
            counts[:] = [checks, solid]
            return checks >= 200 and solid < checks

        counts = []
        end = time.monotonic() + 30
        while not checkerboard() and time.monotonic() < end:
            time.sleep(1)
        checks, solid = counts
        if checks < 200 or solid >= checks:
            fail(f"at scale 2 the pieces are not drawn at the new scale: {checks} places show the "
                 f"picture's checkerboard, {solid} a blown-up colour")
        print(f"at scale 2 the pieces show the picture pixel for pixel ({checks} places checked)")
        focus_main()
        thumbnail_shown("at scale 2")

        session.command("output", "HEADLESS-1", "scale", "1")
        if mosvik.poll() is not None:
            fail("mosvik ended")


if __name__ == "__main__":
    main()
