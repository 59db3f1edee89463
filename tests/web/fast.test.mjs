// The demonstration's page in its fast mode (?headless: the clock as fast as the
// browser computes) against the native headless run: at every checkpoint the state,
// the palette and the three pages, value for value, and then the farewell; and a
// program that prints while it runs (pages/printed.c).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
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

// Each of the page's two builds: the one a browser with JavaScript Promise Integration
// runs, and the one that saves and restores its own stack, which any other runs (here
// with the browser's promise integration hidden from the page).
for (const build of ["jspi", "asyncify"])
test(`fast mode (${build}): every checkpoint equals the native headless run's, and the farewell follows`, async (t) => {
  if (build === "jspi" && !(await web.hasJspi(browser))) return t.skip("this browser has no JavaScript Promise Integration");
  const page = await web.open(browser, `${server.url}/gw_demo.html?headless&dump=run`, { jspi: build === "jspi" });
  await web.waitForState(page, ["ended", "refused"], 120000);
  const summary = await page.evaluate(() => ({
    build: glimwave.build,
    state: glimwave.state,
    status: glimwave.status,
    stdout: glimwave.stdout,
    folders: glimwave.checkpoints.map((c) => c.folder),
    panel: document.getElementById("gw-text").hidden ? null : document.getElementById("gw-text").textContent,
    // The canvas at the end: its size, and the lit dots in each 16-line text row.
    screen: (() => {
      const c = document.getElementById("gw-canvas");
      const rows = [];
      if (!c.hidden && c.width > 0) {
        const px = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        for (let y = 0; y < c.height; y++) {
          const row = y >> 4;
          rows[row] = rows[row] || 0;
          for (let x = 0; x < c.width; x++) if (px[(y * c.width + x) * 4] > 128) rows[row]++;
        }
      }
      return { hidden: c.hidden, width: c.width, height: c.height, rows };
    })(),
  }));
  assert.equal(summary.state, "ended", JSON.stringify(summary));
  assert.equal(summary.build, build);
  assert.equal(summary.status, 0);

  const folders = web.dumpFolders(native);
  assert.equal(folders.length, 14, "the native run's checkpoints: thirteen screens and the exit");
  assert.deepEqual(summary.folders, folders.map((f) => `run/${f}`));

  for (let i = 0; i < folders.length; i++)
    web.assertSameCheckpoint(assert, await web.pageCheckpoint(page, i), web.nativeCheckpoint(path.join(native, folders[i])), folders[i]);

  // The farewell as the native run printed it, on the text screen the run ended on
  // (its three lines in rows 0, 2 and 3, nothing from row 5 on), the text panel unneeded.
  const farewell = nativeOut.trimEnd().split("\n");
  assert.deepEqual(summary.stdout, farewell);
  assert.equal(summary.panel, null);
  assert.equal(summary.screen.hidden, false);
  assert.deepEqual([summary.screen.width, summary.screen.height], [720, 400]);
  for (const row of [0, 2, 3]) assert.ok(summary.screen.rows[row] > 100, `text row ${row}`);
  assert.equal(summary.screen.rows[1], 0);
  assert.deepEqual(summary.screen.rows.slice(5), new Array(20).fill(0));

  // Run again: the same run once more, from the start.
  await page.click("#gw-again");
  await web.waitForState(page, ["running", "ended"], 10000);
  await web.waitForState(page, ["ended"], 120000);
  const again = await page.evaluate(() => ({ stdout: glimwave.stdout, count: glimwave.checkpoints.length }));
  assert.deepEqual(again, { stdout: farewell, count: folders.length });
  web.assertSameCheckpoint(assert, await web.pageCheckpoint(page, 13), web.nativeCheckpoint(path.join(native, folders[13])),
                           `again: ${folders[13]}`);
  assert.deepEqual(page.errors, []);
});

