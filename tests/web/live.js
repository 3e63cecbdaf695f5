// Plays the page the way a person does, through Chromium's DevTools protocol
// on a pipe: click to start, F1 for the overlay, a few live keys and a MIDI
// controller (a stand-in for Web MIDI), Escape;
// then the page must say the show ended and offer the score with the keys'
// events in it. Writes a screenshot with the overlay to OUT.png.
//
//   node live.js URL OUT.png PROFILE_DIR
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");

const [url, shotPath, profile] = process.argv.slice(2);
const chrome = spawn("chromium", [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--remote-debugging-pipe",
  "--autoplay-policy=no-user-gesture-required", "--window-size=800,600",
  "--user-data-dir=" + profile, "about:blank",
], { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });

let nextId = 1;
const waiting = new Map();
let buffered = Buffer.alloc(0);
chrome.stdio[4].on("data", (chunk) => {
  buffered = Buffer.concat([buffered, chunk]);
  for (let end; (end = buffered.indexOf(0)) >= 0;) {
    const message = JSON.parse(buffered.subarray(0, end).toString());
    buffered = buffered.subarray(end + 1);
    if (message.id && waiting.has(message.id)) {
      const { resolve, reject } = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error)));
      else resolve(message.result);
    }
  }
});

function send(method, params = {}, sessionId = undefined) {
  const id = nextId++;
  const message = { id, method, params };
  if (sessionId) message.sessionId = sessionId;
  chrome.stdio[3].write(JSON.stringify(message) + "\0");
  return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const page = (method, params) => send(method, params, sessionId);
  // A MIDI controller for Web MIDI: one input the test plays through.
  await page("Page.enable");
  await page("Page.addScriptToEvaluateOnNewDocument", { source: `
    window.testMidiInput = { onmidimessage: null };
    navigator.requestMIDIAccess = () => Promise.resolve({ inputs: new Map([["1", window.testMidiInput]]) });` });
  await page("Page.navigate", { url });
  const value = async (expression) =>
    (await page("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true })).result.value;
  const waitFor = async (expression, what, seconds) => {
    for (let i = 0; i < seconds * 10; i++) {
      if (await value(expression)) return;
      await sleep(100);
    }
    throw new Error("waited " + seconds + " s for " + what + "; the page says: " +
                    (await value("document.getElementById('status').textContent")));
  };
  const key = async (code, keyName, vk, text) => {
    for (const type of ["keyDown", "keyUp"]) {
      await page("Input.dispatchKeyEvent", {
        type: type === "keyDown" && text ? "keyDown" : type, code, key: keyName,
        windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk, text: type === "keyDown" ? text : undefined,
      });
      await sleep(60);
    }
  };

  const status = "document.getElementById('status').textContent";
  const click = async (x, y) => {
    for (const type of ["mousePressed", "mouseReleased"])
      await page("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1 });
  };
  const downloadedScore = async () => {
    await waitFor("!document.getElementById('download').hidden", "the score download", 5);
    return value("fetch(document.getElementById('download').href).then(r => r.text())");
  };

  // A first run stopped at once: the score as the show has it.
  await waitFor(status + " === 'Ready.'", "the page to load", 60);
  await click(400, 300);
  await waitFor(status + ".startsWith('Playing')", "the show to start", 30);
  await sleep(500);
  await key("Escape", "Escape", 27);
  await waitFor(status + ".startsWith('The show ended')", "the show to end on Escape", 30);
  const before = (await downloadedScore()).split("\n");

  // Played again, with the overlay and live keys: effect 3, transition F3, letter Q.
  await value("document.getElementById('replay').click(), true");
  await waitFor(status + ".startsWith('Playing')", "the show to start again", 30);
  await sleep(1500);
  await key("F1", "F1", 112);
  await key("Digit3", "3", 51, "3");
  await key("F3", "F3", 114);
  await key("KeyQ", "q", 81, "q");
  // The fader from the controller: controller 101 to 99 on channel 1.
  await value("window.testMidiInput.onmidimessage({ data: new Uint8Array([0xB0, 101, 99]) }), true");
  await sleep(800);
  const shot = await page("Page.captureScreenshot", { format: "png" });
  fs.writeFileSync(shotPath, Buffer.from(shot.data, "base64"));
  await key("Escape", "Escape", 27);
  await waitFor(status + ".startsWith('The show ended')", "the show to end on Escape", 30);
  const after = (await downloadedScore()).split("\n");

  // What the keys added: the lines of the second score that the first lacks.
  const counts = new Map();
  for (const line of before) counts.set(line, (counts.get(line) || 0) + 1);
  const live = after.filter((line) => {
    const n = counts.get(line) || 0;
    if (n > 0) counts.set(line, n - 1);
    return n === 0;
  });
  console.log("live: the downloaded score gained " + live.length + " lines, among them:");
  for (const line of live.filter((l) => !/,value,/.test(l))) console.log("live:   " + line);
  for (const pattern of [/,effect,down,/, /,fader,/, /,key_down,down,/, /,midi,101,99$/]) {
    if (!live.some((line) => pattern.test(line))) throw new Error("the score has no live " + pattern + " line");
  }
  if (!(await value("!document.getElementById('replay').hidden"))) throw new Error("no replay button");
}

main().then(() => {
  chrome.kill();
  process.exit(0);
}, (error) => {
  console.log("FAIL: " + error.message);
  chrome.kill();
  process.exit(1);
});
