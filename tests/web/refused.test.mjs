// The page's options come from its address. A malformed one shows its one-line
// message and runs nothing; ?help shows the options in the text panel.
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
    ["?speed=fast", "--speed: 'fast' is not 386, 486, pentium or a positive factor"],
    ["?colour=red", "unknown option '--colour=red'"],
    ["?scale=0", "--scale: '0' is not a whole number from 1 to 8"],
    ["?headless=maybe", "headless is 1 or 0"],
    ["?speed=%G1", "is not a well-formed parameter"],
    ["?Speed=486", "is not an option name"],
    ["?mouse=moves.txt", "--mouse moves.txt:"],
    ["?clock=25:00:00", "--clock: '25:00:00' is not a time of day HH:MM:SS"],
    ["?key-at=soon", "--key-at: 'soon' is not a number of seconds"],
    ["?record=run.mp4", "--record: a page cannot make a video"],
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
