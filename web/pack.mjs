// The served index.html from web/index.html: the loader (tavo.js) put inside it, the page's own
// script through terser (Debian's, where installed), the style and markup without their
// indentation. One file less to fetch, and the two scripts compress together.
// Usage: node pack.mjs SOURCE LOADER TARGET
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";

const [source, loaderPath, target] = process.argv.slice(2);
let html = readFileSync(source, "utf8");
let terser = null;
try { terser = createRequire(import.meta.url)("terser"); } catch { /* served as written */ }

const script = /<script>([\s\S]*?)<\/script>/.exec(html);
if (terser && script) {
  const { code } = await terser.minify(script[1], { compress: true, mangle: true });
  html = html.replace(script[0], () => `<script>${code}</script>`);
}
const loader = readFileSync(loaderPath, "utf8");
if (loader.includes("</script")) throw new Error(`${loaderPath} cannot be put inside a script element`);
html = html.replace('<script src="tavo.js"></script>', () => `<script>${loader}</script>`);
html = html.replace(/<style>([\s\S]*?)<\/style>/, (_, css) =>
  `<style>${css.replace(/\s*\n\s*/g, "").replace(/\s*([{}:;,])\s*/g, "$1")}</style>`);
html = html.replace(/\n\s*</g, "\n<");
writeFileSync(target, html);
