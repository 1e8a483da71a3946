// The served index.html from web/index.html: the loader (loader.js) and the page's script
// through terser (Debian's, where installed) as one script, the style and markup without their
// indentation. One file less to fetch, and the two scripts compress together. Refuses a module
// the loader cannot instantiate.
// Usage: node pack.mjs SOURCE LOADER MODULE TARGET
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import vm from "node:vm";

const [source, loaderPath, modulePath, target] = process.argv.slice(2);
let html = readFileSync(source, "utf8");
let loader = readFileSync(loaderPath, "utf8");
// The loader instantiates the module here as in the page: an import it does not give fails.
const moduleBytes = readFileSync(modulePath);
await vm.runInNewContext(`${loader}; Tavo({})`, {
  WebAssembly: { instantiate: (bytes, imports) => WebAssembly.instantiate(bytes, imports) },
  fetch: async () => ({ arrayBuffer: async () => moduleBytes }), TextDecoder, performance, console,
}).catch(e => { throw new Error(`${loaderPath} cannot load ${modulePath}: ${e.message}`); });
let terser = null;
try { terser = createRequire(import.meta.url)("terser"); } catch { /* served as written */ }

// The loader and the page's script as one script, their top-level names shortened too: the
// tests read only window.tavo, which keeps its name.
const options = { compress: { passes: 2 }, mangle: { toplevel: true }, toplevel: true };
const minified = async code => terser ? (await terser.minify(code, options)).code : code;
const script = /<script>([\s\S]*?)<\/script>/.exec(html);
if (!script || !html.includes('<script src="loader.js"></script>')) throw new Error(`${source}: no loader or script element`);
const code = await minified(`${loader}\n${script[1]}`);
if (code.includes("</script")) throw new Error(`${loaderPath} cannot be put inside a script element`);
html = html.replace('<script src="loader.js"></script>', "").replace(script[0], () => `<script>${code}</script>`);
html = html.replace(/<style>([\s\S]*?)<\/style>/, (_, css) =>
  `<style>${css.replace(/\s*\n\s*/g, "").replace(/\s*([{}:;,])\s*/g, "$1")}</style>`);
html = html.replace(/\n\s*</g, "\n<");
writeFileSync(target, html);
