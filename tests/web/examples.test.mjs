// The examples' pages in the page's fast mode against their native headless runs:
// every checkpoint, value for value, and what each prints. The pages are served from
// where `cmake --install` of the web build put them, so each is whole there, the files
// packed into it included.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import * as web from "./support.mjs";

// Each natively from where its files are (fonts/ for fonts, the demonstration's folder
// for its pictures); in the page they are packed in, and arg= gives the argument.
const source = process.env.GW_SOURCE_DIR || "../..";
const examples = [
  ...["hello", "mouse_paint", "sprites", "plasma", "starfield", "apples"].map((name) => ({ name, args: [] })),
  { name: "fonts", args: [], cwd: source },
  { name: "pcx_view", args: ["KESTOLOG.PCX"], cwd: path.join(source, "demo") },
];
let browser, server, work;

before(async () => {
  work = web.tempDir("gw-web-examples-");
  server = await web.serve(path.join(web.webBuild(), "install", "bin"));
  browser = await web.launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

test("each example's page runs as the native program does", async () => {
  for (const { name, args, cwd } of examples) {
    const dump = path.join(work, name);
    const native = spawnSync(path.join(process.env.GW_EXAMPLES_DIR, name), ["--headless", "--dump", dump, ...args],
                             { encoding: "utf8", timeout: 120000, cwd });
    assert.equal(native.status, 0, `${name}: ${native.stderr}`);
    const folders = web.dumpFolders(dump);

    const query = new URLSearchParams([["headless", "1"], ["dump", "run"], ...args.map((a) => ["arg", a])]);
    const page = await web.open(browser, `${server.url}/${name}.html?${query}`);
    await web.waitForState(page, ["ended", "refused"], 120000);
    const got = await page.evaluate(() => ({ status: glimwave.status, stdout: glimwave.stdout,
                                             folders: glimwave.checkpoints.map((c) => c.folder) }));
    assert.equal(got.status, 0, name);
    assert.deepEqual(got.stdout, native.stdout.trimEnd().split("\n"), name);
    assert.deepEqual(got.folders, folders.map((f) => `run/${f}`), name);
    for (let i = 0; i < folders.length; i++)
      web.assertSameCheckpoint(assert, await web.pageCheckpoint(page, i),
                               web.nativeCheckpoint(path.join(dump, folders[i])), `${name} ${folders[i]}`);
    assert.deepEqual(page.errors, [], name);
    await page.context().close();
  }
});
