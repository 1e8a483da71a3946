// The page in a real browser: Debian's chromium, headless, over the page's own directory
// (build-web/page/) served on 127.0.0.1. Checks that the page logs no errors and asks nothing
// of any other host; the start screen; that a click starts the sound and shows the start-up
// text for a second or more, then the title; that Space pauses (the show clock stops) and
// resumes, M and +/- set the sound's gain, F12 downloads the indexed PNG, Esc ends the show
// with its closing lines and "play again" starts a fresh run; that a phone-sized view keeps
// the picture 4:3; that the screen paused at a show tick equals the native program's
// screenshot of that tick; and what the page does without WebAssembly or Web Audio and with
// the show's argument in the query.
// Usage: node browser_test.mjs BUILD_WEB_DIR NATIVE_TAVO
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

const [webDir, nativeTavo] = process.argv.slice(2).map(p => p && path.resolve(p));
if (!webDir || !nativeTavo) {
  console.error("usage: node browser_test.mjs BUILD_WEB_DIR NATIVE_TAVO");
  process.exit(2);
}
const seed = 1;
const ticks = [200, 2000, 9500];  // the title, the first flight, and the last scene after all others
const failures = [];
const fail = message => { failures.push(message); console.error("FAIL: " + message); };

// The native screenshots, in a directory of this run beside the served one; the tests' own
// requests for them (/native/...) are answered from there.
const workDir = mkdtempSync(path.join(webDir, "browser-test-"));
const shotArgs = ticks.flatMap(t => ["--screenshot", `${t}:${path.join(workDir, `native_${t}.png`)}`]);
const native = spawnSync(nativeTavo, ["--headless", "--seed", String(seed), "--stop-at", String(Math.max(...ticks) + 1), ...shotArgs],
                         {stdio: ["ignore", "ignore", "inherit"]});
if (native.status !== 0) {
  console.error(`native tavo ended with status ${native.status}`);
  process.exit(1);
}

// The server: python's, on a port of its choosing, announced on its first line.
const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", path.join(webDir, "page")],
                     {stdio: ["ignore", "pipe", "ignore"]});
const port = await new Promise((resolve, reject) => {
  let seen = "";
  server.stdout.on("data", d => {
    seen += d;
    const m = /port (\d+)/.exec(seen);
    if (m) resolve(Number(m[1]));
  });
  server.on("exit", () => reject(new Error("http.server ended early")));
  setTimeout(() => reject(new Error("http.server did not start")), 10000);
});
const origin = `http://127.0.0.1:${port}`;

const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--mute-audio"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // chromium refuses root otherwise
const browser = await chromium.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args});

