// A user's program of its own, built to a page against the installed package with
// glimwave_add_web_page and installed with glimwave_install_web_page: the page runs
// from where it was installed, the file packed with it is read, what it prints is
// shown, and the PCX file it writes can be downloaded from the page, as the native
// build of the same program writes it. An ordinary program of the same project, no
// page, builds and runs beside it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import * as web from "./support.mjs";

const source = path.join(process.env.GW_SOURCE_DIR || "../..", "tests", "web", "user");
let work, browser, server;

before(async () => {
  work = web.tempDir("gw-web-user-");
  const build = path.join(work, "build");
  // As a user builds it: without NODE_PATH, which Debian's acorn would need were the
  // package not to name it for every program the project links.
  const env = { ...process.env };
  delete env.NODE_PATH;
  execFileSync("emcmake", ["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                           `-DCMAKE_FIND_ROOT_PATH=${path.join(web.webBuild(), "install")}`], { env, stdio: "ignore" });
  execFileSync("cmake", ["--build", build], { env, stdio: ["ignore", "ignore", "inherit"] });
  execFileSync("cmake", ["--install", build, "--prefix", path.join(work, "installed")], { env, stdio: "ignore" });
  server = await web.serve(path.join(work, "installed", "www"));
  browser = await web.launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

test("the installed page is whole, and the project's ordinary program builds beside it", () => {
  // The page and the program's two builds, each a script and its code; the packed file
  // travels inside the program.
  assert.deepEqual(fs.readdirSync(path.join(work, "installed", "www")).sort(), ["user.html", "user.js", "user.jspi.js", "user.jspi.wasm", "user.wasm"]);
  // Run by Node.js (this Emscripten's script takes a global fetch for the browser's).
  const plain = execFileSync(process.execPath, ["--no-experimental-fetch", path.join(work, "build", "plain.js")],
                             { encoding: "utf8" });
  assert.equal(plain, "an ordinary program ok\n");
});

test("a user's program as a page: its packed file, its farewell, and the file it wrote", async () => {
  // Natively first, beside a copy of the file the page packs.
  const here = path.join(work, "native");
  fs.mkdirSync(here);
  fs.copyFileSync(path.join(source, "greeting.txt"), path.join(here, "greeting.txt"));
  const out = execFileSync(process.env.GW_USER_NATIVE, ["--headless"], { cwd: here, encoding: "utf8" });
  const pcx = fs.readFileSync(path.join(here, "MINE.PCX"));

  const page = await web.open(browser, `${server.url}/user.html?headless`);
  await web.waitForState(page, ["ended", "refused"], 60000);
  const got = await page.evaluate(() => ({
    status: glimwave.status, stdout: glimwave.stdout, files: glimwave.files.map((f) => f.path),
  }));
  assert.equal(got.status, 0);
  assert.deepEqual(got.stdout, out.trimEnd().split("\n"));
  assert.deepEqual(got.stdout, ["packed with the page", "saved MINE.PCX"]);
  assert.deepEqual(got.files, ["MINE.PCX"], "the packed file is not offered: only what the program wrote");

  // The visitor downloads it from the page's list.
  await page.click("#gw-files summary");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#gw-file-list a")]);
  assert.equal(download.suggestedFilename(), "MINE.PCX");
  const saved = path.join(work, "downloaded.pcx");
  await download.saveAs(saved);
  assert.ok(fs.readFileSync(saved).equals(pcx), "the downloaded file is the one the native program writes");
  assert.deepEqual(page.errors, []);
});
