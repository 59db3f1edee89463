// The inspector in the demonstration's page, in real time: F1 opens the panel beside
// the picture, whose view of the page shown is the picture itself; P holds the PC and
// its clock, N moves it one frame on, the pointer over the panel names the byte under
// it; F1 closes the panel and lets the PC go.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, test } from "node:test";

import * as web from "./support.mjs";

let browser, server;

before(async () => {
  server = await web.serve(path.join(web.webBuild(), "demo"));
  browser = await web.launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const inspector = (page) => page.evaluate(() => ({ ...glimwave.inspector, virtual_s: glimwave.stats.virtual_s }));

// The layout the panel is drawn with (host/common/inspector.h).
const kPixelLeft = 56, kViewTop = 44, frameS = (800 * 527) / 25175000;

test("the inspector: F1, P, N and the pointer, beside the picture", async () => {
  const page = await web.open(browser, `${server.url}/gw_demo.html?clock=09:00:00`, {
    viewport: { width: 1800, height: 1000 },
  });
  await web.waitForState(page, ["waiting"], 30000);
  await page.keyboard.press("Space");
  await web.waitForState(page, ["running"], 10000);
  await page.waitForFunction(() => glimwave.stats.virtual_s > 1.5, null, { timeout: 20000, polling: 50 });

  // F1: the panel, at its own size.
  await page.keyboard.press("F1");
  await page.waitForFunction(() => glimwave.inspector.open && glimwave.inspector.drawn > 0, null, { timeout: 10000 });
  const box = await page.evaluate(() => {
    const r = document.getElementById("gw-inspector").getBoundingClientRect();
    return { width: r.width, height: r.height, visible: !document.getElementById("gw-inspector").hidden };
  });
  assert.deepEqual(box, { width: 1088, height: 896, visible: true });

  // P: the PC stands still, its clock with it.
  await page.keyboard.press("KeyP");
  await page.waitForFunction(() => glimwave.inspector.paused, null, { timeout: 10000 });
  const held = await inspector(page);
  await sleep(1500);
  const still = await inspector(page);
  assert.equal(still.time_ns, held.time_ns, "the clock held");
  assert.equal(still.frame, held.frame);
  assert.equal(still.virtual_s, held.virtual_s);
  assert.equal(still.fields["time.frame"].split(" ")[0], String(held.frame));

  // The panel's view of the page shown is the picture, pixel for pixel.
  const same = await page.evaluate(([left, top]) => {
    const pic = document.getElementById("gw-canvas");
    const a = pic.getContext("2d").getImageData(0, 0, pic.width, pic.height).data;
    const b = document.getElementById("gw-inspector").getContext("2d").getImageData(left, top, 320, 240).data;
    let differ = 0;
    for (let i = 0; i < a.length; i += 4) differ += a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2];
    return { differ, size: [pic.width, pic.height], shown: glimwave.inspector.fields["lib.pages"] };
  }, [kPixelLeft, kViewTop]);
  assert.deepEqual(same.size, [320, 240]);
  assert.match(same.shown, /shown page 0$/);
  assert.equal(same.differ, 0, "the panel's page 0 against the picture");

  // N, N: two frames on, one at a time, and still paused.
  for (let k = 1; k <= 2; k++) {
    await page.keyboard.press("KeyN");
    await page.waitForFunction((f) => glimwave.inspector.frame === f, held.frame + k, { timeout: 10000 });
    const now = await inspector(page);
    assert.equal(now.paused, true);
    // A pause holds the clock where the access that met the retrace ends: a BIOS or
    // driver service can end well past it (a whole palette, 388 us), so each pause is
    // up to that much after its retrace.
    assert.ok(Math.abs((now.time_ns - held.time_ns) / 1e9 - k * frameS) < 0.5e-3, `step ${k}: ${now.time_ns - held.time_ns} ns`);
  }

  // The pointer over pixel (37, 11) of page 0 in the panel.
  const at = await page.evaluate(() => {
    const r = document.getElementById("gw-inspector").getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  await page.mouse.move(at.x + kPixelLeft + 37 + 0.5, at.y + kViewTop + 11 + 0.5);
  await page.waitForFunction(() => glimwave.inspector.fields["at.where"] === "page 0, x 37 y 11", null, {
    timeout: 10000,
  });
  const fields = (await inspector(page)).fields;
  assert.match(fields["at.offset"], /^0379h  plane 1, value \d+ \([0-9A-F]{2}h\)$/);
  const value = Number(fields["at.offset"].match(/value (\d+)/)[1]);
  assert.match(fields["dac.entry"], / 8-bit /);
  // The value's DAC colour, in 8-bit terms, is the picture's colour there.
  const [r, g, b] = fields["dac.entry"].split("8-bit")[1].trim().split(/\s+/).map(Number);
  const pixel = await page.evaluate(() => Array.from(document.getElementById("gw-canvas").getContext("2d").getImageData(37, 11, 1, 1).data));
  assert.deepEqual([r, g, b], pixel.slice(0, 3), `value ${value}`);

  // P again: the clock goes on.
  await page.keyboard.press("KeyP");
  await page.waitForFunction((t) => glimwave.stats.virtual_s > t + 0.5, held.virtual_s, { timeout: 10000 });
  assert.equal((await inspector(page)).paused, false);

  // F1 closes the panel, even from a pause, and the PC goes on.
  await page.keyboard.press("KeyN");
  await page.waitForFunction(() => glimwave.inspector.paused, null, { timeout: 10000 });
  await page.keyboard.press("F1");
  await page.waitForFunction(() => !glimwave.inspector.open, null, { timeout: 10000 });
  const closed = (await inspector(page)).virtual_s;
  await page.waitForFunction((t) => glimwave.stats.virtual_s > t + 0.5, closed, { timeout: 10000 });
  assert.equal(await page.evaluate(() => document.getElementById("gw-inspector").hidden), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// The panel as a visitor sees it in windows of several sizes: never shrunk, at a whole
// number of screen pixels for each of its own; beside the picture where both fit at a
// whole scale, or else below it; the picture at a whole scale in either case.
test("the panel at a whole scale beside or below the picture, and the pause shown in the page", async () => {
  const windows = [
    { width: 1280, height: 900, below: true, scale: 1 },   // a laptop's browser window
    { width: 1800, height: 1000, below: false, scale: 1 },
    { width: 2600, height: 1900, below: false, scale: 2 },
    { width: 1000, height: 700, below: true, scale: 1 },    // narrower than the panel
  ];
  for (const w of windows) {
    const at = `${w.width} x ${w.height}`;
    const page = await web.open(browser, `${server.url}/gw_demo.html?clock=09:00:00`, {
      viewport: { width: w.width, height: w.height },
    });
    await web.waitForState(page, ["waiting"], 30000);
    await page.keyboard.press("Space");
    await web.waitForState(page, ["running"], 10000);
    await page.keyboard.press("F1");
    await page.waitForFunction(() => glimwave.inspector.open && glimwave.inspector.drawn > 0, null, { timeout: 10000 });
    await sleep(300);  // the picture is placed at the next retrace after the area changed
    const got = await page.evaluate(() => {
      const box = (id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { x: r.left + window.scrollX, y: r.top + window.scrollY, w: r.width, h: r.height };
      };
      return { panel: box("gw-inspector"), picture: box("gw-canvas"), area: box("gw-area") };
    });
    assert.deepEqual([got.panel.w, got.panel.h], [1088 * w.scale, 896 * w.scale], at);
    const s = got.picture.w / 320;
    assert.ok(Number.isInteger(s) && s >= 1 && got.picture.h === 240 * s, `${at}: the picture ${JSON.stringify(got.picture)}`);
    if (w.below) {
      assert.ok(got.panel.y >= got.picture.y + got.picture.h, `${at}: the panel below the picture`);
    } else {
      assert.ok(got.panel.x >= got.picture.x + got.picture.w, `${at}: the panel beside the picture`);
      assert.ok(got.panel.y + got.panel.h <= w.height, `${at}: the panel within the window`);
    }
    if (w.width === 1280) {
      // Beside a 1x picture the panel would have to shrink: the picture stays large.
      assert.equal(s, 3, at);

      // P: "paused" in the page's bar and title, as the window's title says it.
      await page.keyboard.press("KeyP");
      await page.waitForFunction(() => glimwave.inspector.paused, null, { timeout: 10000 });
      await sleep(200);
      const shown = await page.evaluate(() => ({
        bar: document.getElementById("gw-state").hidden ? null : document.getElementById("gw-state").textContent,
        title: document.title, time_ns: glimwave.inspector.time_ns, frame: glimwave.inspector.frame,
      }));
      const paused = `paused at ${(shown.time_ns / 1e9).toFixed(6)} s, frame ${shown.frame}`;
      assert.equal(shown.bar, paused);
      assert.equal(shown.title, `gw_demo - GLIMWAVE - ${paused}`);
      await page.keyboard.press("KeyP");
      await page.waitForFunction(() => !glimwave.inspector.paused, null, { timeout: 10000 });
      await sleep(200);
      assert.deepEqual(await page.evaluate(() => [document.getElementById("gw-state").hidden, document.title]),
                       [true, "gw_demo - GLIMWAVE"]);
    }
    assert.deepEqual(page.errors, [], at);
    await page.context().close();
  }
});

// The page names its icon inline, a picture the browser can draw, so a browser has no
// /favicon.ico to ask the server for; and every request the page makes is answered.
test("the page's icon comes with it, and every request is answered", async () => {
  const page = await web.open(browser, `${server.url}/gw_demo.html`);
  await web.waitForState(page, ["waiting"], 30000);
  const icon = await page.evaluate(async () => {
    const link = document.querySelector("link[rel=icon]");
    if (!link) return null;
    const img = new Image();
    img.src = link.href;
    await img.decode();
    return { width: img.naturalWidth, height: img.naturalHeight, inline: link.href.startsWith("data:") };
  });
  assert.deepEqual(icon, { width: 16, height: 16, inline: true });
  assert.deepEqual(page.missing, []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
