"""A headless Wayland desktop (sway with its headless back end) with a home folder of its own, for
the tests that run the real program natively on Wayland, and a virtual pointer that moves and clicks
there. sway refuses to run as root: run as root, everything of the session runs as an unprivileged
user made for the tests. Everything started in a session ends with it, and its home folder goes with
it.
"""
import glob
import json
import os
import pwd
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

from desktop_session import wait_for

USER = "mosvik-desktop"


def session_user():
    """The user the session runs as: ourselves, or, for root, the test user (made when missing)."""
    if os.geteuid() != 0:
        return None
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", USER], check=True)
        return pwd.getpwnam(USER)


def read_ppm(path):
    """Returns (width, height, rows of (r, g, b) tuples) of a binary PPM file."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit(f"{path} is no 8-bit PPM file")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    return width, height, [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                           for y in range(height)]


class VirtualPointer:
    """A pointer of the compositor's virtual-pointer protocol, spoken over the Wayland socket by
    hand: the headless back end has no input devices, and a seat without a pointer sends none."""

    DISPLAY_SYNC, DISPLAY_GET_REGISTRY, REGISTRY_BIND = 0, 1, 0
    CREATE_VIRTUAL_POINTER = 0
    MOTION_ABSOLUTE, BUTTON, FRAME = 1, 2, 4
    BUTTON_LEFT = 0x110

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer = b""
        self.time = 0
        self.send(1, self.DISPLAY_GET_REGISTRY, struct.pack("<I", 2))
        self.send(1, self.DISPLAY_SYNC, struct.pack("<I", 3))
        globals_ = {}
        while True:
            sender, opcode, body = self.receive()
            if sender == 2 and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                globals_[interface] = name
            elif sender == 3:  # the sync's callback: every global was announced
                break
            elif sender == 1 and opcode == 0:
                sys.exit(f"the compositor refused a request: {body!r}")
        if "zwlr_virtual_pointer_manager_v1" not in globals_:
            sys.exit("the compositor has no virtual pointers")
        interface = b"zwlr_virtual_pointer_manager_v1\0"
        interface += bytes(-len(interface) % 4)
        self.send(2, self.REGISTRY_BIND, struct.pack("<II", globals_["zwlr_virtual_pointer_manager_v1"],
                                                     len("zwlr_virtual_pointer_manager_v1") + 1)
                  + interface + struct.pack("<II", 1, 4))
        # seat null: the compositor's default seat.
        self.send(4, self.CREATE_VIRTUAL_POINTER, struct.pack("<II", 0, 5))

    def send(self, target, opcode, body):
        self.sock.sendall(struct.pack("<II", target, (8 + len(body)) << 16 | opcode) + body)

    def receive(self):
        while len(self.buffer) < 8 or len(self.buffer) < struct.unpack_from("<I", self.buffer, 4)[0] >> 16:
            chunk = self.sock.recv(4096)
            if not chunk:
                sys.exit("the compositor closed the connection")
            self.buffer += chunk
        sender, word = struct.unpack_from("<II", self.buffer)
        size = word >> 16
        body, self.buffer = self.buffer[8:size], self.buffer[size:]
        return sender, word & 0xFFFF, body

    def tick(self):
        self.time += 10
        return self.time

    def move(self, x, y, width, height):
        """Puts the pointer at (x, y) of a layout width x height logical pixels large."""
        self.send(5, self.MOTION_ABSOLUTE, struct.pack("<IIIII", self.tick(), x, y, width, height))
        self.send(5, self.FRAME, b"")

    def button(self, pressed):
        self.send(5, self.BUTTON, struct.pack("<III", self.tick(), self.BUTTON_LEFT, 1 if pressed else 0))
        self.send(5, self.FRAME, b"")

    def close(self):
        self.sock.close()


class WaylandSession:
    def __init__(self, width, height):
        for tool in ("sway", "swaymsg", "grim", "wtype"):
            if not shutil.which(tool):
                sys.exit(f"{tool} is missing (tools/install-deps.sh installs it)")
        self.width, self.height = width, height
        self.user = session_user()
        self.home = tempfile.mkdtemp(prefix="mosvik-wayland-")
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.processes = []
        self.pointer = None
        if self.user:
            for folder in (self.home, self.runtime):
                os.chown(folder, self.user.pw_uid, self.user.pw_gid)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_RUNTIME_DIR": self.runtime,
            "LANG": "C.UTF-8",
        }
        # The sanitizer build's settings reach the program.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]

    def __enter__(self):
        try:
            self.start_compositor()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *failure):
        self.close()

    def start_compositor(self):
        config = os.path.join(self.home, "sway.conf")
        with open(config, "w") as out:
            out.write(f"output HEADLESS-1 resolution {self.width}x{self.height} position 0 0\n"
                      "xwayland disable\n"
                      "default_border normal\n"
                      "default_floating_border normal\n")
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        self.start(["sway", "--config", config], log="sway", env=env)
        socket_path = wait_for("the compositor's command socket",
                               lambda: next(iter(glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))), None),
                               seconds=60)
        self.env["SWAYSOCK"] = socket_path
        display = wait_for("the compositor's display",
                           lambda: next((os.path.basename(p) for p in glob.glob(os.path.join(self.runtime, "wayland-*"))
                                         if not p.endswith(".lock")), None), seconds=60)
        self.env["WAYLAND_DISPLAY"] = display
        wait_for("the output", lambda: self.outputs(), seconds=60)
        self.pointer = VirtualPointer(os.path.join(self.runtime, display))
        # A keyboard the seat keeps: a client binds its keyboard only once the seat has one, and a
        # key typed by a keyboard that comes with it would be lost. This one types nothing and
        # waits; each key() types through a keyboard of its own that the seat then switches to.
        self.start(["wtype", "-s", "86400000"], log="keyboard")
        wait_for("the seat's pointer and keyboard", lambda: any(s["capabilities"] & 3 == 3 for s in self.message("get_seats")))

    def close(self):
        if self.pointer:
            self.pointer.close()
            self.pointer = None
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.processes = []
        shutil.rmtree(self.home, ignore_errors=True)

    def as_user(self):
        return {"user": self.user.pw_uid, "group": self.user.pw_gid, "extra_groups": []} if self.user else {}

    def start(self, args, log, env=None, **options):
        """Starts a program as the session's user that ends with the session; its output goes to a
        file that output() reads back."""
        with open(os.path.join(self.home, log + ".log"), "w") as out:
            process = subprocess.Popen(args, env=env or self.env, stdout=out, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL, **self.as_user(), **options)
        self.processes.append(process)
        return process

    def give(self, folder):
        """Hands a folder and everything in it to the session's user."""
        if not self.user:
            return
        for top, folders, files in os.walk(folder):
            for name in [top] + [os.path.join(top, f) for f in folders + files]:
                os.chown(name, self.user.pw_uid, self.user.pw_gid)

    def reachable(self, program):
        """The program, or, when the session's user cannot run it where it lies (a build folder
        under a private home), a copy of it in the session's home."""
        if not self.user or subprocess.run(["test", "-x", program], **self.as_user()).returncode == 0:
            return program
        copy = os.path.join(self.home, "bin", os.path.basename(program))
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy2(program, copy)
        self.give(os.path.dirname(copy))
        return copy

    def output(self, log):
        with open(os.path.join(self.home, log + ".log"), errors="replace") as written:
            return written.read()

    def run(self, *args):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, **self.as_user())
        if result.returncode != 0:
            sys.exit(f"{' '.join(args)} failed: {result.stderr}")
        return result.stdout

    def message(self, kind, *command):
        return json.loads(self.run("swaymsg", "--raw", "-t", kind, *command))

    def command(self, *command):
        replies = self.message("command", *command)
        if not all(r.get("success") for r in replies):
            sys.exit(f"swaymsg {' '.join(command)}: {replies}")

    def outputs(self):
        return [o for o in self.message("get_outputs") if o.get("active")]

    def views(self):
        """Every window the compositor shows, tiled or floating, in the order of its tree."""
        found = []

        def walk(node, floating):
            if node.get("type") in ("con", "floating_con") and node.get("name") is not None and \
                    not node.get("nodes") and not node.get("floating_nodes"):
                found.append(dict(node, floating=floating))
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)

        walk(self.message("get_tree"), False)
        return found

    def view(self, title):
        return next((v for v in self.views() if v.get("name") == title), None)

    def key(self, *args):
        """Types with a virtual keyboard into the focused window (wtype's arguments)."""
        self.run("wtype", *args)

    def screenshot(self, path, scale=None):
        """The whole layout as a PPM file (at the output's own scale unless given)."""
        self.run("grim", "-t", "ppm", *(["-s", str(scale)] if scale else []), path)
        return read_ppm(path)

    def save_png(self, path):
        """Saves the whole layout as a PNG file where the session's user may not write."""
        self.run("grim", os.path.join(self.home, "shot.png"))
        shutil.copyfile(os.path.join(self.home, "shot.png"), path)

    def layout_size(self):
        o = self.outputs()[0]["rect"]
        return o["x"] + o["width"], o["y"] + o["height"]

    def point(self, x, y):
        w, h = self.layout_size()
        self.pointer.move(x, y, w, h)

    def point_away(self):
        """Puts the pointer in the layout's bottom-right corner, off what a screenshot looks at."""
        w, h = self.layout_size()
        self.point(w - 1, h - 1)

    def drag(self, start, end, steps=10):
        self.point(*start)
        time.sleep(0.2)
        self.pointer.button(True)
        time.sleep(0.2)
        for i in range(1, steps + 1):
            self.point(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(0.05)
        time.sleep(0.2)
        self.pointer.button(False)
