// The page's host: decodes the puzzle and its picture, hands them to the game's core (C++ built to
// WebAssembly), copies what the core draws to the canvas, forwards pointer events and shows the
// core's messages as text. Every rule of the game is in the core.
"use strict";
(function () {
  const Damaged = "This puzzle is damaged: the data inside the page cannot be read.";
  const DamagedPicture = "This puzzle is damaged: its picture cannot be read.";
  const NoCore = "This browser cannot play the puzzle (it needs WebAssembly). Please open the page in a current web browser.";
  // A touch held this long without moving sends the group under it to the other screen.
  const LongPressMs = 500;
  const TouchSlop = 8;

  const canvas = document.getElementById("play-area");
  const context = canvas.getContext("2d", { alpha: false });
  const menuButton = document.getElementById("menu-button");
  const menu = document.getElementById("menu");
  const thumbnail = document.getElementById("thumbnail");
  const status = document.getElementById("status");
  const messageBox = document.getElementById("message");
  const messageText = document.getElementById("message-text");
  const messageOk = document.getElementById("message-ok");

  let core = null;
  const messages = [];

  function ShowMessage(text) {
    messages.push(text);
    if (messageBox.hidden) NextMessage();
  }
  function NextMessage() {
    if (messages.length === 0) {
      messageBox.hidden = true;
      return;
    }
    // Text only: whatever the sender wrote is never read as markup.
    messageText.textContent = messages.shift();
    messageBox.hidden = false;
    messageOk.focus();
  }
  messageOk.addEventListener("click", NextMessage);

  function TakeMessages() {
    for (let p = core._MosvikNextMessage(); p; p = core._MosvikNextMessage()) ShowMessage(core.UTF8ToString(p));
  }

  function Base64Bytes(text) {
    text = text.trim();
    if (text.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(text)) return null;
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  async function Gunzip(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Copies what the core drew since the last call to the canvas, and brings the controls in step.
  function Flush() {
    const width = core._MosvikScreenWidth(), height = core._MosvikScreenHeight();
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const dirty = core._MosvikTakeDirty() >> 2;
    const view = new Int32Array(core.HEAP32.buffer);
    const [x, y, w, h] = [view[dirty], view[dirty + 1], view[dirty + 2], view[dirty + 3]];
    if (w > 0 && h > 0 && width > 0 && height > 0) {
      const pixels = new Uint8ClampedArray(core.HEAPU8.buffer, core._MosvikScreen(), width * height * 4);
      context.putImageData(new ImageData(pixels, width, height), 0, 0, x, y, w, h);
    }
    const screen = core._MosvikState(0);
    const other = core._MosvikState(2 - screen);
    menu.querySelector('[data-command="screen"]').textContent =
      "Other screen (" + other + (other === 1 ? " piece)" : " pieces)");
    status.textContent = screen === 1 ? "Screen 2" : "";
    if (!thumbnail.hidden) DrawThumbnail();
    TakeMessages();
  }

  // Runs a call into the core, then shows what it drew and said.
  function Call(f) {
    try {
      f();
    } catch (e) {
      ShowMessage("Something went wrong: " + e);
    }
    Flush();
  }

  function DrawThumbnail() {
    const p = core._MosvikThumbnail();
    const w = core._MosvikThumbnailSize(0), h = core._MosvikThumbnailSize(1);
    if (!p || w === 0 || h === 0) {
      thumbnail.hidden = true;
      return;
    }
    thumbnail.width = w;
    thumbnail.height = h;
    thumbnail.getContext("2d").putImageData(
      new ImageData(new Uint8ClampedArray(core.HEAPU8.buffer, p, w * h * 4).slice(), w, h), 0, 0);
    const fit = Math.min(1, (innerWidth * 0.4) / w, (innerHeight * 0.4) / h);
    thumbnail.style.width = Math.round(w * fit) + "px";
    thumbnail.style.height = Math.round(h * fit) + "px";
  }

  function Scale() {
    return Math.min(3, Math.max(1, Math.ceil(devicePixelRatio - 0.01)));
  }

  function FitCanvas() {
    canvas.style.width = innerWidth + "px";
    canvas.style.height = innerHeight + "px";
  }

  function Resize() {
    FitCanvas();
    Call(() => core._MosvikResize(innerWidth, innerHeight, Scale()));
  }

  function Seed() {
    const seed = new Uint32Array(1);
    crypto.getRandomValues(seed);
    return seed[0];
  }

  // Pointer input. A mouse or a pen works as on the desktop (the right button sends a group to the
  // other screen); a touch waits for a move or a long press before it picks up, so that a long press
  // can send the group instead.
  let pending = null;
  let active = null;
  // Where the held group's pointer was last, for a drop the page itself has to make.
  let last = [0, 0];
  function Position(e) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor(e.clientX - r.left), Math.floor(e.clientY - r.top)];
  }
  function StartDrag(id, x, y) {
    active = id;
    last = [x, y];
    Call(() => core._MosvikPointerDown(0, x, y));
  }
  canvas.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    menu.hidden = true;
    if (active !== null || pending !== null) return;
    const [x, y] = Position(e);
    canvas.setPointerCapture(e.pointerId);
    if (e.pointerType === "touch") {
      pending = { id: e.pointerId, x: x, y: y, timer: setTimeout(() => {
        const p = pending;
        pending = null;
        Call(() => core._MosvikPointerDown(2, p.x, p.y));
        Tidy();
      }, LongPressMs) };
      return;
    }
    if (e.button === 2) {
      Call(() => core._MosvikPointerDown(2, x, y));
      Tidy();
    } else if (e.button === 0) {
      StartDrag(e.pointerId, x, y);
    }
  });
  canvas.addEventListener("pointermove", (e) => {
    const [x, y] = Position(e);
    if (pending && pending.id === e.pointerId) {
      if (Math.abs(x - pending.x) <= TouchSlop && Math.abs(y - pending.y) <= TouchSlop) return;
      clearTimeout(pending.timer);
      const p = pending;
      pending = null;
      StartDrag(p.id, p.x, p.y);
    }
    if (active !== e.pointerId) return;
    // Every position the pointer passed through, as a desktop's mouse moves arrive.
    const events = e.getCoalescedEvents ? e.getCoalescedEvents() : [e];
    Call(() => {
      for (const c of events.length ? events : [e]) {
        last = Position(c);
        core._MosvikPointerMove(last[0], last[1]);
      }
    });
  });
  // After a drop the core brings what it knows of the play area up to date in small steps, between
  // events, so that the next press has less to draw.
  let tidying = false;
  function Tidy() {
    if (tidying) return;
    tidying = true;
    const step = () => {
      let more = false;
      try {
        more = core && active === null && core._MosvikTidy() !== 0;
      } catch (e) {
        ShowMessage("Something went wrong: " + e);
      }
      if (more) setTimeout(step, 0);
      else tidying = false;
    };
    setTimeout(step, 0);
  }
  function End(e) {
    const [x, y] = Position(e);
    if (pending && pending.id === e.pointerId) {
      // A short tap: a click, as a mouse gives it.
      clearTimeout(pending.timer);
      pending = null;
      if (e.type === "pointerup") {
        Call(() => {
          core._MosvikPointerDown(0, x, y);
          core._MosvikPointerUp(x, y);
        });
        Tidy();
      }
      return;
    }
    if (active !== e.pointerId) return;
    active = null;
    Call(() => core._MosvikPointerUp(x, y));
    Tidy();
  }
  canvas.addEventListener("pointerup", End);
  canvas.addEventListener("pointercancel", End);
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  menuButton.addEventListener("click", () => {
    menu.hidden = !menu.hidden;
  });
  menu.addEventListener("click", (e) => {
    const command = e.target.dataset && e.target.dataset.command;
    if (!command) return;
    menu.hidden = true;
    if (active !== null) return;
    if (command === "grid") Call(() => core._MosvikCommand(1));
    else if (command === "random") Call(() => core._MosvikCommand(2));
    else if (command === "screen") Call(() => core._MosvikCommand(3));
    else if (command === "new") Call(() => core._MosvikNewGame(Seed()));
    else if (command === "thumbnail") {
      thumbnail.hidden = !thumbnail.hidden;
      e.target.textContent = thumbnail.hidden ? "Show thumbnail" : "Hide thumbnail";
      Flush();
    }
  });
  thumbnail.addEventListener("click", () => {
    thumbnail.hidden = true;
    menu.querySelector('[data-command="thumbnail"]').textContent = "Show thumbnail";
  });

  let resizeQueued = false;
  addEventListener("resize", () => {
    FitCanvas();
    if (resizeQueued || !core) return;
    resizeQueued = true;
    requestAnimationFrame(() => {
      resizeQueued = false;
      // A held group is dropped first: the play area it was confined to is going.
      if (active !== null) {
        active = null;
        core._MosvikPointerUp(last[0], last[1]);
      }
      Resize();
    });
  });

  async function DecodePicture(bytes) {
    const bitmap = await createImageBitmap(new Blob([bytes]), {
      colorSpaceConversion: "none", premultiplyAlpha: "none", imageOrientation: "none" });
    const w = bitmap.width, h = bitmap.height;
    const target = core._MosvikPictureBuffer(w, h);
    if (!target) {
      bitmap.close();
      return false;
    }
    // Row bands keep the browser's own copy of the pixels small.
    const band = Math.max(1, Math.min(h, Math.floor((16 << 20) / (4 * w))));
    const scratch = document.createElement("canvas");
    scratch.width = w;
    scratch.height = band;
    const c = scratch.getContext("2d", { alpha: false, willReadFrequently: true });
    for (let top = 0; top < h; top += band) {
      const rows = Math.min(band, h - top);
      c.clearRect(0, 0, w, band);
      c.drawImage(bitmap, 0, top, w, rows, 0, 0, w, rows);
      const data = c.getImageData(0, 0, w, rows).data;
      core.HEAPU8.set(data, target + top * w * 4);
    }
    bitmap.close();
    return core._MosvikTakePicture() !== 0;
  }

  async function Start() {
    FitCanvas();
    const puzzle = Base64Bytes(document.getElementById("mosvik-puzzle").textContent);
    let packed;
    try {
      packed = await Gunzip(Base64Bytes("@@MOSVIK_CORE@@"));
      core = await MosvikCore({ wasmBinary: packed });
    } catch (e) {
      ShowMessage(NoCore);
      return;
    }
    window.MosvikPage = { core: core, flush: Flush };
    core._MosvikResize(innerWidth, innerHeight, Scale());
    Flush();
    if (!puzzle || puzzle.length === 0) {
      ShowMessage(Damaged);
      return;
    }
    const payload = core._MosvikPayloadBuffer(puzzle.length);
    if (!payload) return Flush();
    core.HEAPU8.set(puzzle, payload);
    const offset = core._MosvikReadPayload();
    if (offset < 0) {
      Flush();
      ShowMessage(Damaged);
      return;
    }
    const picture = core.HEAPU8.slice(payload + offset, payload + offset + core._MosvikPictureSize());
    let decoded = false;
    try {
      decoded = await DecodePicture(picture);
    } catch (e) {
      Flush();
      ShowMessage(DamagedPicture);
      return;
    }
    if (!decoded) return Flush();
    menuButton.hidden = false;
    Resize();
    Call(() => {
      core._MosvikNewGame(Seed());
      core._MosvikShowSenderMessage();
    });
    document.documentElement.dataset.ready = "1";
  }

  Start().catch((e) => ShowMessage("Something went wrong: " + e)).finally(() => {
    document.documentElement.dataset.started = "1";
  });
})();
