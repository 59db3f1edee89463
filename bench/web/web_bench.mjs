// The page's figures, each beside its baseline measured in the same run:
//   - the demonstration in the page's fast mode against the native headless run, the first run
//     in a fresh page (goal: within 2x), with where the time before it goes, for each build;
//   - a pause in real time: the browser's share of a core, beside an empty page's (goal: under 5 %);
//   - the demonstration page's download, compressed, pictures included (goal: under 1 MB).
// node web_bench.mjs WEB_BUILD NATIVE_GW_DEMO DEMO_DIR [--fast-mode-only] [--breakdown] [RUNS]
//
// --breakdown: where the first run's time beyond a second run's goes, the fast-mode figures
// again under V8's switches for diagnosis (no visitor's browser runs with them): every
// function compiled before the run (no lazy compilation: the compile the run waits on),
// and baseline code only (no optimising tier: what the run costs before tier-up).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

import * as web from "../../tests/web/support.mjs";

const [webBuild, nativeDemo, demoDir, ...rest] = process.argv.slice(2);
const fastOnly = rest.includes("--fast-mode-only");
const runs = Number(rest.find((a) => /^\d+$/.test(a)) || 5);
const breakdown = rest.includes("--breakdown");
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---------------------------------------------------------------- fast mode

function nativeRun() {
  const t0 = process.hrtime.bigint();
  execFileSync(nativeDemo, ["--headless"], { cwd: demoDir, stdio: "ignore" });
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

// One visit to the demonstration's page in fast mode, in a fresh profile, with the
// build the browser picks (jspi) or the other one: the page's moments (page.js's
// marks, from the start of the navigation), then "Run again" in the same page.
async function visit(build, into = browser) {
  const p = await web.open(into, `${demo.url}/gw_demo.html?headless`, { jspi: build === "jspi" });
  await web.waitForState(p, ["ended"], 120000);
  const m = await p.evaluate(() => {
    const at = {};
    for (const e of performance.getEntriesByType("mark")) if (!(e.name in at)) at[e.name] = e.startTime;
    const nav = performance.getEntriesByType("navigation")[0];
    const code = performance.getEntriesByType("resource").find((e) => e.name.endsWith(".wasm"));
    return { ...at, parsed: nav.domInteractive, codeStart: code.startTime, codeEnd: code.responseEnd,
             build: glimwave.build, wall: glimwave.stats.wall_ms };
  });
  if (m.build !== build) throw new Error(`the page ran its ${m.build} build, not ${build}`);
  await p.click("#gw-again");
  await p.waitForFunction(() => glimwave.state === "ended" && glimwave.stats.wall_ms > 0, null, { polling: 10 });
  const again = await p.evaluate(() => glimwave.stats.wall_ms);
  await p.context().close();
  return {
    script: m["gw-create"],                          // the page and the program's script loaded and run
    compile: m["gw-instantiated"] - m["gw-create"],  // then the code instantiated (compiled meanwhile)
    start: m["gw-begin"] - m["gw-instantiated"],     // the packed files, main up to the PC's start
    run: m.wall,                                     // the run, as the page times it
    total: m["gw-ended"],                            // from the navigation to the end of the run
    download: m.codeEnd - m.codeStart,
    again,
  };
}

const demo = await web.serve(path.join(webBuild, "demo"));
if (breakdown) {
  const settings = [["as a visitor's browser runs it", ""], ["every function compiled before the run", "--no-wasm-lazy-compilation"],
                    ["baseline code only", "--liftoff-only"]];
  console.log("the first run's time, beside the native headless run and a second run in the same page (jspi build):");
  for (const [what, flags] of settings) {
    const b = await web.launch({ args: flags ? [`--js-flags=${flags}`] : [] });
    const native = [], got = [];
    for (let i = 0; i < runs; i++) {
      native.push(nativeRun());
      got.push(await visit("jspi", b));
    }
    await b.close();
    const f = (k) => median(got.map((r) => r[k])).toFixed(1);
    console.log(`  ${(what + ":").padEnd(40)} first run ${f("run")} ms, again ${f("again")} ms, native ${median(native).toFixed(1)} ms; ` +
                `code instantiated ${f("compile")} ms, navigation to the run's end ${f("total")} ms`);
  }
  await demo.close();
  process.exit(0);
}
const browser = await web.launch();
const builds = ["jspi", "asyncify"];
const native = [], page = Object.fromEntries(builds.map((b) => [b, []]));
for (let i = 0; i < runs; i++) {
  native.push(nativeRun());
  for (const b of builds) page[b].push(await visit(b));
}
const n = median(native);
const fig = (b, k) => median(page[b].map((r) => r[k]));
console.log(`demonstration, native headless:   ${n.toFixed(1)} ms (median of ${runs}, each beside a visit to the page with each build)`);
for (const b of builds) {
  const f = (k) => fig(b, k).toFixed(1);
  console.log(`demonstration, page's fast mode, ${b} build${b === "jspi" ? " (what this browser runs)" : ""}:`);
  console.log(`  first run in a fresh page:      ${f("run")} ms: ${(fig(b, "run") / n).toFixed(2)}x native` +
              (b === "jspi" ? " (goal: at most 2)" : ""));
  console.log(`  run again in the same page:     ${f("again")} ms: ${(fig(b, "again") / n).toFixed(2)}x native`);
  console.log(`  before the run: page and script ${f("script")} ms (the code downloading meanwhile, ${f("download")} ms, ` +
              `and compiled as it comes), then the code instantiated ${f("compile")} ms, the packed files and main ` +
              `to the PC's start ${f("start")} ms`);
  console.log(`  navigation to the run's end:    ${f("total")} ms: ${(fig(b, "total") / n).toFixed(2)}x native`);
}

if (fastOnly) {
  await browser.close();
  await demo.close();
  process.exit(0);
}

// ---------------------------------------------------------------- a pause

// CPU seconds used so far by every process below `rootPid` (this script's: the browser
// playwright started and all of the browser's own), by the kind of process
// (Chromium's --type: renderer, gpu-process, utility; "browser" for the main one).
function browserCpu(rootPid) {
  const tick = 100;  // USER_HZ
  const parent = {}, cpu = {}, kind = {};
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parent[pid] = f[1];
      cpu[pid] = (Number(f[11]) + Number(f[12])) / tick;
      const type = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").replace(/\0/g, " "));
      kind[pid] = type ? type[1] : "browser";
    } catch {}
  }
  const total = { all: 0 };
  for (const pid of Object.keys(cpu)) {
    if (pid === String(rootPid)) continue;
    for (let p = parent[pid]; p; p = parent[p]) {
      if (String(p) === String(rootPid)) {
        total.all += cpu[pid];
        total[kind[pid]] = (total[kind[pid]] || 0) + cpu[pid];
        break;
      }
      if (p === "0" || p === "1") break;
    }
  }
  return total;
}

