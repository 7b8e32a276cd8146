// The exported demo in headless Chromium, driven with puppeteer-core:
//   node web_test.mjs golden  SITE GOLDEN_DIR [T,...]  frames against the native golden frames
//                                                      (all are measured; those at the times T,
//                                                      or all without T, must match)
//   node web_test.mjs keys    SITE                     Escape ends, D steps the clocks
//   node web_test.mjs errors  SITE PLAYER WORK_DIR     a missing and a damaged data.dat
// SITE is a folder vintra-webexport wrote. Each case prints what it measured and exits 1 on the
// first failure (with what differed), 0 when all held. CHROMIUM names the browser
// (default /usr/bin/chromium).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "./site_server.mjs";

const [kind, site, ...rest] = process.argv.slice(2);

async function withBrowser(serverOptions, body) {
  const server = await serve(path.resolve(site), serverOptions);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: "new",
    // Software WebGL: the machine has no graphics card; the same pictures on every machine.
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           "--disable-gpu-driver-bug-workarounds", "--force-device-scale-factor=1"],
  });
  try {
    return await body(browser, server.url);
  } finally {
    await browser.close();
    server.close();
  }
}

// Opens the page at `query` in a window of the given size and waits until `ready(state)` holds.
async function open(browser, url, query, width, height, ready, log) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  page.on("console", (m) => log && log.push(`${m.type()}: ${m.text()}`));
  page.on("pageerror", (e) => log && log.push(`pageerror: ${e.message}`));
  await page.goto(url + "index.html" + query);
  await page.waitForFunction(ready, { timeout: 60000, polling: 50 });
  return page;
}

const state = () => window.Module.vintra.state;

// Mean absolute difference per channel (of 255) and the share of pixels with a channel more than
// 32 off, between the canvas and a PNG the page loads; both read as RGBA through a 2D canvas.
async function compareWithPng(page, pngUrl) {
  return page.evaluate(async (pngUrl) => {
    const canvas = document.getElementById("canvas");
    const w = canvas.width, h = canvas.height;
    const read = (source) => {
      const c = document.createElement("canvas");
      c.width = w; c.height = h;
      const g = c.getContext("2d");
      g.drawImage(source, 0, 0, w, h);
      return g.getImageData(0, 0, w, h).data;
    };
    const image = new Image();
    image.src = pngUrl;
    await image.decode();
    if (image.width !== w || image.height !== h)
      return { error: `canvas ${w}x${h}, reference ${image.width}x${image.height}` };
    const a = read(canvas), b = read(image);
    let sum = 0, far = 0, largest = 0;
    const rows = new Array(h).fill(0);
    for (let i = 0; i < a.length; i += 4) {
      let pixelFar = false;
      for (let k = 0; k < 3; ++k) {
        const d = Math.abs(a[i + k] - b[i + k]);
        sum += d;
        if (d > largest) largest = d;
        if (d > 32) pixelFar = true;
      }
      if (pixelFar) { ++far; ++rows[Math.floor(i / 4 / w)]; }
    }
    return { mean: sum / (w * h * 3), farShare: far / (w * h), largest, width: w, height: h };
  }, pngUrl);
}

async function golden() {
  const goldenDir = path.resolve(rest[0]);
  const times = fs.readFileSync(path.join(goldenDir, "times.txt"), "utf8").trim().split(/\s+/);
  const asserted = rest[1] ? rest[1].split(",") : times;
  // The references are served beside the page, under golden/.
  fs.rmSync(path.join(site, "golden"), { recursive: true, force: true });
  fs.cpSync(goldenDir, path.join(site, "golden"), { recursive: true });
  let failed = 0;
  await withBrowser({}, async (browser, url) => {
    for (const t of times) {
      const log = [];
      const page = await open(browser, url, `?start=${t}&fps=25&frames=1`, 320, 240,
                              () => window.Module && window.Module.vintra.state.frames >= 1 ||
                                    (window.Module && window.Module.vintra.state.messages.some(
                                      (m) => m.kind === "error")), log);
      const s = await page.evaluate(state);
      const errors = s.messages.filter((m) => m.kind === "error");
      const name = `t_${String(t).padStart(3, "0")}.png`;
      const c = errors.length ? { error: errors.map((m) => m.caption + ": " + m.text).join("; ") }
                              : await compareWithPng(page, url + "golden/" + name);
      if (!c.error) {
        // The frame as the browser drew it, for a person to look at.
        await page.screenshot({ path: path.join(site, "golden", "web_" + name) });
      }
      const ok = !c.error && c.mean <= 2 && c.farShare <= 0.01;
      const counted = asserted.includes(t);
      if (!ok && counted) ++failed;
      const warnings = s.messages.filter((m) => m.kind === "warning").map((m) => m.text);
      console.log(`at ${t} s: ` + (c.error ? c.error :
                  `mean difference ${c.mean.toFixed(3)}/255, ${(c.farShare * 100).toFixed(2)}% ` +
                  `of pixels off by more than 32 (largest ${c.largest})`) +
                  (ok ? "" : counted ? "  FAILED" : "  (differs; not yet required)") + (warnings.length ? `  [${warnings.join("; ")}]` : ""));
      if (!ok && counted) for (const line of log) console.log("   " + line);
      await page.close();
    }
  });
  assert.equal(failed, 0, `${failed} of the ${asserted.length} required frames differ from the native ones`);
}

