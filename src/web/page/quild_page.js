// The page of a show exported by `quild --export-web`: loads the show from
// this folder, plays it on a click and hands the program the canvas, the
// audio clock, keys, mouse and Web MIDI (see web_library.js).
//
//   index.html             plays the show: click to start, Escape or the end
//                          of the score stops it, "Play again" replays it
//   index.html?frame=N     draws frame N of a headless run (virtual 100 Hz
//                          clock) at 640 x 480 at the top left and sets the
//                          title to "quild frame N ready"
//   index.html?play=S      starts without a click, plays S seconds, stops and
//                          reports to this folder's server (a test of the page)
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  const exactFrame = params.has("frame") ? parseInt(params.get("frame"), 10) : -1;
  const playSeconds = params.has("play") ? parseFloat(params.get("play")) : 0;

  const canvas = document.getElementById("screen");
  const context2d = canvas.getContext("2d");
  const picture = context2d.createImageData(640, 480);
  const statusLine = document.getElementById("status");
  const startCover = document.getElementById("start");
  const replayButton = document.getElementById("replay");
  const downloadLink = document.getElementById("download");
  const fullscreenButton = document.getElementById("fullscreen");

  const errors = [];
  function report(text) {
    errors.push(String(text));
    statusLine.textContent = "Error: " + text;
  }
  window.addEventListener("error", (e) => report(e.message));
  window.addEventListener("unhandledrejection", (e) => report(e.reason));

  // ------------------------------------------------------------ the picture
  let framesShown = 0;
  let firstFrameMs = -1;
  const stage = document.getElementById("stage");
  function fitCanvas() {
    if (exactFrame >= 0) return;
    const scale = Math.min(stage.clientWidth / 640, stage.clientHeight / 480);
    canvas.style.width = Math.floor(640 * scale) + "px";
    canvas.style.height = Math.floor(480 * scale) + "px";
  }
  window.addEventListener("resize", fitCanvas);
  document.addEventListener("fullscreenchange", fitCanvas);
  fitCanvas();

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch((e) => report(e));
  }
  fullscreenButton.addEventListener("click", toggleFullscreen);
  canvas.addEventListener("dblclick", toggleFullscreen);

  // ------------------------------------------------------------ sound and clock
  const sound = { context: null, buffer: null, source: null, audioClock: false };
  const clock = { last: 0 };

  function stopSound() {
    if (sound.source) {
      try { sound.source.stop(); } catch (e) { /* already stopped */ }
      sound.source.disconnect();
      sound.source = null;
    }
  }

  function within(ms, promise) {
    return Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve(null), ms))]);
  }

  // Uses the audio clock when it runs; a machine without sound output (whose
  // audio context never starts) keeps the page's own clock.
  async function chooseClock() {
    sound.audioClock = false;
    if (!sound.context) return;
    if (sound.context.state !== "running") {
      try { await within(1000, sound.context.resume()); } catch (e) { return; }
    }
    const before = sound.context.currentTime;
    await new Promise((resolve) => setTimeout(resolve, 150));
    sound.audioClock = sound.context.state === "running" && sound.context.currentTime > before;
  }

  // ------------------------------------------------------------ input
  const events = [];
  let running = false;
  let leftCtrl = false;
  let rightCtrl = false;

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (leftCtrl ? 2 : 0) | (rightCtrl ? 4 : 0) | (e.altKey ? 8 : 0);
  }
  function onKey(e, down) {
    if (e.code === "ControlLeft") leftCtrl = down;
    if (e.code === "ControlRight") rightCtrl = down;
    if (!running || e.code === "F11") return;
    e.preventDefault();
    events.push({ kind: down ? 1 : 2, words: [e.keyCode, modifiers(e), e.repeat ? 1 : 0] });
  }
  window.addEventListener("keydown", (e) => onKey(e, true));
  window.addEventListener("keyup", (e) => onKey(e, false));

  function framePoint(e) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor(((e.clientX - r.left) * 640) / r.width),
            Math.floor(((e.clientY - r.top) * 480) / r.height)];
  }
  canvas.addEventListener("mousemove", (e) => {
    if (running) events.push({ kind: 3, words: framePoint(e) });
  });
  for (const type of ["mousedown", "mouseup"]) {
    canvas.addEventListener(type, (e) => {
      if (running) events.push({ kind: 4, words: [e.buttons & 7].concat(framePoint(e)) });
    });
  }
  canvas.addEventListener("wheel", (e) => {
    if (!running) return;
    e.preventDefault();
    events.push({ kind: 5, words: [e.deltaY < 0 ? 1 : e.deltaY > 0 ? -1 : 0] });
  }, { passive: false });
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  const midiInputs = [];
  async function openMidi() {
    if (midiInputs.length || !navigator.requestMIDIAccess) return;
    try {
      const access = await within(1500, navigator.requestMIDIAccess({ sysex: false }));
      if (!access) return;
      access.inputs.forEach((input) => {
        const device = midiInputs.length;
        midiInputs.push(input);
        input.onmidimessage = (m) => {
          if (running) events.push({ kind: 6, words: [device, m.data.length].concat(Array.from(m.data)) });
        };
      });
    } catch (e) {
      // No MIDI (refused or not offered): the show plays without it.
    }
  }

  // ------------------------------------------------------------ the program's page object
  const page = {
    present(rgba) {
      picture.data.set(rgba);
      context2d.putImageData(picture, 0, 0);
      framesShown++;
      if (exactFrame >= 0) document.title = "quild frame " + exactFrame + " ready";
      if (framesShown === 1 && firstFrameMs < 0) {
        firstFrameMs = performance.now();
        console.log("quild: first frame " + firstFrameMs.toFixed(0) + " ms after the page opened");
      }
    },
    // The audio clock moves in steps of an audio buffer; the page's clock
    // fills in between them from the moment the last step was heard. Never
    // backwards: the program counts milliseconds in 32 bits.
    nowMs() {
      let now = performance.now();
      if (sound.audioClock) {
        const stamp = sound.context.getOutputTimestamp();
        now = stamp.performanceTime > 0
                ? stamp.contextTime * 1000 + (now - stamp.performanceTime)
                : sound.context.currentTime * 1000;
      }
      clock.last = Math.max(clock.last, now);
      return clock.last;
    },
    nextEvent() { return events.shift(); },
    audioReady() { return !!(sound.context && sound.buffer); },
    audioPlay(seconds) {
      stopSound();
      if (!sound.buffer || seconds >= sound.buffer.duration) return;
      const source = sound.context.createBufferSource();
      source.buffer = sound.buffer;
      source.connect(sound.context.destination);
      source.start(0, Math.max(0, seconds));
      sound.source = source;
    },
    audioStop: stopSound,
    midiCount() { return midiInputs.length; },
    hideCursor() { canvas.style.cursor = "none"; },
  };

  // ------------------------------------------------------------ loading
  async function fetchBytes(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error("cannot load " + name + " (" + response.status + ")");
    if (!name.endsWith(".gz")) return new Uint8Array(await response.arrayBuffer());
    const stream = response.body.pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  let quild = null;
  let show = null;

  async function load() {
    const manifest = await fetch("show.json");
    if (!manifest.ok) throw new Error("cannot load show.json");
    show = await manifest.json();
    if (exactFrame < 0) prepare().catch(report);
    const [program, pack, score] = await Promise.all([
      createQuild({ page: page, print: console.log, printErr: console.warn }),
      fetchBytes(show.pack),
      show.score ? fetchBytes(show.score) : Promise.resolve(null),
    ]);
    quild = program;
    quild.FS.mkdir("/show");
    quild.FS.writeFile("/show/quild.dat", pack);
    if (score) quild.FS.writeFile("/show/score.txt", score);
  }

  async function loadSound() {
    if (sound.context || !show.soundtrack) return;
    sound.context = new AudioContext({ sampleRate: 44100 });
    try {
      const bytes = await fetchBytes(show.soundtrack);
      sound.buffer = await sound.context.decodeAudioData(bytes.buffer);
    } catch (e) {
      console.warn("quild: cannot play " + show.soundtrack + "; the show runs silent");
    }
  }

  function play(frame) {
    return quild.ccall("quild_web_play", "number", ["number", "number"],
                       [frame, show.score ? 1 : 0], { async: true });
  }

  // ------------------------------------------------------------ playing
  async function playLive() {
    startCover.hidden = true;
    replayButton.hidden = true;
    downloadLink.hidden = true;
    statusLine.textContent = "Starting…";
    await prepare();
    await chooseClock();
    clock.last = 0;
    statusLine.textContent = "Playing: Escape stops, F1 shows the overlay";
    console.log("quild: playing on the " + (sound.audioClock ? "audio" : "page") + " clock" +
                (sound.buffer ? "" : ", silent") + ", " + midiInputs.length + " MIDI inputs");
    events.length = 0;
    running = true;
    const started = performance.now();
    let stopper = null;
    if (playSeconds > 0) stopper = setTimeout(() => events.push({ kind: 7, words: [] }), playSeconds * 1000);
    const status = await play(-1);
    running = false;
    if (stopper) clearTimeout(stopper);
    stopSound();
    const seconds = (performance.now() - started) / 1000;
    statusLine.textContent = status === 0 ? "The show ended." : "The show stopped with status " + status + ".";
    const score = quild.ccall("quild_web_score", "string", [], []);
    if (downloadLink.href) URL.revokeObjectURL(downloadLink.href);
    downloadLink.href = URL.createObjectURL(new Blob([score], { type: "text/plain" }));
    downloadLink.hidden = false;
    replayButton.hidden = false;
    if (playSeconds > 0) {
      const query = "frames=" + framesShown + "&seconds=" + seconds.toFixed(2) + "&status=" + status +
                    "&first_frame_ms=" + firstFrameMs.toFixed(0) +
                    "&clock=" + (sound.audioClock ? "audio" : "page") + "&errors=" + encodeURIComponent(errors.join(" | "));
      fetch("report?" + query).catch(() => {});
    }
  }
  replayButton.addEventListener("click", () => playLive().catch(report));

  // The soundtrack is decoded and MIDI asked for while the page waits for its
  // click, so that the show starts at once when it comes.
  let prepared = null;
  function prepare() {
    if (!prepared) prepared = Promise.all([loadSound(), openMidi()]);
    return prepared;
  }

  async function main() {
    if (exactFrame >= 0) {
      document.body.classList.add("exact");
      await load();
      const status = await play(exactFrame);
      if (framesShown === 0) report("the show ended before frame " + exactFrame + " (status " + status + ")");
      return;
    }
    await load();
    if (playSeconds > 0) {
      await playLive();
      return;
    }
    statusLine.textContent = "Ready.";
    startCover.hidden = false;
    startCover.addEventListener("click", () => playLive().catch(report), { once: true });
  }

  main().catch(report);
})();
