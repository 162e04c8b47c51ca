"""An X server (Xvfb) with the openbox window manager and a home folder of their own, for the tests
that run the real program as users run it. Everything started in a session ends with it, and its
home folder goes with it.
"""
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time


def write_bitmap(path, width, height, colour):
    """Writes a 24-bit BMP whose every row is colour(x) = (blue, green, red) along x."""
    row = bytes(v for x in range(width) for v in colour(x))
    row += bytes(-len(row) % 4)  # rows are padded to four bytes
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 54 + len(row) * height, 0, 0, 54))
        out.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0))
        for _ in range(height):
            out.write(row)


def write_settings(config, level=1, placement=1):
    """A complete set of the program's settings (or it resets them all) in the configuration folder
    config: the level and placement given, no music (a missing sound output would be reported in a
    message box), not full screen."""
    os.makedirs(os.path.join(config, "Corvane"), exist_ok=True)
    with open(os.path.join(config, "Corvane", "Mosvik.conf"), "w") as out:
        out.write(f"[DWORD]\nFullScreen=0\nLevel={level}\nPlacement={placement}\nColor=8421376\nNumOfMusic=0\n")


def wait_for(what, condition, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    sys.exit(f"timed out waiting for {what}")


def cardinals(text):
    return [int(v) for v in re.findall(r"-?\d+", text.split("=", 1)[1])] if "=" in text else []


class Session:
    def __init__(self, width, height, tools=()):
        for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", *tools):
            if not shutil.which(tool):
                sys.exit(f"{tool} is missing (tools/install-deps.sh installs it)")
        self.width, self.height = width, height
        self.home = tempfile.mkdtemp(prefix="mosvik-desktop-")
        self.processes = []
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_DATA_HOME=os.path.join(self.home, "data"), XDG_RUNTIME_DIR=runtime,
                        QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        # Xvfb keeps its screen in this file (XWD format), so the tests read pixels without a tool.
        self.screen_folder = os.path.join(self.home, "screen")
        os.mkdir(self.screen_folder)

    def __enter__(self):
        try:
            self.start_server()
            self.start_window_manager()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *failure):
        self.close()

    # How often openbox is started before the session gives up.
    WINDOW_MANAGER_TRIES = 3

    def start_window_manager(self):
        # While other X servers come and go on the machine, openbox now and then fails to open a
        # display that answers other clients at once (it ends, "Failed to open the display"); it
        # is started again then. One that runs is given a minute to take the screen.
        failures = []
        for _ in range(self.WINDOW_MANAGER_TRIES):
            openbox = self.start(["openbox"], log="openbox")
            end = time.monotonic() + 60
            while "_NET_SUPPORTING_WM_CHECK(WINDOW)" not in self.run("xprop", "-root"):
                if openbox.poll() is not None or time.monotonic() > end:
                    break
                time.sleep(0.1)
            else:
                return
            state = "still runs" if openbox.poll() is None else f"ended with {openbox.returncode}"
            failures.append(f"openbox {state}; it wrote:\n{self.output('openbox')}")
            if openbox.poll() is None:
                break
            self.processes.remove(openbox)
        sys.exit("openbox did not start:\n" + "\n".join(failures))

    def start_server(self):
        # The server takes the first free display itself and names it once it accepts clients: tests
        # that start at the same time cannot pick the same one. Its keys do not repeat (-r): on a
        # busy machine xdotool's release of a key may come later than the repeat delay, and the key
        # would reach the program twice ("deskttop" typed into a file name, F12 pressed twice).
        ready, told = os.pipe()
        try:
            self.start(["Xvfb", "-displayfd", str(told), "-screen", "0", f"{self.width}x{self.height}x24",
                        "-nolisten", "tcp", "-r", "-fbdir", self.screen_folder],
                       log="Xvfb", pass_fds=(told,))
        finally:
            os.close(told)
        with os.fdopen(ready) as display:
            number = display.readline().strip() if select.select([display], [], [], 60)[0] else ""
        if not number.isdigit():
            sys.exit(f"the X server did not start; it wrote:\n{self.output('Xvfb')}")
        self.env["DISPLAY"] = ":" + number

    def close(self):
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.processes = []
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, args, log=None, **options):
        """Starts a program that ends with the session; with a log name, its output goes to a file
        that output() reads back."""
        if log is None:
            return self.started(subprocess.Popen(args, env=self.env, stdout=subprocess.DEVNULL,
                                                 stderr=subprocess.DEVNULL, **options))
        with open(os.path.join(self.home, log + ".log"), "w") as out:
            return self.started(subprocess.Popen(args, env=self.env, stdout=out, stderr=subprocess.STDOUT, **options))

    def started(self, process):
        self.processes.append(process)
        return process

    def output(self, log):
        with open(os.path.join(self.home, log + ".log")) as written:
            return written.read()

    def run(self, *args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=20).stdout

    def client_geometry(self, window):
        info = self.run("xwininfo", "-id", window)
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")

    def active(self, window):
        shown = re.search(r"0x[0-9a-f]+", self.run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
        return bool(shown) and int(shown.group(0), 16) == int(window, 0)

    def pixels(self, x, y, width, height):
        """The bytes of a rectangle of the screen as it shows now, row after row."""
        with open(os.path.join(self.screen_folder, "Xvfb_screen0"), "rb") as screen:
            header = struct.unpack(">25I", screen.read(100))
            header_size, bits_per_pixel, bytes_per_line, colors = header[0], header[11], header[12], header[19]
            start = header_size + 12 * colors
            step = bits_per_pixel // 8
            rows = []
            for row in range(y, y + height):
                screen.seek(start + row * bytes_per_line + x * step)
                rows.append(screen.read(width * step))
            return b"".join(rows)