async function openPage(query, {initScript = null, wait = "ready", viewport = {width: 1280, height: 720}} = {}) {
  const context = await browser.newContext({viewport, acceptDownloads: true});
  if (initScript) await context.addInitScript(initScript);
  await context.route("**/*", route => {
    const url = new URL(route.request().url());
    if (url.hostname === "127.0.0.1" && url.pathname.startsWith("/native/"))
      return route.fulfill({path: path.join(workDir, path.basename(url.pathname))});
    if (url.protocol === "data:" || url.protocol === "blob:" || url.hostname === "127.0.0.1") return route.continue();
    fail(`request to another host: ${route.request().url()}`);
    return route.abort();
  });
  const page = await context.newPage();
  page.on("console", m => { if (m.type() === "error") fail(`console error (${query}): ${m.text()}`); });
  page.on("pageerror", e => fail(`page error (${query}): ${e.message}`));
  await page.goto(`${origin}/?${query}`);
  await page.waitForFunction(state => document.body.dataset.state === state, wait, {timeout: 20000});
  return page;
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// Title: the start screen says what this is; a click starts the sound, the start-up text on
// the text screen long enough to read, then the title on the canvas.
{
  const page = await openPage(`seed=${seed}`);
  const screen = await page.textContent("#start");
  for (const want of ["tavo", "sound", "click or tap to play", "Space or P pause", "Esc end", "F12", "PgDn / PgUp scenes"])
    if (!screen.includes(want)) fail(`the start screen does not say "${want}": ${JSON.stringify(screen)}`);
  await page.click("#start");
  const clicked = Date.now();
  let reading = clicked;  // when the start-up text's last line was up
  try {
    await page.waitForFunction(() => tavo.text.includes("launching") && document.getElementById("text").style.display === "block",
                               null, {timeout: 2000, polling: 20});
    reading = Date.now();
  } catch (e) {
    fail("the start-up text was not on the text screen within 2 s of the click");
  }
  try {
    await page.waitForFunction(() => {
      if (tavo.phase !== 1 || document.getElementById("view").style.display !== "block") return false;
      const rgba = tavo.screen.getContext("2d").getImageData(0, 0, 640, 400).data;
      for (let i = 0; i < rgba.length; i += 4) if (rgba[i] | rgba[i + 1] | rgba[i + 2]) return true;
      return false;
    }, null, {timeout: 5000, polling: 50});
    const now = Date.now();
    console.log(`title on the canvas ${now - clicked} ms after the click, the start-up text up for ${now - reading} ms`);
    if (now - reading < 1000) fail(`the start-up text was up for only ${now - reading} ms`);
  } catch (e) {
    fail("the canvas did not show the title within 5 s of the click");
  }
  const audio = await page.evaluate(() => tavo.audio);
  if (audio !== "running") fail(`Web Audio is '${audio}' after the click, not running`);
  const text = await page.evaluate(() => tavo.text);
  if (!text.includes("\u2663 The T-A-V-O") || !text.includes("\u25a0 ")) fail(`start-up text without its glyphs: ${JSON.stringify(text)}`);
  // Space: the show clock stands still until the next Space, then goes on.
  await page.keyboard.press("Space");
  await sleep(100);  // the key's event, then the machine stands still
  const heldAt = await page.evaluate(() => tavo.clock);
  await sleep(600);
  const stillAt = await page.evaluate(() => tavo.clock);
  if (!(await page.evaluate(() => tavo.held)) || stillAt !== heldAt) fail(`Space did not stop the clock: ${heldAt} then ${stillAt}`);
  await page.keyboard.press("Space");
  try {
    await page.waitForFunction(at => tavo.clock > at + 5, stillAt, {timeout: 5000});
  } catch (e) {
    fail("the second Space did not resume the show");
  }
  // M, - and +: the gain of the page's sound, and the title saying so.
  const gains = [];
  for (const key of ["m", "m", "-", "-", "+"]) {
    await page.keyboard.press(key);
    gains.push(await page.evaluate(() => [Math.round(tavo.gain * 100), document.title]));
  }
  const wanted = [[0, "tavo - muted"], [100, "tavo"], [90, "tavo - volume 90%"], [80, "tavo - volume 80%"], [90, "tavo - volume 90%"]];
  if (JSON.stringify(gains) !== JSON.stringify(wanted)) fail(`M, -, -, + gave ${JSON.stringify(gains)}`);
  // F12: the screen as an indexed 640x400 PNG named by the show tick.
  try {
    const [download] = await Promise.all([page.waitForEvent("download", {timeout: 5000}), page.keyboard.press("F12")]);
    const png = readFileSync(await download.path());
    const name = download.suggestedFilename();
    if (!/^tavo-shot-\d+\.png$/.test(name) || png.readUInt32BE(16) !== 640 || png.readUInt32BE(20) !== 400 || png[25] !== 3)
      fail(`F12 saved ${name}, not an indexed 640x400 PNG named by the tick`);
  } catch (e) {
    fail(`F12 saved nothing: ${e.message}`);
  }
  // Esc: the show ends through its shutdown, the closing lines on a cleared text screen.
  await page.keyboard.press("Escape");
  try {
    await page.waitForFunction(() => tavo.state === "ended", null, {timeout: 5000});
    const closing = await page.evaluate(() => tavo.text);
    if (!closing.startsWith("\u2663 The T-A-V-O ends now") || !closing.includes("Thanx for watching")) fail(`closing text: ${JSON.stringify(closing)}`);
  } catch (e) {
    fail("Esc did not end the show within 5 s");
  }
  // Play again: a fresh run from power-on, start-up text and title, without a reload.
  try {
    await page.click("#again button");
    await page.waitForFunction(() => tavo.state === "playing" && tavo.phase === 1 && tavo.clock > 10, null, {timeout: 5000});
    const text = await page.evaluate(() => tavo.text);
    if (!text.startsWith("\u2663 ") || text.includes("ends now")) fail(`play again: the text screen holds ${JSON.stringify(text)}`);
  } catch (e) {
    fail("play again did not start the show within 5 s");
  }
  await page.context().close();
}

// A phone held upright: the picture 4:3, as wide as the screen, the whole of it in view.
{
  const page = await openPage(`seed=${seed}`, {viewport: {width: 390, height: 844}});
  await page.click("#start");
  await page.waitForFunction(() => document.getElementById("view").style.display === "block", null, {timeout: 5000});
  const box = await page.locator("#view").boundingBox();
  if (Math.abs(box.width * 3 - box.height * 4) > 4 || Math.abs(box.width - 390) > 1 || box.y < 0 || box.y + box.height > 844)
    fail(`on a phone the picture is ${box.width}x${box.height} at ${box.x},${box.y}`);
  const bar = await page.locator("#bar").boundingBox();
  if (!bar || bar.y < box.y + box.height - 1 || bar.y + bar.height > 844) fail(`on a phone the timeline is at ${JSON.stringify(bar)}`);
  await page.waitForFunction(() => tavo.clock > 100, null, {timeout: 10000});
  await page.screenshot({path: path.join(webDir, "page-phone.png")});
  await page.context().close();
}

// What the page says and does without WebAssembly, without Web Audio, and with the show's own
// argument in the query (0: sound off).
{
  const page = await openPage("", {initScript: () => { delete window.WebAssembly; }, wait: "unsupported"});
  const said = await page.textContent("#status");
  if (!/no WebAssembly/.test(said)) fail(`without WebAssembly the page says: ${said}`);
  await page.context().close();
}
async function startUpText(query, initScript) {
  const page = await openPage(query, {initScript});
  const note = await page.textContent("#note");
  await page.click("#start");
  await page.waitForFunction(() => tavo.phase >= 1, null, {timeout: 5000});
  const text = await page.evaluate(() => tavo.text);
  await page.context().close();
  return {note, text};
}
{
  const {note, text} = await startUpText(`seed=${seed}`, () => { delete window.AudioContext; delete window.webkitAudioContext; });
  if (!/no Web Audio/.test(note)) fail(`without Web Audio the page says: ${note}`);
  if (!/soundcard\.* not detected/.test(text)) fail(`without Web Audio the show still finds a card: ${JSON.stringify(text)}`);
}
{
  const {text} = await startUpText(`0&seed=${seed}`, null);
  if (!text.includes("! Sound disabled !")) fail(`the query's 0 did not reach the show: ${JSON.stringify(text)}`);
}

// A query's mistakes are noted, each value quoted and cut as the native messages are.
{
  const long = "x".repeat(5000);
  const cases = [
    {query: `seed=${seed}&sede=2`, says: "'sede' ignored: not a setting"},
    {query: `seed=${seed}&tick=99999`, says: "tick=99999 is never reached: the show ends at tick 10788."},
    {query: `seed=${long}`, says: `seed='${"x".repeat(60)}'... ignored`},
    {query: `seed=a%0Ab`, says: "seed='a\\nb' ignored"},
    {query: `0&7`, says: "'7' ignored: the show takes one argument."},
    {query: `seed=${seed}#t=1:75`, says: "t='1:75' ignored: not a moment of the show"},
    {query: `seed=${seed}&t=scene9`, says: "t='scene9' ignored: not a moment of the show"},
    {query: `seed=${seed}#t=3:36`, says: "t='3:36' ignored"},
  ];
  for (const c of cases) {
    const page = await openPage(c.query);
    const note = await page.textContent("#note");
    if (!note.includes(c.says)) fail(`?${c.query.slice(0, 80)}: the note says ${JSON.stringify(note.slice(0, 300))}, not ${c.says}`);
    if (note.length > 400) fail(`?${c.query.slice(0, 80)}: a note of ${note.length} characters`);
    await page.context().close();
  }
  const page = await openPage(`seed=${seed}&tick=10788`);
  const note = await page.textContent("#note");
  if (note !== "") fail(`a good query is noted: ${note}`);
  await page.context().close();
}

// The page's screen against a native screenshot (/native/NAME), pixel by pixel.
async function differingPixels(page, name) {
  return page.evaluate(async url => {
    const image = await createImageBitmap(await (await fetch(url)).blob());
    const canvas = document.createElement("canvas");
    canvas.width = image.width, canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const want = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const got = tavo.screen.getContext("2d").getImageData(0, 0, 640, 400).data;
    let differing = 0, first = -1;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2] || want[i + 3] !== got[i + 3]) {
        if (first < 0) first = i / 4;
        ++differing;
      }
    }
    return {size: [image.width, image.height], differing, first, clock: tavo.clock};
  }, `/native/${name}`);
}
function checkSame(result, what) {
  if (result.size[0] !== 640 || result.size[1] !== 400) fail(`${what}: the native screenshot is ${result.size}`);
  else if (result.differing) fail(`${what}: ${result.differing} pixels differ from the native screenshot, the first at (${result.first % 640}, ${Math.floor(result.first / 640)})`);
  else console.log(`${what}: the canvas equals the native screenshot (show clock ${result.clock})`);
}
function nativeShot(tick) {
  const file = path.join(workDir, `native_${tick}.png`);
  const run = spawnSync(nativeTavo, ["--headless", "--seed", String(seed), "--stop-at", String(tick + 1), "--screenshot", `${tick}:${file}`],
                        {stdio: ["ignore", "ignore", "inherit"]});
  if (run.status !== 0) fail(`native tavo for tick ${tick} ended with status ${run.status}`);
  return `native_${tick}.png`;
}

