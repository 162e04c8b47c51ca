// The page's half of bench/web_page_bench.py, in node: the same WebAssembly module the page carries,
// driven through the page's C API as the page's host drives it (the canvas copy left out).
//   node web_page_bench.js CORE_DIR PAYLOAD RGBA WIDTH HEIGHT PIC_W PIC_H LEVEL SCALE SEED STEPS
"use strict";
const fs = require("fs");
const path = require("path");
const [coreDir, payloadFile, rgbaFile, w, h, pw, ph, level, scale, seed, steps] = process.argv.slice(2);
const MosvikCore = require(path.join(coreDir, "mosvik_core.js"));
MosvikCore({ wasmBinary: fs.readFileSync(path.join(coreDir, "mosvik_core.wasm")) }).then((core) => {
  const payload = fs.readFileSync(payloadFile);
  core.HEAPU8.set(payload, core._MosvikPayloadBuffer(payload.length));
  if (core._MosvikReadPayload() < 0) throw new Error("bad payload");
  const rgba = fs.readFileSync(rgbaFile);
  core.HEAPU8.set(rgba, core._MosvikPictureBuffer(+pw, +ph));
  core._MosvikTakePicture();
  core._MosvikResize(+w, +h, +scale);
  let start = performance.now();
  core._MosvikNewGame(+seed >>> 0);
  const cut = performance.now() - start;
  while (core._MosvikNextMessage()) {}
  const [x, y] = JSON.parse(process.env.MOSVIK_BENCH_PRESS);
  core._MosvikPointerDown(0, x, y);
  start = performance.now();
  for (let i = 1; i <= +steps; ++i) {
    core._MosvikPointerMove(x + (i % 200), y + (i % 150));
    core._MosvikTakeDirty();
  }
  const step = (performance.now() - start) / +steps;
  core._MosvikPointerUp(x, y);
  console.log(JSON.stringify({ cut: cut, step: step }));
});
