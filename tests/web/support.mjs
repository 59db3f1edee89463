// What the browser tests share: a local server for the pages, the system's Chromium
// driven through playwright-core, the native runs they are compared with, and a PNG
// reader for the pictures both sides leave.
import { chromium } from "playwright-core";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

// ------------------------------------------------------------------ settings

function need(name) {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set (the tests are run by CTest, which sets it)`);
  return v;
}

export const webBuild = () => need("GW_WEB_BUILD");     // the web preset's build folder
export const nativeDemo = () => need("GW_DEMO");        // the native gw_demo
export const demoDir = () => need("GW_DEMO_DIR");       // where its pictures are
export const reference = () => need("GW_REFERENCE");    // the native reference runner

// Chromium from the setting CHROMIUM, else the first on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error("no chromium on PATH (install Debian's chromium, or set CHROMIUM)");
}

// ------------------------------------------------------------------ the server

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".png": "image/png" };

// Serves `root` on 127.0.0.1 at a free port; resolves to { url, close, bytes() }:
// bytes() is what was sent so far, by path. A server set up otherwise: `types` gives
// the Content-Type by extension instead, `missing` the paths it answers 404 for.
export function serve(root, { types: given = {}, missing = [] } = {}) {
  const sent = {};
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(path.resolve(root))) {
      res.writeHead(403).end();
      return;
    }
    if (missing.includes(rel)) {
      res.writeHead(404).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      sent[rel] = (sent[rel] || 0) + data.length;
      const ext = path.extname(file);
      res.writeHead(200, { "Content-Type": given[ext] || types[ext] || "application/octet-stream" });
      res.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        // Every connection too: the browser keeps some open (kept alive, or opened
        // ahead for requests that never come), and close() alone waits on them.
        close: () => new Promise((r) => {
          server.close(r);
          server.closeAllConnections();
        }),
        bytes: () => ({ ...sent }),
      });
    });
  });
}

// ------------------------------------------------------------------ the browser

// `args`: more of Chromium's switches (the page's benchmark diagnoses with V8's flags).
export async function launch({ args = [] } = {}) {
  const root = typeof process.getuid === "function" && process.getuid() === 0;
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    chromiumSandbox: !root,  // Chromium will not start sandboxed as root
    args: [
      "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", ...args,
    ],
  });
}

// A fresh page (a context of its own, so a fresh profile) at `url`, with the test's
// hooks in place before the page's script runs. With `jspi` false the page sees a
// browser without JavaScript Promise Integration, and runs the program's other build.
export async function open(browser, url, { hooks = {}, viewport = { width: 1024, height: 800 }, jspi = true } = {}) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  // What the page asked for and did not get (a missing icon among them).
  page.missing = [];
  page.on("response", (r) => { if (r.status() >= 400) page.missing.push(`${r.status()} ${new URL(r.url()).pathname}`); });
  await page.addInitScript((h) => {
    window.glimwaveHooks = h;
  }, hooks);
  if (!jspi)
    await page.addInitScript(() => {
      delete WebAssembly.Suspending;
      delete WebAssembly.promising;
    });
  await page.goto(url);
  page.errors = errors;
  return page;
}

// Whether this browser has JavaScript Promise Integration, with which a page runs the
// program's jspi build (without it, the Asyncify build only).
export async function hasJspi(browser) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    return await page.evaluate(() => typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function");
  } finally {
    await context.close();
  }
}

// Waits until the page's run is in one of `states`; fails with what the page said.
export async function waitForState(page, states, timeoutMs) {
  try {
    await page.waitForFunction((s) => window.glimwave && s.includes(window.glimwave.state), states, {
      timeout: timeoutMs,
      polling: 100,
    });
  } catch (e) {
    const now = await page.evaluate(() => ({ state: glimwave.state, stderr: glimwave.stderr, stats: glimwave.stats }));
    throw new Error(`the page did not reach ${states.join(" or ")}: ${JSON.stringify(now).slice(0, 2000)}\n${page.errors.join("\n")}`);
  }
}

// ------------------------------------------------------------------ native runs

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Runs the native demonstration headless with `args` in the pictures' folder.
export function runNative(args) {
  const r = spawnSync(nativeDemo(), ["--headless", ...args], { cwd: demoDir(), encoding: "utf8", timeout: 120000 });
  if (r.status !== 0) throw new Error(`native run ${args.join(" ")} failed (${r.status}): ${r.stderr}`);
  return r;
}

// The speaker's changes in a native run with `args`, as the page reports them.
export function nativeTones(args) {
  const out = path.join(tempDir("gw-tones-"), "tones.json");
  execFileSync(reference(), ["--headless", ...args], {
    cwd: demoDir(),
    env: { ...process.env, GW_TONES_OUT: out },
    stdio: ["ignore", "ignore", "inherit"],
    timeout: 120000,
  });
  return JSON.parse(fs.readFileSync(out, "utf8"));
}

// ------------------------------------------------------------------ pictures

// A PNG of 8-bit samples, not interlaced: { width, height, channels, pixels, palette }.
// Indexed pictures keep their indices (channels 1) and give the palette (bytes r g b).
export function readPng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG");
  let at = 8, width = 0, height = 0, type = 0, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error("only 8-bit, non-interlaced PNGs");
      type = body[9];
    } else if (kind === "PLTE") {
      palette = Buffer.from(body);
    } else if (kind === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0, b = up[i], c = i >= channels ? up[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = v & 255;
    }
  }
  return { width, height, channels, pixels, palette };
}

export function readPngFile(file) {
  return readPng(fs.readFileSync(file));
}

export function readDataUrl(url) {
  return readPng(Buffer.from(url.slice(url.indexOf(",") + 1), "base64"));
}

// The colour of pixel (x, y) as 0xRRGGBB, whatever the PNG's kind.
export function rgbAt(png, x, y) {
  const i = (y * png.width + x) * png.channels;
  const p = png.pixels;
  if (png.channels === 1 && png.palette) {
    const k = p[i] * 3;
    return (png.palette[k] << 16) | (png.palette[k + 1] << 8) | png.palette[k + 2];
  }
  if (png.channels >= 3) return (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
  return (p[i] << 16) | (p[i] << 8) | p[i];
}

// Compares `shown` (a picture at a whole multiple of `frame`'s size) with `frame`
// scaled by nearest neighbour; the number of pixels that differ, and the first.
export function compareScaled(shown, frame) {
  const sx = shown.width / frame.width, sy = shown.height / frame.height;
  let differ = 0, first = null;
  for (let y = 0; y < shown.height; y++) {
    for (let x = 0; x < shown.width; x++) {
      const want = rgbAt(frame, Math.floor(x / sx), Math.floor(y / sy));
      const got = rgbAt(shown, x, y);
      if (want !== got) {
        if (!first) first = { x, y, want: want.toString(16), got: got.toString(16) };
        differ++;
      }
    }
  }
  return { differ, first, scale: [sx, sy] };
}

// ------------------------------------------------------------------ checkpoints

// The native dump of one checkpoint: the parsed state, the DAC (r g b per entry) and
// the pages as indexed PNGs.
// A native dump's checkpoint folders, in order (not the marker file beside them).
export function dumpFolders(dump) {
  return fs
    .readdirSync(dump, { withFileTypes: true })
    .filter((e) => e.isDirectory())
    .map((e) => e.name)
    .sort();
}

export function nativeCheckpoint(dir) {
  const palette = fs
    .readFileSync(path.join(dir, "palette.txt"), "utf8")
    .trim()
    .split("\n")
    .flatMap((line) => line.split(" ").slice(1).map(Number));
  const pages = [0, 1, 2].map((p) => readPngFile(path.join(dir, `page${p}.png`)));
  return { state: JSON.parse(fs.readFileSync(path.join(dir, "state.json"), "utf8")), palette, pages };
}

// The page's checkpoint number `k` (from 0), with its pages as bytes.
export async function pageCheckpoint(page, k) {
  const got = await page.evaluate((i) => {
    const c = glimwave.checkpoints[i];
    let s = "";
    for (let j = 0; j < c.pages.length; j += 0x8000) s += String.fromCharCode(...c.pages.subarray(j, j + 0x8000));
    return { folder: c.folder, state: c.state, palette: Array.from(c.palette), pages: btoa(s) };
  }, k);
  got.pages = Buffer.from(got.pages, "base64");
  return got;
}

// Fails unless the page's checkpoint equals the native one, value for value.
export function assertSameCheckpoint(assert, got, want, where) {
  assert.deepEqual(got.state, want.state, `${where}: state.json`);
  assert.deepEqual(got.palette, want.palette, `${where}: the palette`);
  for (let p = 0; p < 3; p++) {
    const png = want.pages[p];
    assert.equal(png.channels, 1, "the native pages are indexed");
    const mine = got.pages.subarray(p * 76800, (p + 1) * 76800);
    const first = mine.findIndex((v, k) => v !== png.pixels[k]);
    assert.equal(first, -1, `${where}: page ${p} differs first at (${first % 320}, ${Math.floor(first / 320)})`);
  }
}
