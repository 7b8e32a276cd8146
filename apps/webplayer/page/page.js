// The web player's page: sizes the canvas to the window at the demo's aspect, fetches data.dat
// into the program's file system, starts the program with the page's parameters
// (?start=S&fps=N&frames=K), shows its messages, and keeps what a test reads in
// Module.vintra.state.
"use strict";
(function () {
  const aspect = 4 / 3;  // the demo's 640x480
  const canvas = document.getElementById("canvas");
  const box = document.getElementById("message");
  const params = new URLSearchParams(window.location.search);
  const state = { frames: 0, mainClock: 0, ended: false, started: false, messages: [],
                  loadMs: performance.now(), firstFrameMs: null };

  // The largest rectangle of the demo's aspect in the window, centred; its pixels are the
  // canvas's (times the device's pixel ratio).
  function fit() {
    const w = window.innerWidth, h = window.innerHeight;
    const cw = Math.min(w, Math.round(h * aspect)), ch = Math.min(h, Math.round(w / aspect));
    canvas.style.width = cw + "px";
    canvas.style.height = ch + "px";
    canvas.style.left = Math.floor((w - cw) / 2) + "px";
    canvas.style.top = Math.floor((h - ch) / 2) + "px";
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(cw * ratio);
    canvas.height = Math.round(ch * ratio);
  }
  fit();
  window.addEventListener("resize", fit);

  function show(kind, caption, text) {
    state.messages.push({ kind: kind, caption: caption, text: text });
    box.hidden = false;
    box.className = kind;
    box.textContent = caption + "\n" + text;
    // Errors stay; notes and warnings give the picture back after a while.
    clearTimeout(show.timer);
    if (kind !== "error") show.timer = setTimeout(function () { box.hidden = true; }, 8000);
  }

  // A fault in the program or the GL emulation (an OpenGL call it cannot do) stops the frames;
  // the page says so rather than leaving a still picture.
  window.addEventListener("error", function (event) {
    const what = event.error !== undefined ? String(event.error) : event.message;
    show("error", "ERROR", "The web player stopped: " + what);
  });

  const data = fetch("data.dat").then(function (response) {
    if (!response.ok) return null;  // the program says what is missing, as the native player
    return response.arrayBuffer();
  }, function () { return null; });

  const args = [];
  for (const name of ["start", "fps", "frames"]) {
    if (params.has(name)) args.push("--" + name, params.get(name));
  }

  window.Module = {
    canvas: canvas,
    vintra: {
      state: state,
      message: show,
      frame: function (frames, mainClock) {
        if (state.firstFrameMs === null && frames > 0) state.firstFrameMs = performance.now();
        state.frames = frames;
        state.mainClock = mainClock;
      },
      ended: function () {
        state.ended = true;
        show("note", "The end", "The demo has ended. Reload the page to play it again.");
      },
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () {
      data.then(function (bytes) {
        if (bytes) Module.FS.writeFile("/data.dat", new Uint8Array(bytes));
        Module.FS.chdir("/");
        state.started = true;
        Module.callMain(args);
        canvas.focus();
      });
    },
  };
})();
