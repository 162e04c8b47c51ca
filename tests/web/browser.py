"""Headless chromium driven through its DevTools protocol over a pipe (--remote-debugging-pipe: JSON
messages ended by a NUL byte, the browser reading on its fd 3 and writing on its fd 4). No npm, no
websocket: the standard library only. Used by the web page's tests and by tools/web_page_shots.py."""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

CHROMIUM = os.environ.get("MOSVIK_CHROMIUM", "/usr/bin/chromium")


class Browser:
    def __init__(self, flags=()):
        """flags: more command-line switches for chromium."""
        self.profile = tempfile.mkdtemp(prefix="mosvik-chromium-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        # The shell puts the pipes on the browser's fds 3 and 4 once subprocess has closed the rest.
        command = [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--disable-default-apps", "--disable-extensions", "--mute-audio",
                   "--user-data-dir=" + self.profile, "--remote-debugging-pipe", *flags, "about:blank"]
        self.process = subprocess.Popen(
            ["/bin/sh", "-c", 'exec "$0" "$@" 3<&%d 4>&%d' % (to_browser_r, from_browser_w)] + command,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(to_browser_r, from_browser_w))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.buffer = b""
        self.events = []

    def close(self):
        try:
            self.send("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("no answer from chromium")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def open_page(self, width, height, scale, mobile=False):
        """A fresh tab with its own session, sized as a window or a phone."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        tab = Tab(self, session, target)
        tab.send("Network.enable")
        tab.send("Page.enable")
        tab.send("Runtime.enable")
        tab.send("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
        if mobile:
            tab.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        return tab


class Tab:
    def __init__(self, browser, session, target):
        self.browser = browser
        self.session = session
        self.target = target

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def events(self, method):
        return [e for e in self.browser.events if e.get("sessionId") == self.session and e.get("method") == method]

    def navigate(self, url, timeout=60):
        self.send("Page.navigate", {"url": url})
        return self.wait_for("document.documentElement && document.documentElement.dataset.started === '1'", timeout)

    def evaluate(self, expression, timeout=60):
        result = self.send("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True, "awaitPromise": True},
                           timeout=timeout)
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate("!!(%s)" % expression):
                return True
            time.sleep(0.05)
        raise TimeoutError("page never reached: " + expression)

    def message(self):
        """The text of the message box the page shows, or None."""
        return self.evaluate("document.getElementById('message').hidden ? null : "
                             "document.getElementById('message-text').textContent")

    def dismiss_message(self):
        self.evaluate("document.getElementById('message-ok').click()")

    def canvas_digest(self):
        """The SHA-256 of the canvas's RGBA bytes (hex), with its width and height: a large canvas need
        not cross the pipe."""
        return self.evaluate("""(async () => {
            const c = document.getElementById('play-area');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const h = new Uint8Array(await crypto.subtle.digest('SHA-256', d));
            return [c.width, c.height, Array.from(h, (b) => b.toString(16).padStart(2, '0')).join('')];
        })()""", timeout=120)

    def mouse(self, kind, x, y, button="left", buttons=1):
        self.send("Input.dispatchMouseEvent",
                  {"type": kind, "x": x, "y": y, "button": button, "buttons": buttons, "clickCount": 1})

    def drag(self, start, end, steps=8):
        self.mouse("mouseMoved", start[0], start[1], "none", 0)
        self.mouse("mousePressed", start[0], start[1])
        for i in range(1, steps + 1):
            self.mouse("mouseMoved", start[0] + (end[0] - start[0]) * i / steps,
                       start[1] + (end[1] - start[1]) * i / steps)
        self.mouse("mouseReleased", end[0], end[1], buttons=0)

    def touch_drag(self, start, end, steps=8):
        def point(x, y):
            return [{"x": x, "y": y, "id": 1}]
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point(*start)})
        for i in range(1, steps + 1):
            self.send("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": point(
                start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)})
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
