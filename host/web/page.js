// The page around a GLIMWAVE program built with Emscripten: the canvas and its
// letterboxing, the sound through Web Audio, keys and the pointer queued for the PC,
// the start overlay, the text panel for what the program printed (unless the run ends
// on the text screen, which then shows it), the files it wrote.
// The program reaches all of this through Module.gw (host/web/page.cpp).
//
// window.glimwave tells how the run goes: state ("loading", "waiting" for the first
// click, "running", "ended", "refused"), the exit status, what was printed, the
// speaker's changes as they were handed to Web Audio, checkpoints and screenshots.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);

  const page = {
    state: "loading",
    status: null,
    stdout: [],
    stderr: [],
    tones: [],
    checkpoints: [],
    shots: [],
    files: [],
    written: [],  // what the program itself wrote, offered plainly when it ends
    stats: { virtual_s: 0, wall_ms: 0, reanchored: 0, relaid: 0, latency: [] },
    presented: 0,
    textScreen: false,  // the picture shown last is a text screen
    // The inspector's panel (F1): whether it is open, whether the PC is paused, the
    // virtual time and frame it was drawn at, and what its fields print, by id.
    inspector: { open: false, paused: false, time_ns: 0, frame: 0, fields: {}, drawn: 0 },
  };
  window.glimwave = page;

  // Set by a test before the page loads: keep the samples handed to Web Audio.
  const hooks = window.glimwaveHooks || {};
  if (hooks.captureSound) page.sound = [];

  let config = null;
  let audio = null;
  let started = false;  // the visitor has clicked or pressed a key once
  let shotNumber = 1;

  // ------------------------------------------------------------------ layout

  const area = () => $("gw-area");
  const canvas = () => $("gw-canvas");
  let lastArea = [0, 0, 0, 0];
  let areaVersion = 0;
  let placed = { x: 0, y: 0, w: 0, h: 0 };

  // The area's size, kept up to date by a ResizeObserver (reading it at every frame
  // would make the browser lay the page out again each time).
  let observer = null;
  function areaSize() {
    if (!observer) {
      observer = new ResizeObserver(() => measure());
      observer.observe(area());
      window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener("change", measure);
      measure();
    }
    return lastArea;
  }
  function measure() {
    const a = area();
    const dpr = window.devicePixelRatio || 1;
    const w = a.clientWidth, h = a.clientHeight;
    const now = [w, h, Math.round(w * dpr), Math.round(h * dpr)];
    if (now.some((v, i) => v !== lastArea[i])) {
      lastArea = now;
      areaVersion++;
    }
  }

  // The inspector's panel is shown at a whole number of device pixels for each of its
  // own, never shrunk: beside the picture at the largest such scale that leaves the
  // picture at least its own size, or else below the picture (the page then scrolls),
  // the picture's area as tall as the largest whole scale of it that fits the window.
  function layOut() {
    const panel = $("gw-inspector"), main = $("gw-main"), root = $("gw-page");
    const dpr = window.devicePixelRatio || 1;
    root.classList.remove("gw-below");
    area().style.height = "";
    if (panel.hidden) return;
    const w = document.documentElement.clientWidth * dpr;
    const h = (window.innerHeight - main.offsetTop) * dpr;
    // The library's picture, 320 x 240 (the text screen before and after it is fitted in).
    const pw = panel.width, ph = panel.height, cw = 320, ch = 240;
    let k = Math.floor(Math.min((w - cw) / pw, h / ph));
    if (k < 1) {
      k = Math.max(1, Math.floor(w / pw));
      const s = Math.max(1, Math.floor(Math.min(w / cw, h / ch)));
      root.classList.add("gw-below");
      area().style.height = (s * ch) / dpr + "px";
    }
    panel.style.width = (k * pw) / dpr + "px";
    panel.style.height = (k * ph) / dpr + "px";
    page.inspector.scale = k;
    page.inspector.below = root.classList.contains("gw-below");
  }

  // The run's state beside the program's name, and in the window's title as the
  // native window shows it: "paused at 12.345678 s, frame 678".
  function showState() {
    const i = page.inspector;
    const paused = i.open && i.paused ? `paused at ${(i.time_ns / 1e9).toFixed(6)} s, frame ${i.frame}` : "";
    $("gw-state").textContent = paused;
    $("gw-state").hidden = !paused;
    document.title = config.program + " - GLIMWAVE" + (paused ? " - " + paused : "");
  }

  // ------------------------------------------------------------------ input

  const events = [];
  const pageKeys = new Set(["F11", "F12"]);  // the browser's own

  // Keys going down (kind 1, again while one repeats) and coming up (kind 4), so that
  // the PC knows which are held; when the page loses the keyboard every key comes up
  // (kind 4 without a code), as no keyup will come for them.
  function onKey(e) {
    if (!started || page.state !== "running") return;
    if (pageKeys.has(e.code)) return;
    const mods = [e.shiftKey, e.ctrlKey, e.altKey, e.getModifierState("CapsLock"), e.getModifierState("NumLock"), e.repeat];
    events.push({ kind: e.type === "keyup" ? 4 : 1, code: e.code, mods });
    if (!e.metaKey && !browserKey(e)) e.preventDefault();
  }

  function onBlur() {
    if (started && page.state === "running") events.push({ kind: 4, code: "", mods: [] });
  }

  // Keys the browser keeps while the PC runs: its developer tools (Ctrl+Shift+I, J, C).
  // Every other key, Ctrl+S and Ctrl+L among them, is the program's alone.
  function browserKey(e) {
    return e.ctrlKey && e.shiftKey && ["KeyI", "KeyJ", "KeyC"].includes(e.code);
  }

  function onPointer(e) {
    if (page.state !== "running") return;
    const r = area().getBoundingClientRect();
    let buttons = e.buttons & 7;
    if (e.pointerType === "touch") buttons = e.type === "pointerup" || e.type === "pointercancel" ? 0 : 1;
    events.push({ kind: 2, x: e.clientX - r.left, y: e.clientY - r.top, buttons });
    if (e.type === "pointerdown") area().setPointerCapture(e.pointerId);
    e.preventDefault();
  }

  // The pointer over the inspector's panel, in the panel's own pixels.
  function onPanelPointer(e) {
    if (page.state !== "running") return;
    const c = $("gw-inspector");
    const r = c.getBoundingClientRect();
    // The canvas is shown at a whole scale of its pixels (layOut), its box its size.
    const scale = Math.min(r.width / c.width, r.height / c.height);
    const left = r.left + (r.width - c.width * scale) / 2;
    const x = (e.clientX - left) / scale, y = (e.clientY - r.top) / scale;
    const inside = e.type !== "pointerleave" && x >= 0 && y >= 0 && x < c.width && y < c.height;
    events.push({ kind: 3, x: inside ? Math.floor(x) : -1, y: inside ? Math.floor(y) : -1 });
  }

  // ------------------------------------------------------------------ sound

  const sound = {
    next: 0,
    queued() {
      if (!audio) return 0;
      return Math.max(0, Math.round((this.next - audio.currentTime) * audio.sampleRate));
    },
    play(samples, leadMs) {
      if (!audio) return;
      const n = samples.length;
      if (page.sound) page.sound.push(Int16Array.from(samples));
      const buffer = audio.createBuffer(1, n, audio.sampleRate);
      const data = buffer.getChannelData(0);
      for (let i = 0; i < n; i++) data[i] = samples[i] / 32768;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      const now = audio.currentTime;
      if (this.next < now) this.next = now;  // ran dry: the queue lays its lead again
      source.start(this.next);
      this.next += n / audio.sampleRate;
      // How long after its moment a sound is heard: what waits before the end of these
      // samples, less the time until that end is due, and what the browser and the
      // device keep behind it.
      const waiting = (this.next - now) * 1000 - leadMs;
      const base = (audio.baseLatency || 0) * 1000, output = (audio.outputLatency || 0) * 1000;
      const l = page.stats.latency;
      if (l.length < 20000) l.push({ waiting, base, output });
    },
  };

  // ------------------------------------------------------------------ files

  function link(file) {
    const a = document.createElement("a");
    a.href = file.url;
    a.download = file.path.replace(/\//g, "_");
    a.textContent = file.path + " (" + file.size + " bytes)";
    return a;
  }

  function offer(path, blob) {
    const name = path.replace(/^\/+/, "");
    const file = { path: name, size: blob.size, url: URL.createObjectURL(blob) };
    page.files.push(file);
    $("gw-files").hidden = false;
    $("gw-file-count").textContent = page.files.length;
    const li = document.createElement("li");
    li.appendChild(link(file));
    $("gw-file-list").appendChild(li);
    return file;
  }

  // When the run has ended: the files the program wrote, each a download, where the
  // picture was (the last one written by a name is the one that counts).
  function showWritten() {
    const latest = new Map();
    for (const f of page.written) latest.set(f.path, f);
    const list = $("gw-written-list");
    list.replaceChildren();
    for (const f of latest.values()) {
      const li = document.createElement("li");
      li.appendChild(link(f));
      list.appendChild(li);
    }
    $("gw-written-title").textContent =
      config.program + (latest.size === 1 ? " wrote this file. Download it:" : " wrote these files. Download them:");
    $("gw-written").hidden = latest.size === 0;
  }

  // The picture at the size it is shown, as the canvas has it now.
  function picture() {
    const c = canvas();
    const out = document.createElement("canvas");
    out.width = placed.w || c.width;
    out.height = placed.h || c.height;
    const ctx = out.getContext("2d");
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(c, 0, 0, out.width, out.height);
    return out;
  }

  function saveScreenshot() {
    const shot = picture();
    const name = config.program + "-shot-" + String(shotNumber++).padStart(4, "0") + ".png";
    shot.toBlob((blob) => {
      offer(name, blob);
      const a = document.createElement("a");
      a.href = URL.createObjectURL(blob);
      a.download = name;
      a.click();
    }, "image/png");
  }

  // ------------------------------------------------------------------ the PC's side

  // What the program printed and the PC has not taken yet, for its text screen.
  let printed = "";

  const gw = {
    takePrinted(most) {
      const some = printed.slice(0, most);
      printed = printed.slice(some.length);
      return some;
    },

    begin(fast, fullscreen) {
      mark("begin");
      $("gw-overlay").hidden = true;
      if (fast || started) {
        page.state = "running";
        return Promise.resolve(fast || !audio ? 0 : audio.sampleRate);
      }
      page.state = "waiting";
      const overlay = $("gw-overlay");
      overlay.textContent = "Click to start";
      overlay.hidden = false;
      overlay.classList.add("gw-start");
      return new Promise((resolve) => {
        const go = (e) => {
          if (e.type === "keydown" && pageKeys.has(e.code)) return;
          e.preventDefault();
          e.stopImmediatePropagation();  // the click or key that starts is not the program's
          window.removeEventListener("pointerdown", go, true);
          window.removeEventListener("keydown", go, true);
          started = true;
          overlay.hidden = true;
          try {
            audio = new AudioContext({ latencyHint: "interactive" });
            audio.resume();
          } catch (err) {
            audio = null;
            page.stderr.push("no sound: " + err);
          }
          if (fullscreen && area().requestFullscreen) area().requestFullscreen().catch(() => {});
          page.state = "running";
          resolve(audio ? audio.sampleRate : 0);
        };
        window.addEventListener("pointerdown", go, true);
        window.addEventListener("keydown", go, true);
      });
    },

    sleep(ms) {
      if (ms > 0) return new Promise((r) => setTimeout(r, Math.ceil(ms)));
      return new Promise((r) => {
        yielders.push(r);
        channel.port2.postMessage(0);
      });
    },

    hidden: () => document.hidden,

    present(pixels, w, h, text) {
      page.textScreen = !!text;
      const c = canvas();
      if (c.width !== w || c.height !== h) {
        c.width = w;
        c.height = h;
      }
      c.getContext("2d").putImageData(new ImageData(pixels, w, h), 0, 0);
      page.presented++;
    },

    area() {
      return [areaSize(), areaVersion];
    },

    place(x, y, w, h) {
      const dpr = window.devicePixelRatio || 1;
      placed = { x, y, w, h };
      const s = canvas().style;
      s.left = x / dpr + "px";
      s.top = y / dpr + "px";
      s.width = w / dpr + "px";
      s.height = h / dpr + "px";
    },

    nextEvent: () => events.shift(),

    showPanel(open) {
      $("gw-inspector").hidden = !open;
      page.inspector.open = open;
      if (!open) page.inspector.paused = false;
      layOut();
      showState();
      measure();  // the picture's area has changed
    },

    panel(pixels, w, h, fields, paused, time_ns, frame) {
      const c = $("gw-inspector");
      c.getContext("2d").putImageData(new ImageData(pixels, w, h), 0, 0);
      const was = page.inspector.paused;
      Object.assign(page.inspector, { paused, time_ns, frame, fields });
      page.inspector.drawn++;
      if (paused || was) showState();
    },

    soundQueued: () => sound.queued(),
    sound: (samples, leadMs) => sound.play(samples, leadMs),
    tone: (time_ns, hz) => page.tones.push({ time_ns, hz }),

    shot(time_s, path) {
      const shot = picture();
      const entry = { time_s, path, width: shot.width, height: shot.height, url: shot.toDataURL("image/png") };
      page.shots.push(entry);
      shot.toBlob((blob) => offer(path, blob), "image/png");
    },

    checkpoint(number, folder, state, palette, dac, pages) {
      page.checkpoints.push({ number, folder, state: JSON.parse(state), palette: dac, pages });
      offer(folder + "/state.json", new Blob([state], { type: "application/json" }));
      offer(folder + "/palette.txt", new Blob([palette], { type: "text/plain" }));
    },

    report(virtual_s, wall_ms, reanchored, relaid) {
      const s = page.stats;
      s.virtual_s = virtual_s;
      s.wall_ms = wall_ms;
      s.reanchored = reanchored;
      s.relaid = relaid;
    },

    written(path, bytes) {
      page.written.push(offer(path, new Blob([bytes])));
    },

    ended(status) {
      mark("ended");
      page.status = status;
      $("gw-overlay").hidden = true;
      if (status === 2 && page.stdout.length === 0) {
        page.state = "refused";
      } else if (page.textScreen && (page.stdout.length > 0 || page.written.length === 0)) {
        // The run ended on the text screen, the farewell on it: it stays in view, the
        // files the program wrote offered beside it.
        page.state = "ended";
        showWritten();
        $("gw-again").hidden = false;
      } else {
        // A program that printed nothing and wrote files: the files, where the picture was.
        page.state = "ended";
        const text = $("gw-text");
        text.textContent = page.stdout.join("\n");
        showWritten();
        // A program that printed nothing leaves no empty text screen behind its files.
        text.hidden = page.stdout.length === 0 && page.written.length > 0;
        $("gw-written").classList.toggle("gw-alone", text.hidden);
        canvas().hidden = true;
        $("gw-again").hidden = false;
      }
      if (page.stderr.length) {
        const m = $("gw-message");
        m.textContent = page.stderr[page.stderr.length - 1];
        m.hidden = false;
      }
    },
  };

  const channel = new MessageChannel();
  const yielders = [];
  channel.port1.onmessage = () => yielders.shift()();

  // ------------------------------------------------------------------ runs

  // The moments of a run, for the page's benchmark: "gw-create" (the program's script
  // is asked for a fresh instance), "gw-instantiated" (the instance and its runtime
  // ready), "gw-begin" (main has reached the PC's start) and "gw-ended"; each run
  // adds its own.
  const mark = (name) => performance.mark("gw-" + name);

  function run() {
    page.state = "loading";
    page.status = null;
    page.stdout = [];
    printed = "";
    delete gw.notePrinted;  // the last run's (page.cpp's gwjs_watch_printed sets this run's)
    page.textScreen = false;
    page.stderr = [];
    page.tones = [];
    page.checkpoints = [];
    page.shots = [];
    page.written = [];
    page.stats = { virtual_s: 0, wall_ms: 0, reanchored: 0, relaid: 0, latency: [] };
    if (page.sound) page.sound = [];
    events.length = 0;
    sound.next = 0;
    $("gw-text").hidden = true;
    $("gw-again").hidden = true;
    $("gw-message").hidden = true;
    canvas().hidden = false;
    $("gw-inspector").hidden = true;
    $("gw-written").hidden = true;
    page.inspector = { open: false, paused: false, time_ns: 0, frame: 0, fields: {}, drawn: 0 };
    layOut();
    showState();
    const overlay = $("gw-overlay");
    overlay.textContent = "Loading\u2026";
    overlay.classList.remove("gw-start");
    overlay.hidden = false;
    mark("create");
    config.create({
      gw,
      onRuntimeInitialized: () => mark("instantiated"),
      // The code compiled while the page loaded (each run instantiates it afresh); the
      // promise integration's build takes it as gwCode (jspi.js).
      gwCode: config.code,
      instantiateWasm: config.jspi ? undefined : (imports, receive) => {
        config.code.then((code) => WebAssembly.instantiate(code, imports)).then((instance) => receive(instance), fail);
        return {};
      },
      arguments: [window.location.search],
      thisProgram: config.program,
      print: (line) => {
        page.stdout.push(line);
        printed += line + "\n";
        if (gw.notePrinted) gw.notePrinted();
      },
      printErr: (line) => {
        page.stderr.push(line);
        console.warn(line);
      },
    }).catch(fail);
  }

  function fail(err) {
    page.state = "refused";
    page.stderr.push(String(err));
    const m = $("gw-message");
    m.textContent = config.program + ": " + err;
    m.hidden = false;
  }

  window.GlimwavePage = {
    // The program's code at `url`, compiled as it downloads; where the server does not
    // send it as application/wasm, compiled once it has all arrived.
    compile(url) {
      const get = () => fetch(url, { credentials: "same-origin" }).then((r) => {
        if (!r.ok) throw new Error("failed to load " + url + ": " + r.status);
        return r;
      });
      const code = WebAssembly.compileStreaming(get())
        .catch(() => get().then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes)));
      code.catch(() => {});  // a failure is told when a run waits for the code
      return code;
    },

    // The program's script could not be loaded: the page says so instead of loading.
    unavailable(program, src) {
      config = { program };
      $("gw-overlay").hidden = true;
      fail(new Error("could not load " + src));
    },

    start(c) {
      config = c;
      // Which of the program's two builds runs: "jspi" (suspended on a promise by the
      // browser) or "asyncify" (saving and restoring its own stack).
      page.build = c.jspi ? "jspi" : "asyncify";
      document.title = c.program + " - GLIMWAVE";
      $("gw-title").textContent = c.program;
      window.addEventListener("keydown", onKey);
      window.addEventListener("keyup", onKey);
      window.addEventListener("blur", onBlur);
      for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel"])
        area().addEventListener(type, onPointer);
      area().addEventListener("contextmenu", (e) => e.preventDefault());
      for (const type of ["pointermove", "pointerleave"]) $("gw-inspector").addEventListener(type, onPanelPointer);
      $("gw-fullscreen").addEventListener("click", () => {
        if (document.fullscreenElement) document.exitFullscreen();
        else area().requestFullscreen().catch(() => {});
      });
      $("gw-screenshot").addEventListener("click", saveScreenshot);
      $("gw-again").addEventListener("click", run);
      window.addEventListener("resize", () => {
        layOut();
        measure();
      });
      run();
    },
  };
})();
