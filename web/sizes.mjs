// What the page costs to transfer: each file and the whole, raw, gzip -9 and brotli at
// its best, as a server compressing them would send them.
// Usage: node sizes.mjs [--at-most BYTES] DIR FILE...   (--at-most: exit 1 when the brotli
// total is larger)
import { readFileSync } from "node:fs";
import path from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const args = process.argv.slice(2);
const atMost = args[0] === "--at-most" ? Number(args.splice(0, 2)[1]) : Infinity;
const [dir, ...files] = args;
const kib = n => (n / 1024).toFixed(1).padStart(7) + " KiB";
const total = [0, 0, 0];
console.log("page file         raw          gzip        brotli");
for (const f of files) {
  const data = readFileSync(path.join(dir, f));
  const sizes = [data.length, gzipSync(data, {level: 9}).length,
                 brotliCompressSync(data, {params: {[constants.BROTLI_PARAM_QUALITY]: 11,
                                                   [constants.BROTLI_PARAM_SIZE_HINT]: data.length}}).length];
  sizes.forEach((s, i) => total[i] += s);
  console.log(f.padEnd(12) + sizes.map(kib).join(""));
}
console.log("total".padEnd(12) + total.map(kib).join("") + `   (${total.join(", ")} bytes)`);
if (total[2] > atMost) {
  console.error(`web: the page's files weigh ${total[2]} bytes brotli, more than the ${atMost} allowed`);
  process.exit(1);
}
