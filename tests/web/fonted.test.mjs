// The font editor's page in its fast mode, driven by key scripts, against the native
// editor run headless with the same scripts: the font file the page offers for
// download is the one the native editor saves, byte for byte, and every checkpoint
// the two mark is the same, value for value. The page is the one `cmake --install` of
// the web build put in place, with the fonts packed into it.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import * as web from "./support.mjs";

const fonts = path.join(process.env.GW_SOURCE_DIR || "../..", "fonts");
let browser, server, work;

before(async () => {
  work = web.tempDir("gw-web-fonted-");
  server = await web.serve(path.join(web.webBuild(), "install", "bin"));
  browser = await web.launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// A shipped font (packed in the page; natively a copy of it), or a file that does not
// exist yet, which the editor makes from its form.
const sessions = [
  {
    name: "a shipped font changed and saved",
    file: "mono24.fnt",
    shipped: true,
    // The letter g: inverted, shifted right and up, the shift up undone; saved; quit.
    keys: ["1=g", "2=F3", "3=Ctrl+L", "4=Ctrl+I", "5=F9", "6=F2", "7=Esc"],
  },
  {
    name: "a new font made from the ROM's 8 x 8 and saved",
    file: "rom.fnt",
    shipped: false,
    // The form: the ROM's 8 x 8 font, characters 65 to 90; then A inverted, saved, quit.
    keys: ["1=Right", "1.1=Right", "2=Down", "2.1=Down", "3=Backspace", "3.1=Backspace", "3.2=Backspace", "3.3=6",
           "3.4=5", "4=Down", "4.1=Backspace", "4.2=Backspace", "4.3=Backspace", "4.4=9", "4.5=0", "5=Enter",
           "6=F3", "7=F2", "8=Esc"],
  },
];

for (const s of sessions) {
  test(`${s.name}: the page saves the native editor's bytes and marks its checkpoints`, async () => {
    // Natively, in a folder of its own.
    const here = path.join(work, s.file);
    const dump = path.join(here, "dump");
    fs.mkdirSync(here);
    if (s.shipped) fs.copyFileSync(path.join(fonts, s.file), path.join(here, s.file));
    const native = spawnSync(process.env.GW_FONTED,
                             ["--headless", "--dump", dump, ...s.keys.flatMap((k) => ["--key-at", k]), s.file],
                             { cwd: here, encoding: "utf8", timeout: 120000 });
    assert.equal(native.status, 0, native.stderr);
    const saved = fs.readFileSync(path.join(here, s.file));
    if (s.shipped) assert.ok(!saved.equals(fs.readFileSync(path.join(fonts, s.file))), "the script changed the font");
    const folders = web.dumpFolders(dump);
    assert.ok(folders.some((f) => f.endsWith("-save")), `the native run saved: ${folders}`);

    // The page, with the same script and the file as the program's argument.
    const query = new URLSearchParams([["headless", "1"], ["dump", "run"], ...s.keys.map((k) => ["key-at", k]),
                                       ["arg", s.file]]);
    const page = await web.open(browser, `${server.url}/gw_fonted.html?${query}`);
    await web.waitForState(page, ["ended", "refused"], 180000);
    const got = await page.evaluate(() => ({
      status: glimwave.status, stdout: glimwave.stdout, stderr: glimwave.stderr,
      folders: glimwave.checkpoints.map((c) => c.folder),
      written: glimwave.files.map((f) => f.path).filter((p) => !p.startsWith("run/")),
    }));
    assert.equal(got.status, 0, JSON.stringify(got.stderr));
    assert.deepEqual(got.stdout, native.stdout ? native.stdout.trimEnd().split("\n") : []);
    assert.deepEqual(got.folders, folders.map((f) => `run/${f}`));
    for (let i = 0; i < folders.length; i++)
      web.assertSameCheckpoint(assert, await web.pageCheckpoint(page, i),
                               web.nativeCheckpoint(path.join(dump, folders[i])), `${s.file} ${folders[i]}`);
    // Only the font is offered: not the editor's scratch copy, nor the save's temporary file.
    assert.deepEqual(got.written, [s.file]);

    // The editor's last screen offers the font plainly, where the picture was: no empty
    // text screen (the editor prints nothing), the download in sight without scrolling or
    // opening the page's list of every file.
    const end = await page.evaluate(() => {
      const box = document.getElementById("gw-written");
      const r = box.getBoundingClientRect();
      return { text: document.getElementById("gw-text").hidden, shown: !box.hidden && r.width > 0,
               inside: r.top >= 0 && r.bottom <= window.innerHeight && r.left >= 0 && r.right <= window.innerWidth,
               links: Array.from(box.querySelectorAll("a")).map((a) => a.download), says: box.textContent };
    });
    assert.deepEqual({ text: end.text, shown: end.shown, inside: end.inside, links: end.links },
                     { text: true, shown: true, inside: true, links: [s.file] }, end.says);
    assert.match(end.says, /gw_fonted wrote this file/);
    const [download] = await Promise.all([page.waitForEvent("download"),
                                          page.click(`#gw-written a[download="${s.file}"]`)]);
    assert.equal(download.suggestedFilename(), s.file);
    const downloaded = path.join(work, `downloaded-${s.file}`);
    await download.saveAs(downloaded);
    assert.ok(fs.readFileSync(downloaded).equals(saved), "the downloaded font is the one the native editor saves");
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}

test("a terminal or standard input as the font is a font not there yet, with no prompt dialog", async () => {
  // What the editor marks, seen with any dialog the page opens; Esc at 2 s ends the form.
  const run = async (file) => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const dialogs = [];
    page.on("dialog", async (d) => {
      dialogs.push(d.message());
      await d.dismiss();
    });
    const query = new URLSearchParams([["headless", "1"], ["dump", "run"], ["key-at", "2=Esc"], ["arg", file]]);
    await page.goto(`${server.url}/gw_fonted.html?${query}`);
    await web.waitForState(page, ["ended", "refused"], 60000);
    const got = await page.evaluate(() => glimwave.checkpoints.map((c) => c.folder.replace(/^run\/\d+-/, "")));
    await context.close();
    return { dialogs, marks: got };
  };
  const missing = await run("no-such.fnt");
  assert.deepEqual(missing.dialogs, []);
  for (const file of ["/dev/tty", "/dev/stdin"]) {
    const got = await run(file);
    assert.deepEqual(got.dialogs, [], file);
    assert.deepEqual(got.marks, missing.marks, file);
  }
});

test("?help names the editor's own argument and how the address gives it", async () => {
  const page = await web.open(browser, `${server.url}/gw_fonted.html?help`);
  await web.waitForState(page, ["ended", "refused"], 30000);
  const got = await page.evaluate(() => ({ status: glimwave.status, text: glimwave.stdout.join("\n") }));
  assert.equal(got.status, 0);
  assert.match(got.text, /^usage: gw_fonted \[options\] \[FILE\]$/m);
  assert.match(got.text, /gw_fonted\.html\?arg=/);
  for (const line of got.text.split("\n")) assert.ok(line.length <= 80, `wider than 80 columns: ${line}`);
  await page.context().close();
});

// Typed by a visitor: the editor's Ctrl keys are its own, not the browser's (Ctrl+H
// would open the browser's history, Ctrl+S its Save dialog), and Ctrl+H shows the key
// list where F1 opens the inspector.
test("a visitor's Ctrl+H and Ctrl+S reach the editor and not the browser", async () => {
  const query = new URLSearchParams([["dump", "run"], ["arg", "mono24.fnt"]]);
  const url = `${server.url}/gw_fonted.html?${query}`;
  const page = await web.open(browser, url);
  await web.waitForState(page, ["waiting"], 30000);
  await page.keyboard.press("Space");  // starts the run; the editor does not get it
  await web.waitForState(page, ["running"], 10000);
  const marked = (name) => page.waitForFunction((n) => glimwave.checkpoints.some((c) => c.folder.endsWith(`-${n}`)),
                                                name, { timeout: 60000, polling: 100 });
  await marked("open");
  await page.evaluate(() => {
    window.kept = [];
    window.addEventListener("keydown", (e) => { if (e.ctrlKey && e.code.startsWith("Key")) window.kept.push([e.code, e.defaultPrevented]); });
  });
  await page.keyboard.press("Control+KeyH");
  await marked("help");
  await page.keyboard.press("Escape");  // back to the editor
  await page.keyboard.press("Control+KeyS");
  await marked("save");
  assert.deepEqual(await page.evaluate(() => window.kept), [["KeyH", true], ["KeyS", true]]);
  assert.equal(page.url(), url);
  assert.equal(page.context().pages().length, 1);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
