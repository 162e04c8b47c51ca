// The page's half of bench/web_page_bench.py, in node: the same WebAssembly module the page carries,
// driven through the page's C API as the page's host drives it (the canvas's putImageData left out).
//   node web_page_bench.js CORE_DIR PAYLOAD RGBA WIDTH HEIGHT PIC_W PIC_H LEVEL SCALE SEED STEPS
"use strict";
// Processor milliseconds of the whole process, the engine's compiler threads included: a busy machine
// stretches wall time, not this.
function CpuMs() {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1000;
}
const fs = require("fs");
const path = require("path");
const [coreDir, payloadFile, rgbaFile, w, h, pw, ph, level, scale, seed, steps] = process.argv.slice(2);
const MosvikCore = require(path.resolve(coreDir, "mosvik_core.js"));
MosvikCore({ wasmBinary: fs.readFileSync(path.resolve(coreDir, "mosvik_core.wasm")) }).then(async (core) => {
  const payload = fs.readFileSync(payloadFile);
  core.HEAPU8.set(payload, core._MosvikPayloadBuffer(payload.length));
  if (core._MosvikReadPayload() < 0) throw new Error("bad payload");
  const rgba = fs.readFileSync(rgbaFile);
  core.HEAPU8.set(rgba, core._MosvikPictureBuffer(+pw, +ph));
  core._MosvikTakePicture();
  core._MosvikResize(+w, +h, +scale);
  let start = CpuMs();
  core._MosvikNewGame(+seed >>> 0);
  const cut = CpuMs() - start;
  while (core._MosvikNextMessage()) {}
  const [x, y] = JSON.parse(process.env.MOSVIK_BENCH_PRESS);
  core._MosvikPointerDown(0, x, y);
  core._MosvikTakeDirty();
  // The first steps run partly in the engine's baseline code; what a longer drag costs comes after.
  start = CpuMs();
  for (let i = 1; i <= +steps; ++i) core._MosvikPointerMove(x + (i % 200), y + (i % 150));
  const firstStep = (CpuMs() - start) / +steps;
  // The engine compiles the hot code again, optimised, on threads of its own, whose processor time
  // counts here: a pause lets that end, as it does while a player looks at the cut puzzle, so that
  // what follows is the warmed step of a longer drag.
  await new Promise((resolve) => setTimeout(resolve, 300));
  const warmed = 4 * +steps;
  // The core's step alone, then with the page's call for what changed after every event.
  start = CpuMs();
  for (let i = 1; i <= warmed; ++i) core._MosvikPointerMove(x + (i % 200), y + (i % 150));
  const step = (CpuMs() - start) / warmed;
  core._MosvikTakeDirty();
  start = CpuMs();
  for (let i = 1; i <= warmed; ++i) {
    core._MosvikPointerMove(x + (i % 200), y + (i % 150));
    core._MosvikTakeDirty();
  }
  const withCopy = (CpuMs() - start) / warmed;
  core._MosvikPointerUp(x, y);
  console.log(JSON.stringify({ cut: cut, firstStep: firstStep, step: step, withCopy: withCopy }));
});
