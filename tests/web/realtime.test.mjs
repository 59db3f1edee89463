// The demonstration's page in real time, as a visitor sees it, against the native
// headless run of the same start (09:00:00, no input until the ordering screen):
// nothing before the first key; the canvas at chosen moments equals the native
// screenshot scaled; the checkpoints up to the ordering screen equal the native dump;
// the run keeps to the wall clock; a hidden tab holds the clock; the speaker's
// changes handed to Web Audio are the native run's, and the sound carries them;
// the ordering screen waits for a key, and one ends it.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import * as web from "./support.mjs";

// Moments (virtual seconds) across the screens, for the screenshots.
const moments = [4.5, 17.3, 33.1, 48.2, 61.7, 77.9, 95.4, 110.6];

let browser, server, native;

before(async () => {
  native = web.tempDir("gw-web-rt-");
  const shots = moments.flatMap((t) => ["--screenshot", `${t}=${path.join(native, `shot-${t}.png`)}`]);
  web.runNative(["--dump", path.join(native, "dump"), ...shots]);
  server = await web.serve(path.join(web.webBuild(), "demo"));
  browser = await web.launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(native, { recursive: true, force: true });
});

const stats = (page) => page.evaluate(() => ({ ...glimwave.stats, latency: undefined, state: glimwave.state }));