async function keys() {
  await withBrowser({}, async (browser, url) => {
    // A fixed step, so the main clock is start + frames/fps + what the keys added.
    const page = await open(browser, url, "?start=20&fps=25", 320, 240,
                            () => window.Module && window.Module.vintra.state.frames >= 5);
    await page.keyboard.press("d");
    await page.waitForFunction(() => window.Module.vintra.state.frames >= 10);
    let s = await page.evaluate(state);
    const offset = s.mainClock - (20 + (s.frames - 1) / 25);
    console.log(`after D: main clock ${s.mainClock.toFixed(3)} s at frame ${s.frames}, ` +
                `${offset.toFixed(3)} s ahead of the frame's time`);
    assert.ok(Math.abs(offset - 1) < 1e-3, `D moved the clock by ${offset}, not 1 s`);
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => window.Module.vintra.state.ended);
    const framesAtEnd = (await page.evaluate(state)).frames;
    await new Promise((r) => setTimeout(r, 300));
    s = await page.evaluate(state);
    console.log(`after Escape: ended, ${s.frames} frames drawn (${framesAtEnd} at the end)`);
    assert.equal(s.frames, framesAtEnd, "frames went on after Escape");
    const shown = await page.$eval("#message", (e) => !e.hidden && e.textContent);
    assert.match(shown, /The demo has ended/);
  });
}

async function errors() {
  const [player, work] = rest;
  const data = fs.readFileSync(path.join(site, "data.dat"));
  const damaged = data.subarray(0, 3000);  // its directory lies beyond the end
  // The native player's words for the same two archives.
  const native = (bytes) => {
    const dir = fs.mkdtempSync(path.join(work, "native-"));
    if (bytes) fs.writeFileSync(path.join(dir, "data.dat"), bytes);
    const run = spawnSync(player, ["--headless", "--data", dir, "--frames", "1"],
                          { encoding: "utf8" });
    assert.equal(run.status, 1, `the native player: ${run.stderr}`);
    return run.stderr.trim().split("\n").pop();
  };
  const cases = [
    { name: "missing data.dat", options: { missing: ["data.dat"] }, expected: native(null) },
    { name: "damaged data.dat", options: { replace: { "data.dat": damaged } },
      expected: native(damaged) },
  ];
  for (const c of cases) {
    await withBrowser(c.options, async (browser, url) => {
      const log = [];
      const page = await open(browser, url, "", 320, 240,
                              () => window.Module && window.Module.vintra.state.messages.length > 0,
                              log);
      const s = await page.evaluate(state);
      const shown = await page.$eval("#message", (e) => e.textContent);
      const said = s.messages[0].caption + ": " + s.messages[0].text;
      console.log(`${c.name}: the page says "${said}"; the native player "${c.expected}"`);
      assert.equal(said, c.expected);
      assert.equal(shown, s.messages[0].caption + "\n" + s.messages[0].text);
      assert.ok(log.includes("error: " + c.expected), `console: ${log.join(" | ")}`);
      assert.equal(s.frames, 0);
    });
  }
}

const cases = { golden, keys, errors };
if (!cases[kind]) {
  console.error("usage: node web_test.mjs golden|keys|errors SITE ...");
  process.exit(2);
}
cases[kind]().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
