// The demonstration's page in its fast mode (?headless: the clock as fast as the
// browser computes) against the native headless run: at every checkpoint the state,
// the palette and the three pages, value for value, and then the farewell.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import * as web from "./support.mjs";

let browser, server, native, nativeOut;

before(async () => {
  native = web.tempDir("gw-web-dump-");
  nativeOut = web.runNative(["--dump", native]).stdout;
  server = await web.serve(path.join(web.webBuild(), "demo"));
  browser = await web.launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(native, { recursive: true, force: true });
});

// The native dump of one checkpoint: the parsed state, the DAC (r g b per entry) and
// the pages' pixel indices.
function nativeCheckpoint(folder) {
  const dir = path.join(native, folder);
  const palette = fs
    .readFileSync(path.join(dir, "palette.txt"), "utf8")
    .trim()
    .split("\n")
    .flatMap((line, i) => {
      const [index, r, g, b] = line.split(" ").map(Number);
      assert.equal(index, i);
      return [r, g, b];
    });
  const pages = [0, 1, 2].map((p) => web.readPngFile(path.join(dir, `page${p}.png`)));
  return { state: JSON.parse(fs.readFileSync(path.join(dir, "state.json"), "utf8")), palette, pages };
}

test("fast mode: every checkpoint equals the native headless run's, and the farewell follows", async () => {
  const page = await web.open(browser, `${server.url}/gw_demo.html?headless&dump=run`);
  await web.waitForState(page, ["ended", "refused"], 120000);
  const summary = await page.evaluate(() => ({
    state: glimwave.state,
    status: glimwave.status,
    stdout: glimwave.stdout,
    folders: glimwave.checkpoints.map((c) => c.folder),
    panel: document.getElementById("gw-text").hidden ? null : document.getElementById("gw-text").textContent,
  }));
  assert.equal(summary.state, "ended", JSON.stringify(summary));
  assert.equal(summary.status, 0);

  const folders = fs.readdirSync(native).sort();
  assert.equal(folders.length, 14, "the native run's checkpoints: thirteen screens and the exit");
  assert.deepEqual(summary.folders, folders.map((f) => `run/${f}`));

  for (let i = 0; i < folders.length; i++) {
    const want = nativeCheckpoint(folders[i]);
    const got = await page.evaluate((k) => {
      const c = glimwave.checkpoints[k];
      const b64 = (bytes) => {
        let s = "";
        for (let j = 0; j < bytes.length; j += 0x8000) s += String.fromCharCode(...bytes.subarray(j, j + 0x8000));
        return btoa(s);
      };
      return { state: c.state, palette: Array.from(c.palette), pages: b64(c.pages) };
    }, i);
    const where = folders[i];
    assert.deepEqual(got.state, want.state, `${where}: state.json`);
    assert.deepEqual(got.palette, want.palette, `${where}: the palette`);
    const pages = Buffer.from(got.pages, "base64");
    for (let p = 0; p < 3; p++) {
      const png = want.pages[p];
      assert.equal(png.channels, 1, "the native pages are indexed");
      const mine = pages.subarray(p * 76800, (p + 1) * 76800);
      const first = mine.findIndex((v, k) => v !== png.pixels[k]);
      assert.equal(first, -1, `${where}: page ${p} differs first at (${first % 320}, ${Math.floor(first / 320)})`);
    }
  }

  // The farewell, in the text panel, as the native run printed it.
  const farewell = nativeOut.trimEnd().split("\n");
  assert.deepEqual(summary.stdout, farewell);
  assert.equal(summary.panel, farewell.join("\n"));
  assert.deepEqual(page.errors, []);
});
