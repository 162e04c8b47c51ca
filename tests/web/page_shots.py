#!/usr/bin/env python3
"""Screenshots of the web page for looking at it (not a test): a phone (390 x 844 at pixel ratio 3),
a desktop screen (1920 x 1080 at ratio 1), both with the sample photograph, and a solved puzzle.

    python3 tests/web/page_shots.py BUILD_DIR OUT_DIR [PICTURE]

Writes OUT_DIR/web-phone.png, web-desktop.png, web-menu.png and web-solved.png."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402
from page_test import solve  # noqa: E402


def main():
    build, out = sys.argv[1], sys.argv[2]
    picture = sys.argv[3] if len(sys.argv) > 3 else "/usr/share/backgrounds/mate/nature/LadyBird.jpg"
    tool = os.path.join(build, "tests", "web_page_tool")
    template = os.path.join(build, "src", "mosvik", "mosvik-page.html")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as d, Browser() as browser:
        page = os.path.join(d, "ladybird.html")
        subprocess.run([tool, "fill", template, picture, page, "3", "2", "100", "0x804000",
                        "A ladybird for you. Have fun!"], check=True)
        print("page %d bytes for a picture of %d bytes" % (os.path.getsize(page), os.path.getsize(picture)))
        for name, w, h, scale, mobile in (("phone", 390, 844, 3, True), ("desktop", 1920, 1080, 1, False)):
            tab = browser.open_page(w, h, scale, mobile)
            tab.navigate("file://" + page)
            tab.wait_for("document.documentElement.dataset.ready === '1'")
            tab.screenshot(os.path.join(out, "web-%s-message.png" % name))
            while tab.message() is not None:
                tab.dismiss_message()
            tab.screenshot(os.path.join(out, "web-%s.png" % name))
            if mobile:
                tab.evaluate("document.getElementById('menu-button').click()")
                tab.evaluate("document.querySelector('[data-command=thumbnail]').click()")
                tab.evaluate("document.getElementById('menu-button').click()")
                tab.screenshot(os.path.join(out, "web-menu.png"))

        small = os.path.join(d, "small.png")
        subprocess.run(["convert", picture, "-resize", "480x300!", small], check=True)
        page = os.path.join(d, "small.html")
        subprocess.run([tool, "fill", template, small, page, "1", "1", "100", "0x804000", ""], check=True)
        tab = browser.open_page(1280, 800, 1)
        tab.navigate("file://" + page)
        tab.wait_for("document.documentElement.dataset.ready === '1'")
        seed = 5
        tab.evaluate("MosvikPage.core._MosvikNewGame(%d); MosvikPage.flush(); 0" % seed)
        listing = subprocess.run([tool, "pieces", small, "1", "1", "100", "0x804000", "1280", "800", "1", str(seed)],
                                 check=True, capture_output=True, text=True).stdout
        pieces = [tuple(int(v) for v in line.split()) for line in listing.splitlines()]
        solve(tab, pieces, (700, 420))
        tab.wait_for("!document.getElementById('message').hidden", 30)
        tab.screenshot(os.path.join(out, "web-solved.png"))


if __name__ == "__main__":
    main()