async function untilVirtual(page, seconds, timeoutMs) {
  await page.waitForFunction((s) => glimwave.stats.virtual_s >= s || glimwave.state !== "running", seconds, {
    timeout: timeoutMs,
    polling: 50,
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test("real time: the picture, the clock, the sound and the key, as the native run has them", async () => {
  const dumps = web.dumpFolders(path.join(native, "dump"));
  const libInfo = JSON.parse(fs.readFileSync(path.join(native, "dump", dumps[11], "state.json"), "utf8"));
  assert.equal(libInfo.checkpoint, "lib_info");
  const ordering = libInfo.time_s;  // the ordering screen starts here
  // The native run presses its own key after 3 s of waiting; until then the ordering
  // screen stands still.
  const still = ordering + 2.2;
  web.runNative(["--screenshot", `${still}=${path.join(native, "still.png")}`,
                 "--screenshot", `${still + 0.5}=${path.join(native, "still2.png")}`]);
  const stillFrame = web.readPngFile(path.join(native, "still.png"));
  assert.equal(web.compareScaled(web.readPngFile(path.join(native, "still2.png")), stillFrame).differ, 0,
               "the ordering screen stands still while it waits");

  const query = ["clock=09:00:00", "dump=run", ...moments.map((t) => `screenshot=${t}=shot-${t}.png`)].join("&");
  const page = await web.open(browser, `${server.url}/gw_demo.html?${query}`, { hooks: { captureSound: true } });

  // Nothing runs before the visitor's first key or click.
  await web.waitForState(page, ["waiting"], 30000);
  await sleep(1000);
  const waiting = await page.evaluate(() => ({
    overlay: document.getElementById("gw-overlay").hidden ? null : document.getElementById("gw-overlay").textContent,
    presented: glimwave.presented, virtual: glimwave.stats.virtual_s,
  }));
  assert.deepEqual(waiting, { overlay: "Click to start", presented: 0, virtual: 0 });
  await page.keyboard.press("Space");  // starts the run; the PC does not get it
  await web.waitForState(page, ["running"], 10000);

  // To the ordering screen, and into its wait.
  await untilVirtual(page, still, (ordering + 90) * 1000);
  const box = await page.evaluate(() => {
    const r = document.getElementById("gw-canvas").getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  const canvasShot = web.readPng(await page.screenshot({ clip: box }));
  const atStill = await stats(page);
  assert.equal(atStill.state, "running");

  // The run kept to the wall clock: within 2 % over the two minutes.
  const rate = atStill.virtual_s / (atStill.wall_ms / 1000);
  assert.ok(Math.abs(rate - 1) < 0.02, `virtual ${atStill.virtual_s} s in wall ${atStill.wall_ms / 1000} s`);

  // The canvas as the browser shows it: the native frame, scaled whole.
  const onScreen = web.compareScaled(canvasShot, stillFrame);
  assert.equal(onScreen.differ, 0, `the canvas on screen: ${JSON.stringify(onScreen)}`);
  assert.ok(Number.isInteger(onScreen.scale[0]) && onScreen.scale[0] === onScreen.scale[1],
            `scale ${onScreen.scale} at ${JSON.stringify(box)}`);

  // A hidden tab holds the clock, and does not catch up in a burst afterwards.
  const hide = (on) =>
    page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      document.dispatchEvent(new Event("visibilitychange"));
    }, on);
  await hide(true);
  await sleep(300);
  const hidden0 = (await stats(page)).virtual_s;
  await sleep(2000);
  const hidden1 = (await stats(page)).virtual_s;
  await hide(false);
  await sleep(1000);
  const shown = (await stats(page)).virtual_s;
  assert.ok(hidden1 - hidden0 < 0.2, `hidden for 2 s, the clock went on ${hidden1 - hidden0} s`);
  assert.ok(shown - hidden1 > 0.5 && shown - hidden1 < 1.5, `1 s after, the clock went on ${shown - hidden1} s`);

  // Still waiting (the native run's own key came 3 s into the wait); a key ends it.
  assert.equal((await stats(page)).state, "running", "the ordering screen waits for a key");
  const keyAt = (await stats(page)).virtual_s;
  await page.keyboard.press("Space");
  await web.waitForState(page, ["ended"], 60000);
  const end = await page.evaluate(() => ({
    status: glimwave.status,
    order: glimwave.checkpoints.find((c) => c.state.checkpoint === "order_info").state.time_s,
    stdout: glimwave.stdout.join("\n"),
    // The run ends on the text screen with the farewell on it, in view.
    screen: glimwave.textScreen && !document.getElementById("gw-canvas").hidden,
    count: glimwave.checkpoints.length,
  }));
  assert.equal(end.status, 0);
  assert.ok(end.order > keyAt && end.order < keyAt + 10, `key at ${keyAt} s, the ordering screen ended at ${end.order} s`);
  assert.match(end.stdout, /Thank you for watching/);
  assert.equal(end.screen, true);
  assert.equal(end.count, 14);

  // Up to the ordering screen, every checkpoint as in the native run.
  for (let i = 0; i < 12; i++)
    web.assertSameCheckpoint(assert, await web.pageCheckpoint(page, i),
                             web.nativeCheckpoint(path.join(native, "dump", dumps[i])), dumps[i]);

  // The screenshots the page took at the chosen moments: the native frames, scaled.
  const shots = await page.evaluate(() => glimwave.shots.map((s) => ({ time_s: s.time_s, url: s.url })));
  assert.deepEqual(shots.map((s) => s.time_s), moments);
  for (const s of shots) {
    const c = web.compareScaled(web.readDataUrl(s.url), web.readPngFile(path.join(native, `shot-${s.time_s}.png`)));
    assert.equal(c.differ, 0, `the screenshot at ${s.time_s} s: ${JSON.stringify(c)}`);
  }

  // The speaker's changes handed to Web Audio: the native run's, up to the key.
  const tones = await page.evaluate(() => glimwave.tones);
  const nativeTones = web.nativeTones(["--clock", "09:00:00"]);
  const upTo = (list) => list.filter((t) => t.time_ns < ordering * 1e9);
  assert.ok(upTo(nativeTones).length > 90, "the rising run and the beeps");
  assert.deepEqual(upTo(tones), upTo(nativeTones));

  // And the sound handed over carries them: as many half periods as the tones have.
  const sound = await page.evaluate(() => {
    let flips = 0, last = 0, n = 0;
    for (const chunk of glimwave.sound) {
      n += chunk.length;
      for (const v of chunk) {
        if (v === 0) continue;
        const sign = v > 0 ? 1 : -1;
        if (last && sign !== last) flips++;
        last = sign;
      }
    }
    return { flips, samples: n, latency: glimwave.stats.latency };
  });
  // Each change of tone restarts the wave, which may add or cut one half period.
  let halves = 0, changes = 0;
  for (let i = 0; i + 1 < nativeTones.length && nativeTones[i + 1].time_ns < ordering * 1e9; i++) {
    halves += (2 * nativeTones[i].hz * (nativeTones[i + 1].time_ns - nativeTones[i].time_ns)) / 1e9;
    changes++;
  }
  assert.ok(Math.abs(sound.flips - halves) <= changes + 0.01 * halves,
            `${sound.flips} half periods heard, ${halves.toFixed(0)} played in ${changes} changes`);

  // What the page holds back and the browser's own buffer: under 60 ms.
  const own = sound.latency.map((l) => l.waiting + l.base).sort((a, b) => a - b);
  const median = own[Math.floor(own.length / 2)];
  const total = sound.latency.map((l) => l.waiting + l.base + l.output).sort((a, b) => a - b);
  console.log(`sound latency: ${median.toFixed(1)} ms (page and browser), ` +
              `${total[Math.floor(total.length / 2)].toFixed(1)} ms with the output device's`);
  assert.ok(median < 60, `latency ${median} ms`);
  assert.deepEqual(page.errors, []);
});

// Keys held down in the page stay held for the program as long as they are, two at
// once: gw_key_loop moves its ship on every frame both arrows are down.
// In each of the page's two builds (fast.test.mjs): the start on a key, the waits in
// real time, the keys going down and up between them.
for (const build of ["jspi", "asyncify"])
test(`keys held in the page are held for the program until they come up (${build})`, async (t) => {
  if (build === "jspi" && !(await web.hasJspi(browser))) return t.skip("this browser has no JavaScript Promise Integration");
  const pages = await web.serve(path.join(web.webBuild(), "install", "bin"));
  try {
    const page = await web.open(browser, `${pages.url}/gw_key_loop.html`, { jspi: build === "jspi" });
    await web.waitForState(page, ["waiting"], 30000);
    await page.keyboard.press("Space");  // starts the run; the PC does not get it
    await web.waitForState(page, ["running"], 10000);
    await sleep(500);
    await page.keyboard.down("ArrowRight");
    await page.keyboard.down("ArrowDown");
    await sleep(1000);  // a second of frames; a typed key's 100 ms would move it on two or so
    await page.keyboard.up("ArrowDown");
    await page.keyboard.up("ArrowRight");
    await sleep(300);
    await page.keyboard.press("Escape");
    await web.waitForState(page, ["ended"], 30000);
    assert.equal(await page.evaluate(() => glimwave.build), build);
    const out = await page.evaluate(() => glimwave.stdout.join("\n"));
    const m = out.match(/moved on (\d+), ship at (\d+),(\d+)/);
    assert.ok(m, out);
    const [moved, x, y] = m.slice(1).map(Number);
    assert.ok(moved >= 8, out);
    // Both held on the same frames: the ship went as far right as down.
    assert.ok(Math.abs(x - 150 - 2 * moved) <= 4 && Math.abs(y - 110 - 2 * moved) <= 4, out);
  } finally {
    await pages.close();
  }
});
