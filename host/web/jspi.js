// Put before the program's own script in the page's second build, the one for browsers
// that can suspend WebAssembly on a promise (JavaScript Promise Integration: the
// shell picks it where WebAssembly.Suspending and WebAssembly.promising exist).
//
// That build is linked without Asyncify: its code neither saves nor restores its own
// stack, which makes it a third smaller and its run nearly twice as fast on a first
// visit. Instead main runs on a stack of its own (WebAssembly.promising), and the
// page's two waits (page.cpp's gwjs_begin and gwjs_sleep, the only imports that
// return a promise) suspend it there (WebAssembly.Suspending) until the promise
// settles. Their EM_ASYNC_JS bodies ask Asyncify to wait on the promise; here that
// hands the promise itself to the browser.
var Asyncify = { handleAsync: (start) => start() };

Module["instantiateWasm"] = function (imports, receive) {
  const env = imports["env"];
  for (const name of ["__asyncjs__gwjs_begin", "__asyncjs__gwjs_sleep"]) {
    if (typeof env[name] !== "function") throw new Error("the page's build lacks " + name);
    env[name] = new WebAssembly.Suspending(env[name]);
  }
  const ready = ({ instance, module }) => {
    const exports = Object.assign({}, instance.exports);
    const main = exports["__main_argc_argv"] ? "__main_argc_argv" : "main";
    exports[main] = WebAssembly.promising(instance.exports[main]);
    receive({ exports }, module);
  };
  // The code as the page compiled it while it loaded (page.js), else compiled here as
  // it downloads, or where the server does not send it as application/wasm, once it
  // has all arrived.
  const get = () =>
    fetch(wasmBinaryFile, { credentials: "same-origin" }).then((r) => {
      if (!r.ok) throw new Error("failed to load " + wasmBinaryFile + ": " + r.status);
      return r;
    });
  const code = Module["gwCode"] ||
    WebAssembly.compileStreaming(get()).catch(() => get().then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)));
  code
    .then((module) => WebAssembly.instantiate(module, imports).then((instance) => ready({ instance, module })))
    .catch((e) => readyPromiseReject(e));
  return {};
};