// Lines printed while the run goes on reach the text screen at the PC's next retrace,
// as natively: each checkpoint a few ticks after a line (its time, and the text memory
// among the pages) equals the native run's, in each build, and again after "Run again"
// in the same page.
for (const build of ["jspi", "asyncify"])
test(`fast mode (${build}): what the program prints mid-run is on the text screen at the next retrace`, async (t) => {
  if (build === "jspi" && !(await web.hasJspi(browser))) return t.skip("this browser has no JavaScript Promise Integration");
  const dump = web.tempDir("gw-web-printed-");
  const pages = await web.serve(path.join(web.webBuild(), "tests", "web", "pages"));
  try {
    const run = spawnSync(process.env.GW_PRINTED_NATIVE, ["--headless", "--dump", dump], { encoding: "utf8", timeout: 60000 });
    assert.equal(run.status, 0, run.stderr);
    const folders = web.dumpFolders(dump);
    assert.deepEqual(folders, ["01-first", "02-second", "03-exit"]);
    const page = await web.open(browser, `${pages.url}/printed.html?headless&dump=run`, { jspi: build === "jspi" });
    for (const pass of ["first run", "run again"]) {
      if (pass === "run again") await page.click("#gw-again");
      await page.waitForFunction(() => ["ended", "refused"].includes(glimwave.state) && glimwave.checkpoints.length === 3,
                                 null, { polling: 10, timeout: 60000 });
      assert.deepEqual(await page.evaluate(() => glimwave.stdout), run.stdout.trimEnd().split("\n"));
      for (let i = 0; i < folders.length; i++)
        web.assertSameCheckpoint(assert, await web.pageCheckpoint(page, i), web.nativeCheckpoint(path.join(dump, folders[i])),
                                 `${pass}: ${folders[i]}`);
    }
    assert.deepEqual(page.errors, []);
  } finally {
    await pages.close();
    fs.rmSync(dump, { recursive: true, force: true });
  }
});

// Servers the page meets: one that sends the code under another type than
// application/wasm (no compiling as it downloads, then), and a site where only the
// Asyncify build was put (the page falls back to it). The run is the same.
const servers = [
  { what: "the code sent as application/octet-stream", types: { ".wasm": "application/octet-stream" }, build: "jspi" },
  { what: "no jspi build on the server", missing: ["/gw_demo.jspi.js", "/gw_demo.jspi.wasm"], build: "asyncify" },
];
for (const { what, types, missing, build } of servers)
test(`fast mode, ${what}: the ${build} build runs to the same farewell`, async (t) => {
  if (build === "jspi" && !(await web.hasJspi(browser))) return t.skip("this browser has no JavaScript Promise Integration");
  const other = await web.serve(path.join(web.webBuild(), "demo"), { types, missing });
  try {
    const page = await web.open(browser, `${other.url}/gw_demo.html?headless`);
    await web.waitForState(page, ["ended", "refused"], 120000);
    const got = await page.evaluate(() => ({ build: glimwave.build, state: glimwave.state, status: glimwave.status,
                                             stdout: glimwave.stdout, stderr: glimwave.stderr }));
    assert.deepEqual(got, { build, state: "ended", status: 0, stdout: nativeOut.trimEnd().split("\n"), stderr: [] });
    assert.deepEqual(page.errors, []);
  } finally {
    await other.close();
  }
});


test("a page whose program's script cannot be loaded says so", async () => {
  const other = await web.serve(path.join(web.webBuild(), "demo"), { missing: ["/gw_demo.jspi.js", "/gw_demo.js"] });
  try {
    const page = await web.open(browser, `${other.url}/gw_demo.html?headless`);
    await web.waitForState(page, ["refused"], 10000);
    const shown = await page.evaluate(() => ({ message: document.getElementById("gw-message").textContent,
                                               overlay: document.getElementById("gw-overlay").hidden }));
    assert.deepEqual(shown, { message: "gw_demo: Error: could not load gw_demo.js", overlay: true });
  } finally {
    await other.close();
  }
});