// Ticks: the page's screen at the pause against the native screenshot; and a run started by a
// link to a moment (#t=) computes the very frames of the whole run.
for (const [tick, moment] of [...ticks.map(t => [t, ""]), [2000, "#t=0:39"]]) {
  const page = await openPage(`seed=${seed}&tick=${tick}${moment}`);
  await page.click("#start");
  await page.waitForFunction(() => tavo.state === "paused", null, {timeout: 180000, polling: 100});
  checkSame(await differingPixels(page, `native_${tick}.png`), `tick ${tick}${moment ? " from " + moment : ""}`);
  await page.context().close();
}

// The player's keys and the timeline, paused: each jump lands on its very tick (the clock there,
// the screen of that moment), back through the kept states too; a link to a moment starts there.
{
  const page = await openPage(`seed=${seed}`);
  await page.click("#start");
  await page.waitForFunction(() => tavo.phase === 1 && tavo.clock > 20, null, {timeout: 10000});
  await page.keyboard.press("Space");
  const cues = (await page.evaluate(() => tavo.scenes)).map(s => s.cue);
  const landing = async (what, want) => {
    try {
      await page.waitForFunction(w => tavo.seeking < 0 && tavo.still && tavo.clock === w, want, {timeout: 180000, polling: 50});
    } catch (e) {
      fail(`${what}: the clock is at ${await page.evaluate(() => tavo.clock)}, not ${want}`);
    }
  };
  // Home: a jump to tick 0 lands on the clock's first running tick, as in the window.
  for (const [key, want] of [["PageDown", cues[1]], ["Digit4", cues[3]], ["ArrowLeft", cues[3] - 250], ["ArrowRight", cues[3]],
                             ["Period", cues[3] + 1], ["Period", cues[3] + 2], ["Comma", cues[3] + 1], ["PageUp", cues[2]],
                             ["Home", 1], ["Digit6", cues[5]]]) {
    await page.keyboard.press(key);
    await landing(key, want);
  }
  await page.locator("#bar").hover();
  const box = await page.locator("#track").boundingBox();
  await page.mouse.click(box.x + box.width * 0.3, box.y + box.height / 2);
  const sought = await page.evaluate(() => tavo.sought);
  if (sought < 0 || sought >= cues[5]) fail(`the timeline sought ${sought}`);
  await landing("the timeline", sought);
  checkSame(await differingPixels(page, nativeShot(sought)), `the timeline's jump back to tick ${sought}`);
  await page.screenshot({path: path.join(webDir, "page-desktop.png")});
  await page.click("#link");
  const link = await page.evaluate(() => tavo.link);
  if (!new RegExp(`^${origin}/\\?seed=${seed}#t=${Math.floor(sought / 3000)}:${String(Math.floor(sought / 50) % 60).padStart(2, "0")}$`).test(link))
    fail(`the link to this moment is ${link}`);
  await page.context().close();
  const linked = await openPage(`seed=${seed}#t=scene3`);
  await linked.click("#start");
  try {
    await linked.waitForFunction(c => tavo.firstDrawn >= 0 && tavo.clock > c + 25, cues[2], {timeout: 180000, polling: 50});
    const first = await linked.evaluate(() => tavo.firstDrawn);
    // Nothing before the cue; after it, as late as a starved page's first refresh may come.
    if (first < cues[2] || first > cues[2] + 250) fail(`#t=scene3 first showed tick ${first}, not ${cues[2]}`);
    if ((await linked.evaluate(() => tavo.audio)) !== "running") fail("#t=scene3 plays without sound");
  } catch (e) {
    fail("#t=scene3 did not start the third scene");
  }
  await linked.context().close();
}

await browser.close();
server.kill();
rmSync(workDir, {recursive: true, force: true});
if (failures.length) {
  console.error(`${failures.length} failure(s)`);
  process.exit(1);
}
console.log("browser test passed");
