// The exported demo's cost to a visitor: what a server sends for the page (each file gzip-
// compressed at level 6, as a web server compresses) and, in headless Chromium on this machine,
// the time from the start of loading to the first frame drawn. Median of RUNS loads (default 3).
//   node bench/web/start_and_size.mjs SITE [RUNS]
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "../../tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js";
import { serve } from "../../tests/web/site_server.mjs";

const site = path.resolve(process.argv[2]);
const runs = Number(process.argv[3] || 3);
let raw = 0, sent = 0;
for (const f of ["index.html", "page.js", "webplayer.js", "webplayer.wasm", "data.dat"]) {
  const bytes = fs.readFileSync(path.join(site, f));
  const gz = zlib.gzipSync(bytes, { level: 6 }).length;
  raw += bytes.length;
  sent += gz;
  console.log(`${f}: ${bytes.length} bytes, ${gz} sent`);
}
console.log(`total: ${(raw / 1e6).toFixed(2)} MB, ${(sent / 1e6).toFixed(2)} MB sent`);

const server = await serve(site);
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: "new", args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });
const times = [];
for (let i = 0; i < runs; ++i) {
  const context = await browser.createIncognitoBrowserContext();  // nothing cached between loads
  const page = await context.newPage();
  await page.setViewport({ width: 640, height: 480 });
  await page.goto(server.url + "index.html");
  await page.waitForFunction(() => window.Module && window.Module.vintra.state.firstFrameMs !== null,
                             { timeout: 120000 });
  times.push(await page.evaluate(() => window.Module.vintra.state.firstFrameMs));
  await context.close();
}
await browser.close();
server.close();
times.sort((a, b) => a - b);
console.log(`load to first frame: median ${(times[times.length >> 1] / 1000).toFixed(2)} s ` +
            `(${times.map((t) => (t / 1000).toFixed(2)).join(", ")})`);
