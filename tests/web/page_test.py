"""The sent puzzle's web page in headless chromium, driven through the DevTools protocol: pieces where
the native core puts them for the same seed (pixel ratio 1 and 2), real pointer events that join
neighbours and solve a puzzle, a hostile message kept as text, no network request, damaged data and
pictures too large for the game or for the browser's memory reported on the page."""

import argparse
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402

TOOL = None
TEMPLATE = None
DAMAGED = "This puzzle is damaged: the data inside the page cannot be read."
DAMAGED_PICTURE = "This puzzle is damaged: its picture cannot be read."
TOO_LARGE = "The picture of this puzzle is too large to be played in a web browser."
OUT_OF_MEMORY = "There is not enough memory in this browser to play this puzzle."
SOLVED = "Congratulations. You've solved the puzzle."


def png(width, height, rows, colour_type=2, bit_depth=8, palette=None):
    """A PNG file from its filtered-free rows (bytes each)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = zlib.compressobj(9)
    body = b"".join(raw.compress(b"\0" + row) for row in rows) + raw.flush()
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    plte = chunk(b"PLTE", palette) if palette else b""
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + plte + chunk(b"IDAT", body) + chunk(b"IEND", b"")


def pattern_png(width, height):
    """A picture with something different in every pixel, so a piece out of place shows."""
    rows = (bytes(v for x in range(width) for v in ((x * 7 + y * 3) & 255, (x * y) & 255, (x ^ y) * 5 & 255))
            for y in range(height))
    return png(width, height, rows)


def huge_png(width, height):
    """A picture of width x height pixels of one colour, small as a file (1 bit per pixel)."""
    row = bytes((width + 7) // 8)
    return png(width, height, (row for _ in range(height)), colour_type=3, bit_depth=1,
               palette=b"\x20\x60\xa0\xff\xff\xff")


def solve(tab, pieces, target, after=None):
    """Drags every piece (as web_page_tool pieces lists them) to its place: the top-left piece first to
    target, an empty part of the play area, then each other one beside it; the first of those by
    touch, the rest with the mouse. after(i) runs after the i-th piece placed beside the first, and
    after(-1) after the first is put down."""
    size = pieces[0][6]
    anchor = next(p for p in pieces if p[0] == 0 and p[1] == 0)
    tab.drag((anchor[2] + size // 2, anchor[3] + size // 2), (target[0] + size // 2, target[1] + size // 2))
    if after:
        after(-1)
    # Nearest the first piece first, so that every piece dropped has a neighbour in place already.
    for i, p in enumerate(sorted((q for q in pieces if q is not anchor), key=lambda q: q[0] + q[1])):
        # A pixel or two off: the snap puts it right.
        goal = (target[0] + p[4] - anchor[4] + size // 2 + 1, target[1] + p[5] - anchor[5] + size // 2 - 1)
        start = (p[2] + size // 2, p[3] + size // 2)
        if i == 0:
            tab.touch_drag(start, goal)
        else:
            tab.drag(start, goal)
        if after:
            after(i)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix="mosvik-web-")
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def picture(self, name, data):
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def page(self, picture, settings, message=None, name="page.html"):
        out = self.path(name)
        args = [TOOL, "fill", TEMPLATE, picture, out] + [str(s) for s in settings]
        if message is not None:
            args.append(message)
        subprocess.run(args, check=True)
        return out

    def open(self, page, width=800, height=600, scale=1, touch=False, browser=None):
        browser = browser or self.browser
        tab = browser.open_page(width, height, scale)
        if touch:
            tab.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        tab.navigate("file://" + page)
        self.addCleanup(browser.send, "Target.closeTarget", {"targetId": tab.target})
        return tab

    def assert_no_request(self, tab, page):
        urls = [e["params"]["request"]["url"] for e in tab.events("Network.requestWillBeSent")]
        self.assertEqual(urls, ["file://" + page], "the page asked the network for something")

    def new_game(self, tab, seed):
        tab.evaluate("MosvikPage.core._MosvikNewGame(%d); MosvikPage.flush(); 0" % seed)
        while tab.message() is not None:
            tab.dismiss_message()

    def test_pieces_lie_where_the_native_core_puts_them(self):
        picture = self.picture("pattern.png", pattern_png(330, 250))
        cases = [  # level, placement, zoom, background, scale, seed
            (1, 1, 100, "336699", 1, 7),
            (2, 2, 100, "000000", 1, 12345),
            (1, 2, 120, "808000", 2, 99),
            (3, 1, 100, "ff8040", 2, 4),
        ]
        for level, placement, zoom, background, scale, seed in cases:
            with self.subTest(level=level, placement=placement, scale=scale, seed=seed):
                settings = (level, placement, zoom, "0x" + background)
                page = self.page(picture, settings, name="same.html")
                tab = self.open(page, 700, 500, scale)
                tab.wait_for("document.documentElement.dataset.ready === '1'")
                self.new_game(tab, seed)
                width, height, digest = tab.canvas_digest()
                self.assertEqual((width, height), (700 * scale, 500 * scale))
                native = self.path("native.rgba")
                subprocess.run([TOOL, "render", picture] + [str(s) for s in settings] +
                               ["700", "500", str(scale), str(seed), native], check=True)
                with open(native, "rb") as f:
                    expected = f.read()
                self.assertEqual(digest, hashlib.sha256(expected).hexdigest(), "pixels differ from the native play area")
                subprocess.run([TOOL, "thumbnail", picture] + [str(s) for s in settings] +
                               ["700", "500", str(scale), str(seed), native], check=True)
                with open(native, "rb") as f:
                    expected = f.read()
                self.assertEqual(tab.evaluate("""(async () => {
                    const core = MosvikPage.core, p = core._MosvikThumbnail();
                    const n = core._MosvikThumbnailSize(0) * core._MosvikThumbnailSize(1) * 4;
                    const h = new Uint8Array(await crypto.subtle.digest('SHA-256', core.HEAPU8.slice(p, p + n)));
                    return Array.from(h, (b) => b.toString(16).padStart(2, '0')).join('');
                })()"""), hashlib.sha256(expected).hexdigest(), "the thumbnail differs from the native one")
                self.assert_no_request(tab, page)

    def test_turned_phone_keeps_every_piece_reachable(self):
        picture = self.picture("pattern.png", pattern_png(330, 250))
        settings = (1, 2, 100, "0x336699")
        page = self.page(picture, settings, "")
        tab = self.open(page, 390, 844, 3)
        tab.wait_for("document.documentElement.dataset.ready === '1'")
        seed = 8
        self.new_game(tab, seed)
        tab.send("Emulation.setDeviceMetricsOverride", {"width": 844, "height": 390, "deviceScaleFactor": 3,
                                                         "mobile": False})
        tab.wait_for("document.getElementById('play-area').width === 844 * 3")
        width, height, digest = tab.canvas_digest()
        self.assertEqual((width, height), (844 * 3, 390 * 3))
        native = self.path("turned.rgba")
        subprocess.run([TOOL, "render", picture] + [str(s) for s in settings] +
                       ["390", "844", "3", str(seed), native, "844", "390"], check=True)
        with open(native, "rb") as f:
            self.assertEqual(digest, hashlib.sha256(f.read()).hexdigest(), "the turned page differs from the native")
        # No piece was left outside, and nothing was cut again (the pieces moved only).
        before = self.pieces(picture, settings, 390, 844, seed)
        after = self.pieces(picture, settings, 390, 844, seed, (844, 390))
        moved = 0
        for b, a in zip(before, after):
            self.assertEqual(b[0:2] + b[4:], a[0:2] + a[4:])
            self.assertTrue(a[2] < 844 and a[3] < 390 and a[2] + a[6] > 0 and a[3] + a[6] > 0, a)
            moved += b[2:4] != a[2:4]
        self.assertGreater(moved, 0)

    def pieces(self, picture, settings, width, height, seed, resized=()):
        out = subprocess.run([TOOL, "pieces", picture] + [str(s) for s in settings] +
                             [str(width), str(height), "1", str(seed)] + [str(v) for v in resized],
                             check=True, capture_output=True, text=True)
        return [tuple(int(v) for v in line.split()) for line in out.stdout.splitlines()]

    def assert_canvas_is_a_fresh_render(self, tab):
        """The canvas, drawn a drag frame at a time, shows what drawing the whole play area again does."""
        tab.evaluate("MosvikPage.flush(); 0")
        shown = tab.canvas_digest()
        tab.evaluate("MosvikPage.core._MosvikResize(innerWidth, innerHeight, devicePixelRatio); MosvikPage.flush(); 0")
        self.assertEqual(shown, tab.canvas_digest(), "the drag frames left the canvas unlike a fresh render")

    def test_pointer_events_join_neighbours_and_solve(self):
        picture = self.picture("small.png", pattern_png(210, 200))
        settings = (1, 1, 100, "0x336699")
        page = self.page(picture, settings, "")
        tab = self.open(page, 800, 600, 1, touch=True)
        tab.wait_for("document.documentElement.dataset.ready === '1'")
        seed = 31
        self.new_game(tab, seed)
        pieces = self.pieces(picture, settings, 800, 600, seed)
        self.assertGreaterEqual(len(pieces), 4)
        free = lambda: tab.evaluate("MosvikPage.core._MosvikState(1)")
        self.assertEqual(free(), len(pieces))
        def after(i):
            if i == 0:
                tab.wait_for("MosvikPage.core._MosvikState(1) === %d" % (len(pieces) - 2))
            # After a drop that joins nothing, then after joins.
            if i < 2:
                self.assert_canvas_is_a_fresh_render(tab)

        # The first drag is a touch and joins two neighbours; the rest are the mouse's.
        solve(tab, pieces, (300, 300), after)
        tab.wait_for("!document.getElementById('message').hidden", 20)
        self.assertEqual(tab.message(), SOLVED)
        self.assertEqual(tab.evaluate("MosvikPage.core._MosvikState(3)"), 0)
        self.assert_no_request(tab, page)

    def test_hostile_message_stays_text(self):
        picture = self.picture("small.png", pattern_png(210, 200))
        hostile = ("</script><script>document.title='taken'</script>"
                   "<img src=x onerror=\"document.title='taken'\"> & <b>bold</b>")
        page = self.page(picture, (2, 2, 100, "0x000080"), hostile)
        tab = self.open(page)
        tab.wait_for("document.documentElement.dataset.ready === '1'")
        self.assertEqual(tab.message(), hostile)
        self.assertEqual(tab.evaluate("document.querySelectorAll('img, b').length"), 0)
        self.assertEqual(tab.evaluate("document.scripts.length"), 3)
        self.assertNotEqual(tab.evaluate("document.title"), "taken")
        self.assert_no_request(tab, page)

    def test_damaged_data_is_reported(self):
        picture = self.picture("small.png", pattern_png(210, 200))
        with open(TEMPLATE, encoding="utf-8") as f:
            template = f.read()
        with open(picture, "rb") as f:
            good = f.read()
        trailer = self.path("trailer.bin")
        import base64
        cases = [  # name, what replaces the placeholder, message
            ("not base64", "!!!", DAMAGED),
            ("placeholder left", "@@MOSVIK_PUZZLE@@", DAMAGED),
            ("no trailer", base64.b64encode(good).decode(), DAMAGED),
            ("cut short", None, DAMAGED),
            ("picture damaged", None, DAMAGED_PICTURE),
        ]
        for name, data, expected in cases:
            with self.subTest(name):
                if name == "cut short":
                    subprocess.run([TOOL, "trailer", trailer, "1", "1", "100", "0x0", str(len(good) + 10)], check=True)
                    with open(trailer, "rb") as f:
                        data = base64.b64encode(good + f.read()).decode()
                elif name == "picture damaged":
                    broken = good[:40] + bytes(len(good) - 40)
                    subprocess.run([TOOL, "trailer", trailer, "1", "1", "100", "0x0", str(len(broken))], check=True)
                    with open(trailer, "rb") as f:
                        data = base64.b64encode(broken + f.read()).decode()
                page = self.path("damaged.html")
                with open(page, "w", encoding="utf-8") as f:
                    f.write(template.replace("@@MOSVIK_PUZZLE@@", data, 1))
                tab = self.open(page)
                tab.wait_for("!document.getElementById('message').hidden")
                self.assertEqual(tab.message(), expected)
                self.assert_no_request(tab, page)

    def test_pictures_too_large_are_reported(self):
        # A browser that gives a page's WebAssembly only 512 MB, as a phone may: the largest picture
        # the game plays needs more.
        small = Browser(["--js-flags=--wasm-max-mem-pages=8192"])
        self.addCleanup(small.close)
        cases = [  # name, width, height, browser, message
            ("more pixels than the game plays", 10001, 10000, self.browser, TOO_LARGE),
            ("more than the browser's memory holds", 10000, 10000, small, OUT_OF_MEMORY),
        ]
        for name, width, height, browser, expected in cases:
            with self.subTest(name):
                picture = self.picture("huge.png", huge_png(width, height))
                page = self.page(picture, (1, 1, 100, "0x000080"), "hello")
                tab = self.open(page, browser=browser)
                tab.wait_for("!document.getElementById('message').hidden", 120)
                self.assertEqual(tab.message(), expected)
                # The page is alive: the message goes, and the core still answers.
                tab.dismiss_message()
                self.assertTrue(tab.evaluate("document.getElementById('message').hidden"))
                self.assertEqual(tab.evaluate("MosvikPage.core._MosvikState(3)"), 0)
                self.assert_no_request(tab, page)

    def test_largest_picture_plays(self):
        picture = self.picture("largest.png", huge_png(10000, 10000))
        page = self.page(picture, (1, 1, 100, "0x000080"))
        tab = self.open(page)
        tab.wait_for("document.documentElement.dataset.started === '1'", 120)
        # The game's own notice of the zoom it lowered may show; no failure does.
        shown = tab.evaluate("document.getElementById('message').hidden ? '' : "
                             "document.getElementById('message-text').textContent")
        self.assertNotIn(shown, (OUT_OF_MEMORY, TOO_LARGE))
        self.assertEqual(tab.evaluate("document.documentElement.dataset.ready"), "1")
        self.assertEqual(tab.evaluate("MosvikPage.core._MosvikState(3)"), 1)

    def test_page_for_plain_readers(self):
        with open(TEMPLATE, encoding="utf-8") as f:
            template = f.read()
        self.assertEqual(template.count("@@MOSVIK_PUZZLE@@"), 1)
        self.assertTrue('<script type="application/octet-stream" id="mosvik-puzzle">@@MOSVIK_PUZZLE@@</script>'
                        in template)
        for pattern in (r"<noscript><p[^>]*>[^<]*open it in a web browser", r"<title>[^<]*web browser[^<]*</title>",
                        r"Content-Security-Policy\" content=\"default-src 'none';[^\"]*connect-src 'none'"):
            self.assertTrue(re.search(pattern, template), "the template lacks " + pattern)
        # At most 1.4 times the picture plus 150 KB, for a small picture and a large one.
        for name, data in (("small.png", pattern_png(210, 200)), ("big.png", pattern_png(1200, 900))):
            with self.subTest(name):
                picture = self.picture(name, data)
                page = self.page(picture, (1, 1, 100, "0x0"), "x" * 254, name="size.html")
                self.assertLessEqual(os.path.getsize(page), 1.4 * len(data) + 150 * 1024)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--template", required=True)
    args, rest = parser.parse_known_args()
    TOOL, TEMPLATE = args.tool, args.template
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