// The share of a core each kind of process took over `seconds`.
// With `page`, also the share its main thread was busy (Chromium's TaskDuration: the
// page's script, the wasm and the canvas work on that thread).
async function share(seconds, page) {
  const cdp = page ? await page.context().newCDPSession(page) : null;
  const busy = async () => {
    if (!cdp) return 0;
    const { metrics } = await cdp.send("Performance.getMetrics");
    return metrics.find((m) => m.name === "TaskDuration").value;
  };
  if (cdp) await cdp.send("Performance.enable");
  const b0 = await busy(), c0 = browserCpu(process.pid), t0 = Date.now();
  await sleep(seconds * 1000);
  const b1 = await busy(), c1 = browserCpu(process.pid), wall = (Date.now() - t0) / 1000;
  const out = {};
  for (const k of Object.keys(c1)) out[k] = (c1[k] - (c0[k] || 0)) / wall;
  out.main = (b1 - b0) / wall;
  return out;
}
const percent = (s) =>
  `${(s.all * 100).toFixed(1)} % (` +
  Object.keys(s).filter((k) => k !== "all" && k !== "main").sort().map((k) => `${k} ${(s[k] * 100).toFixed(1)}`).join(", ") +
  `); the page's main thread busy ${(s.main * 100).toFixed(1)} %`;

const window = 8;
const blank = await (await browser.newContext()).newPage();
await blank.setContent("<p>an empty page</p>");
const idle = await share(window, blank);
await blank.context().close();


const pauses = await web.serve(path.join(webBuild, "bench", "web"));
const p = await web.open(browser, `${pauses.url}/pause_page.html`);
await web.waitForState(p, ["waiting"], 30000);
await p.keyboard.press("Space");
await web.waitForState(p, ["running"], 10000);
await sleep(2000);
const delay = await share(window, p);
await p.waitForFunction(() => glimwave.stats.virtual_s > 21, null, { timeout: 60000 });
await sleep(1000);
const keyWait = await share(window, p);
await p.keyboard.press("Space");
await web.waitForState(p, ["ended"], 30000);
console.log(`a pause in real time, the browser's share of a core (over ${window} s), all its processes:`);
console.log(`  delay_seconds:                  ${percent(delay)}`);
console.log(`  waiting for a key:              ${percent(keyWait)}`);
console.log(`  an empty page, for comparison:  ${percent(idle)}`);
console.log(`  the page's own share of a core in the pause (its main thread): ${(delay.main * 100).toFixed(1)} % in ` +
            `delay_seconds, ${(keyWait.main * 100).toFixed(1)} % waiting for a key (goal: under 5 %); ` +
            `the whole browser beyond an empty page's: ${((delay.all - idle.all) * 100).toFixed(1)} %, ` +
            `${((keyWait.all - idle.all) * 100).toFixed(1)} %`);

// ---------------------------------------------------------------- the download

// What a visitor downloads: the page and one of the program's two builds.
const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(webBuild, "demo", f)), { level: 9 }).length;
const size = (f) => fs.statSync(path.join(webBuild, "demo", f)).size;
const pictures = ["GW_DEMO.PCX", "KESTOLOG.PCX", "GLIMWAVE.PCX"].reduce(
  (n, f) => n + fs.statSync(path.join(demoDir, f)).size, 0);
console.log(`the demonstration's page, pictures included (${(pictures / 1024).toFixed(0)} KiB of them, packed in):`);
for (const [build, stem] of [["jspi", "gw_demo.jspi"], ["asyncify", "gw_demo"]]) {
  const files = ["gw_demo.html", `${stem}.js`, `${stem}.wasm`];
  const raw = files.reduce((t, f) => t + size(f), 0), packed = files.reduce((t, f) => t + gz(f), 0);
  console.log(`  with the ${build} build: ${(raw / 1024).toFixed(0)} KiB, ${(packed / 1024).toFixed(0)} KiB compressed with ` +
              `gzip -9 (goal: under 1024 KiB): ${files.map((f) => `${f} ${(gz(f) / 1024).toFixed(0)} KiB`).join(", ")}`);
}

await browser.close();
await demo.close();
await pauses.close();
