// The pointer in a page reaches the mouse driver through the window's picture mapping:
// a stroke painted with the mouse and a dab made with a touch, in the example
// mouse_paint's page, leave the picture the same strokes leave natively.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { spawnSync } from "node:child_process";

import * as web from "./support.mjs";

let browser, server, native;

before(async () => {
  native = web.tempDir("gw-web-pointer-");
  server = await web.serve(path.join(web.webBuild(), "examples"));
  browser = await web.launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(native, { recursive: true, force: true });
});

test("a mouse stroke and a touch paint where the native mouse script paints", async () => {
  // Natively: the same stroke along row 120 from column 80 to 240, then a dab at (160, 60).
  const script = path.join(native, "strokes.txt");
  fs.writeFileSync(script, "1.0 80 120 0\n1.2 80 120 1\n1.6 240 120 1\n1.8 240 120 0\n2.0 160 60 0\n2.1 160 60 1\n2.3 160 60 0\n");
  const dump = path.join(native, "dump");
  const r = spawnSync(process.env.GW_MOUSE_PAINT, ["--headless", "--mouse", script, "--dump", dump], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
  const want = web.nativeCheckpoint(path.join(dump, "01-painted"));

  const context = await browser.newContext({ viewport: { width: 800, height: 700 }, hasTouch: true });
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.goto(`${server.url}/mouse_paint.html?dump=run`);
  await web.waitForState(page, ["waiting"], 30000);
  await page.keyboard.press("Space");
  await web.waitForState(page, ["running"], 10000);
  await page.waitForFunction(() => glimwave.stats.virtual_s > 0.5, null, { timeout: 20000 });

  // The middle of pixel (x, y) on the screen, from where the canvas is and its size.
  const box = await page.evaluate(() => {
    const r = document.getElementById("gw-canvas").getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height };
  });
  const at = (x, y) => [box.x + ((x + 0.5) * box.w) / 320, box.y + ((y + 0.5) * box.h) / 240];
  await page.mouse.move(...at(80, 120));
  await page.mouse.down();
  await page.mouse.move(...at(240, 120), { steps: 12 });
  await page.mouse.up();
  await page.mouse.move(...at(160, 60), { steps: 3 });
  await page.touchscreen.tap(...at(160, 60));

  // The Screenshot button saves the picture as it is shown: a whole multiple of it.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#gw-screenshot")]);
  assert.match(download.suggestedFilename(), /^mouse_paint-shot-0001\.png$/);
  const shot = web.readPngFile(await download.path());
  assert.deepEqual([shot.width, shot.height], [box.w, box.h]);
  assert.equal(box.w % 320, 0);
  const scale = box.w / 320;
  assert.equal(web.rgbAt(shot, 160 * scale + 1, 120 * scale + 1), 0xffffff, "the stroke, white in the screenshot");

  // Ten quiet seconds end the program.
  await web.waitForState(page, ["ended"], 60000);
  const got = await web.pageCheckpoint(page, 0);
  assert.equal(got.state.checkpoint, "painted");
  assert.deepEqual(got.palette, want.palette);
  const first = got.pages.subarray(0, 76800).findIndex((v, k) => v !== want.pages[0].pixels[k]);
  assert.equal(first, -1, `the painting differs first at (${first % 320}, ${Math.floor(first / 320)})`);
  // And it is a painting: the stroke's middle and the dab are white.
  for (const [x, y] of [[80, 120], [160, 120], [240, 121], [160, 60]])
    assert.equal(got.pages[y * 320 + x], 15, `(${x}, ${y})`);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// The Full screen button gives the picture the whole screen, at the largest whole
// multiple that fits it, and takes it back; the pointer keeps its mapping there.
test("the Full screen button fills the screen with the picture and gives it back", async () => {
  // A window whose page, with its buttons, has room for the picture once; the screen
  // alone has room for it twice.
  const page = await web.open(browser, `${server.url}/mouse_paint.html`, { viewport: { width: 700, height: 500 } });
  await web.waitForState(page, ["waiting"], 30000);
  await page.keyboard.press("Space");
  await web.waitForState(page, ["running"], 10000);
  const canvas = () => page.evaluate(() => {
    const r = document.getElementById("gw-canvas").getBoundingClientRect();
    return { w: r.width, h: r.height, full: document.fullscreenElement?.id ?? null,
             room: [innerWidth, innerHeight] };
  });
  const before = await canvas();
  await page.click("#gw-fullscreen");
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 10000 });
  await page.waitForTimeout(300);  // a frame or two for the picture to take its new size
  const full = await canvas();
  assert.notEqual(full.full, null);
  const fits = Math.min(Math.floor(full.room[0] / 320), Math.floor(full.room[1] / 240));
  assert.deepEqual([full.w, full.h], [320 * fits, 240 * fits], JSON.stringify(full));
  assert.ok(full.w > before.w, `the picture grew: ${JSON.stringify([before, full])}`);
  await page.keyboard.press("Escape");  // leaving full screen is the browser's own key
  await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 10000 });
  await page.waitForTimeout(300);
  assert.deepEqual(await canvas(), before);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
