"use strict";
// The page's loader: instantiates tavo.wasm with what it imports (the page's four hooks, the
// clocks, the heap's growth, the time of day, the C library's output to the console) and
// gives the page the exports as _name, the heap as HEAPU8 and UTF8ToString. It knows nothing
// of the page's elements. pack.mjs refuses a tavo.wasm that imports anything not named here.
function Tavo(page) {
  let memory, heap, words;
  const views = () => {
    if (heap && heap.buffer === memory.buffer) return;
    heap = new Uint8Array(memory.buffer), words = new Int32Array(memory.buffer);
  };
  const decoder = new TextDecoder();
  const text = (p, most) => {  // UTF-8 from p up to a NUL or `most` bytes
    views();
    let end = p;
    while (end - p < most && heap[end]) ++end;
    return decoder.decode(heap.subarray(p, end));
  };
  const fail = what => { throw new Error("tavo.wasm: " + what); };
  const pending = {1: "", 2: ""};  // standard output and error, by line
  const imports = {
    page: {
      text: (p, n) => page.onText(text(p, n)),
      paused: () => page.onPause(),
      ended: status => page.onEnd(status),
      still: () => page.onStill(),
    },
    env: {
      emscripten_get_now: () => performance.now(),
      clock_gettime(clock, at) {  // clock 0 the time of day, 1 and 4 monotonic; 32-bit seconds
        if (clock !== 0 && clock !== 1 && clock !== 4) return -1;
        const ms = clock === 0 ? Date.now() : performance.now();
        views();
        words[at >> 2] = ms / 1e3 | 0, words[(at >> 2) + 1] = ms % 1e3 * 1e6 | 0;
        return 0;
      },
      _tzset_js(zone, daylight, names) {  // the local offsets; no zone names
        const year = new Date().getFullYear();
        const winter = new Date(year, 0, 1).getTimezoneOffset(), summer = new Date(year, 6, 1).getTimezoneOffset();
        views();
        words[zone >> 2] = 60 * Math.max(winter, summer), words[daylight >> 2] = +(winter !== summer);
        words[names >> 2] = words[(names >> 2) + 1] = 0;
      },
      _localtime_js(t, tm) {  // struct tm of a 32-bit time_t, in local time
        views();
        const d = new Date(1e3 * words[t >> 2]), w = tm >> 2, year = d.getFullYear();
        const january = new Date(year, 0, 1), summer = new Date(year, 6, 1).getTimezoneOffset();
        const winter = january.getTimezoneOffset();
        words.set([d.getSeconds(), d.getMinutes(), d.getHours(), d.getDate(), d.getMonth(), year - 1900, d.getDay(),
                   (d.getTime() - january.getTime()) / 864e5 | 0,
                   +(summer !== winter && d.getTimezoneOffset() === Math.min(winter, summer)), -60 * d.getTimezoneOffset()], w);
      },
      emscripten_resize_heap(size) {  // by a fifth more at least, within the memory's maximum
        const have = memory.buffer.byteLength;
        const want = Math.ceil(Math.max(size >>> 0, have * 1.2) / 65536) - have / 65536;
        for (const pages of [want, Math.ceil(((size >>> 0) - have) / 65536)])
          try { memory.grow(pages); return 1; } catch (e) { /* try the least */ }
        return 0;
      },
      abort: () => fail("abort"),
    },
    wasi_snapshot_preview1: {
      fd_write(fd, iov, count, written) {  // lines to the console, as they end
        views();
        let n = 0;
        for (let i = 0; i < count; ++i) {
          const p = words[(iov >> 2) + 2 * i], length = words[(iov >> 2) + 2 * i + 1];
          pending[fd] = (pending[fd] || "") + decoder.decode(heap.subarray(p, p + length));
          n += length;
        }
        const lines = pending[fd].split("\n");
        pending[fd] = lines.pop();
        for (const line of lines) (fd === 2 ? console.warn : console.log)(line);
        words[written >> 2] = n;
        return 0;
      },
      environ_sizes_get: (count, size) => (views(), words[count >> 2] = words[size >> 2] = 0),
      environ_get: () => 0,
      proc_exit: status => fail("exit " + status),
    },
  };
  const compiled = WebAssembly.instantiateStreaming
    ? WebAssembly.instantiateStreaming(fetch("tavo.wasm"), imports)
        .catch(() => fetch("tavo.wasm").then(r => r.arrayBuffer()).then(b => WebAssembly.instantiate(b, imports)))
    : fetch("tavo.wasm").then(r => r.arrayBuffer()).then(b => WebAssembly.instantiate(b, imports));
  return compiled.then(({instance}) => {
    const e = instance.exports, M = {UTF8ToString: p => text(p, Infinity), get HEAPU8() { views(); return heap; }};
    memory = e.memory;
    e.__wasm_call_ctors();
    for (const name in e) if (name.startsWith("tavo_")) M["_" + name] = e[name];
    return M;
  });
}
