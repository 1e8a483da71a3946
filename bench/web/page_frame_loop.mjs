// The page's own frame loop in Debian's headless chromium: the show run unpaced on virtual time
// (the tests' tick= mode, its steps and returns to the browser included) from the click to a show
// tick, as milliseconds a frame of 50 Hz show time, and the part of it the show computes.
// Uses the browser test's playwright-core.
// Usage: node bench/web/page_frame_loop.mjs [BUILD_WEB_DIR] [TICK]   (after scripts/web and
// npm ci in tests/web)
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { chromium } = createRequire(path.join(root, "tests/web/package.json"))("playwright-core");
const webDir = path.resolve(process.argv[2] || path.join(root, "build-web"));
const tick = Number(process.argv[3] || 10000);

const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", path.join(webDir, "page")],
                     {stdio: ["ignore", "pipe", "ignore"]});
const port = await new Promise((resolve, reject) => {
  let seen = "";
  server.stdout.on("data", d => { seen += d; const m = /port (\d+)/.exec(seen); if (m) resolve(Number(m[1])); });
  server.on("exit", () => reject(new Error("http.server ended early")));
});
const args = ["--headless", "--disable-gpu", "--mute-audio", "--no-first-run"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await chromium.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args});
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/?seed=1&tick=${tick}`);
  await page.waitForFunction(() => document.body.dataset.state === "ready");
  const [ms, busy] = await page.evaluate(() => new Promise(resolve => {
    const begun = performance.now();
    const watch = new MutationObserver(() => {
      if (document.body.dataset.state === "paused") resolve([performance.now() - begun, tavo.busyMs]);
    });
    watch.observe(document.body, {attributes: true});
    document.getElementById("start").click();
  }));
  console.log(`page frame loop: power-on to show tick ${tick} in ${(ms / 1000).toFixed(2)} s, ` +
              `${(ms / tick).toFixed(3)} ms a show tick, of which ${(busy / tick).toFixed(3)} ms computing the show ` +
              `(the rest: the page's refreshes and its returns to the browser)`);
} finally {
  await browser.close();
  server.kill();
}
