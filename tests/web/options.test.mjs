// The page's options come from its address. A malformed one shows its one-line
// message and runs nothing; ?help shows the options in the text panel; the picture
// fits the page in whole multiples, bounded by ?scale.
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

const shown = () => {
  const visible = (id) => (document.getElementById(id).hidden ? null : document.getElementById(id).textContent);
  return {
    state: glimwave.state,
    status: glimwave.status,
    message: visible("gw-message"),
    overlay: visible("gw-overlay"),
    text: visible("gw-text"),
    presented: glimwave.presented,
    virtual: glimwave.stats.virtual_s,
  };
};

test("a malformed query parameter shows its message and runs nothing", async () => {
  const cases = [
    ["?speed=fast", "--speed: 'fast' is not 386, 486, pentium or a decimal factor from 0.01 to 20"],
    ["?speed=0.001", "--speed: '0.001' is not"],
    ["?colour=red", "unknown option '--colour=red'"],
    ["?scale=0", "--scale: '0' is not a whole number from 1 to 8"],
    ["?headless=maybe", "headless is 1 or 0"],
    ["?speed=%G1", "is not a well-formed parameter"],
    ["?Speed=486", "is not an option name"],
    ["?mouse=moves.txt", "--mouse 'moves.txt':"],
    ["?clock=25:00:00", "--clock: '25:00:00' is not a time of day HH:MM:SS"],
    ["?key-at=soon", "--key-at: 'soon' is not a number of seconds"],
    ["?record=run.mp4", "--record: a page cannot make a video"],
    ["?arg=x.fnt", "arg='x.fnt': gw_demo takes no arguments of its own"],
    // Without its value: never the options the page adds after the query's.
    ["?speed", "'speed' in the address needs a value: speed=..."],
    ["?headless&dump", "'dump' in the address needs a value: dump=..."],
  ];
  for (const [query, message] of cases) {
    const page = await web.open(browser, `${server.url}/gw_demo.html${query}`);
    await web.waitForState(page, ["refused", "ended", "waiting"], 30000);
    const got = await page.evaluate(shown);
    assert.equal(got.state, "refused", `${query}: ${JSON.stringify(got)}`);
    assert.equal(got.status, 2, query);
    assert.ok(got.message && got.message.startsWith("gw_demo: ") && got.message.includes(message),
              `${query}: the message is ${JSON.stringify(got.message)}`);
    assert.equal(got.message.split("\n").length, 1, query);
    // Nothing ran: no start overlay, no frame, no virtual time, no text panel.
    assert.deepEqual([got.overlay, got.presented, got.virtual, got.text], [null, 0, 0, null], query);
    await page.context().close();
  }
});

test("standard input and the terminal read as missing files, with no prompt dialog", async () => {
  // The page's message for a file, seen with any dialog the page opens.
  const refusal = async (file) => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const dialogs = [];
    page.on("dialog", async (d) => {
      dialogs.push(d.message());
      await d.dismiss();
    });
    page.errors = [];
    await page.goto(`${server.url}/gw_demo.html?mouse=${encodeURIComponent(file)}`);
    await web.waitForState(page, ["refused", "ended", "waiting", "running"], 30000);
    const got = await page.evaluate(shown);
    await context.close();
    return { ...got, dialogs };
  };
  const missing = await refusal("/no/such/moves.txt");
  assert.equal(missing.state, "refused");
  for (const file of ["/dev/tty", "/dev/stdin", "/proc/self/fd/0"]) {
    const got = await refusal(file);
    assert.deepEqual(got.dialogs, [], file);
    assert.equal(got.state, "refused", file);
    assert.equal(got.message.replace(file, "FILE"), missing.message.replace("/no/such/moves.txt", "FILE"), file);
  }
});

test("?help lists the options in the text panel", async () => {
  const page = await web.open(browser, `${server.url}/gw_demo.html?help`);
  await web.waitForState(page, ["ended", "refused"], 30000);
  const got = await page.evaluate(shown);
  assert.equal(got.state, "ended");
  assert.equal(got.status, 0);
  assert.match(got.text, /--speed S/);
  assert.equal(got.presented, 0);
  await page.context().close();
});

test("the picture fills the page in whole multiples, no larger than ?scale asks", async () => {
  const cases = [
    { query: "", viewport: { width: 1024, height: 800 }, want: [960, 720] },
    { query: "?scale=2", viewport: { width: 1024, height: 800 }, want: [640, 480] },
    { query: "", viewport: { width: 700, height: 560 }, want: [640, 480] },
    { query: "", viewport: { width: 500, height: 700 }, want: [320, 240] },
  ];
  for (const c of cases) {
    const page = await web.open(browser, `${server.url}/gw_demo.html${c.query}`, { viewport: c.viewport });
    await web.waitForState(page, ["waiting"], 30000);
    await page.keyboard.press("Space");
    await page.waitForFunction(() => glimwave.presented > 0, null, { timeout: 30000 });
    const box = await page.evaluate(() => {
      const a = document.getElementById("gw-area").getBoundingClientRect();
      const r = document.getElementById("gw-canvas").getBoundingClientRect();
      return { w: r.width, h: r.height, left: r.x - a.x, right: a.right - r.right, top: r.y - a.y, bottom: a.bottom - r.bottom };
    });
    const where = `${c.query || "no query"} in ${c.viewport.width} x ${c.viewport.height}`;
    assert.deepEqual([box.w, box.h], c.want, where);
    // Centred: the bars on either side differ by a pixel at most.
    assert.ok(Math.abs(box.left - box.right) <= 1 && Math.abs(box.top - box.bottom) <= 1, `${where}: ${JSON.stringify(box)}`);
    await page.context().close();
  }
});
