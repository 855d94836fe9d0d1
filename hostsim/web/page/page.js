// qvhost's page: shows what the host produced and types what the person does, as lines
// a terminal user would type. The page keeps no drawing state of its own: the picture,
// the prompt and the transcript all come from the host.
"use strict";

const $ = (id) => document.getElementById(id);

const state = {
  version: 0,
  transcriptEnd: 0,
  pictureVersion: -1,
  prompt: null,          // the waiting prompt, or null while the host works
  picture: null,         // { svg, map, beforeAfter, changed, objects, name }
  viewBox: null,         // [x, y, w, h] in picture units
  viewFor: "",           // the drawing the view box belongs to
  beforeAfter: false,
  queue: [],             // lines typed and not yet taken by the host
  sending: false,
  lineWaiting: false,
  history: [],
  historyAt: 0,
  refreshing: false,
  refreshAgain: false,
  promptShown: undefined,  // the prompt the command line shows, as JSON
  docs: [],              // the open drawings, as the last prompt listed them
};

// ---- talking to the host ----

async function refresh() {
  if (state.refreshing) { state.refreshAgain = true; return; }
  state.refreshing = true;
  try {
    do {
      state.refreshAgain = false;
      const r = await fetch(`/state?from=${state.transcriptEnd}`, { cache: "no-store" });
      if (!r.ok) throw new Error(`state: ${r.status}`);
      const news = await r.json();
      applyNews(news);
      if (news.pictureVersion !== state.pictureVersion) {
        const p = await fetch("/picture", { cache: "no-store" });
        if (p.ok) {
          state.pictureVersion = news.pictureVersion;
          showPicture(await p.json());
        }
      }
      markObjects();
      pump();
    } while (state.refreshAgain);
    setStatus(state.prompt ? (state.prompt.ended ? "session ended" : "ready") : "working");
  } catch (e) {
    setStatus("disconnected");
  } finally {
    state.refreshing = false;
  }
}

function applyNews(news) {
  state.version = news.version;
  state.lineWaiting = news.lineWaiting;
  if (news.transcript) appendTranscript(news.transcript);
  state.transcriptEnd = news.transcriptEnd;
  state.prompt = news.prompt;
  showPrompt();
  document.body.dataset.version = String(news.version);
}

// Sends the oldest typed line once the host can take it; the host keeps one waiting.
async function pump() {
  if (state.sending || state.queue.length === 0 || state.lineWaiting) return;
  state.sending = true;
  try {
    const r = await fetch("/input", {
      method: "POST",
      headers: { "Content-Type": "text/plain; charset=utf-8" },
      body: state.queue[0],
    });
    if (r.status === 202) {
      state.queue.shift();
      state.lineWaiting = true;
    } else if (r.status !== 429) {
      state.queue.shift();
      appendTranscript(`\n(not sent: ${(await r.text()).trim()})`);
    }
  } catch (e) {
    setStatus("disconnected");
  } finally {
    state.sending = false;
  }
}

// Types a line, as if entered at the input box.
function type(line) {
  state.queue.push(line);
  pump();
}

function setStatus(text) {
  $("status").textContent = text;
}

function connect() {
  const events = new EventSource("/events");
  events.onmessage = () => refresh();
  events.onerror = () => setStatus("reconnecting");
  // Without a stream (the host serves a few at most) the page still follows, slower.
  setInterval(() => { if (events.readyState !== EventSource.OPEN) refresh(); }, 1500);
  refresh();
}

// ---- the command line ----

// The transcript follows new text unless the person scrolled back to read.
let followTranscript = true;

function appendTranscript(text) {
  const t = $("transcript");
  t.append(text);
  if (followTranscript) t.scrollTop = t.scrollHeight;
}

function setUpTranscript() {
  const t = $("transcript");
  t.addEventListener("scroll", () => {
    followTranscript = t.scrollTop + t.clientHeight >= t.scrollHeight - 24;
  });
}

function isIdle() {
  return state.prompt !== null && state.prompt.prompt === "Command: " && state.prompt.kind === "text";
}

function hasEnded() {
  return state.prompt !== null && state.prompt.ended === true;
}

// Keywords of the prompt: the ones the host armed, else those shown in [brackets].
function promptKeywords(p) {
  if (p.keywords && p.keywords.length) return p.keywords;
  const m = /\[([^\]]+)\]/.exec(p.prompt);
  return m ? m[1].split("/").map((k) => k.trim().split(/\s+/)[0]).filter(Boolean) : [];
}

function showPrompt() {
  const p = state.prompt;
  // Rebuilt only when it changed, so that a button under the pointer stays the same one.
  const key = JSON.stringify(p);
  if (key === state.promptShown) return;
  state.promptShown = key;
  const ended = hasEnded();
  $("prompt").textContent = p && !ended ? p.prompt : "";
  document.body.dataset.promptKind = ended ? "ended" : p ? p.kind : "busy";
  $("input").disabled = ended;
  const box = $("keywords");
  box.replaceChildren();
  if (p && !ended) {
    for (const k of promptKeywords(p)) {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = k;
      b.dataset.keyword = k;
      b.addEventListener("click", () => { type(k); $("input").focus(); });
      box.append(b);
    }
    if (!isIdle()) {
      const enter = document.createElement("button");
      enter.type = "button";
      enter.textContent = "Enter";
      enter.id = "btn-enter";
      enter.title = "Enter: take the default, or end the selection";
      enter.addEventListener("click", () => type(""));
      box.append(enter);
    }
  }
  const idle = isIdle();
  for (const b of document.querySelectorAll("#tools button[data-command]")) b.disabled = !idle;
  if (p && p.docs) state.docs = p.docs;
  showTabs(p && !ended ? p.docs : null, idle);
}

// Closing or leaving the page while a drawing has unsaved changes: the session goes on
// in qvhost, but whoever closes the tab may think the work is done, so the browser asks.
function warnBeforeLeaving(e) {
  if (hasEnded() || !state.docs.some((d) => d.changed)) return;
  e.preventDefault();
  e.returnValue = "";
}

function showTabs(docs, idle) {
  const tabs = $("tabs");
  if (!docs) { for (const b of tabs.querySelectorAll("button")) b.disabled = true; return; }
  tabs.replaceChildren();
  docs.forEach((d, i) => {
    const b = document.createElement("button");
    b.type = "button";
    // A changed drawing is marked, as DOCS marks it.
    b.textContent = d.name.split(/[\\/]/).pop() + (d.changed ? " \u2022" : "");
    b.title = (d.current ? `${d.name}: the current drawing` : `${d.name}: types SWITCH ${i + 1}`) +
      (d.changed ? " (changed since it was saved)" : "");
    if (d.current) b.setAttribute("aria-current", "page");
    b.disabled = !idle && !d.current;
    b.addEventListener("click", () => { if (!d.current && isIdle()) type(`SWITCH ${i + 1}`); });
    tabs.append(b);
  });
}

function setUpInput() {
  const input = $("input");
  input.addEventListener("keydown", (e) => {
    if (e.key === "Enter") {
      const line = input.value;
      if (line.trim() !== "" && state.history[state.history.length - 1] !== line) state.history.push(line);
      state.historyAt = state.history.length;
      input.value = "";
      // A paste of several lines is several inputs, one per line.
      for (const l of line.split(/\r?\n/)) type(l);
      e.preventDefault();
    } else if (e.key === "ArrowUp" || e.key === "ArrowDown") {
      if (state.history.length === 0) return;
      const step = e.key === "ArrowUp" ? -1 : 1;
      state.historyAt = Math.max(0, Math.min(state.history.length, state.historyAt + step));
      input.value = state.history[state.historyAt] ?? "";
      e.preventDefault();
    }
  });
  // Esc cancels the waiting prompt, wherever the focus is (it is the host's cancel key).
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape") {
      if (drag) { endDrag(); return; }
      type("^C");
      e.preventDefault();
    }
  });
  for (const b of document.querySelectorAll("#tools button[data-command]"))
    b.addEventListener("click", () => { if (isIdle()) type(b.dataset.command); });
}

// ---- the picture ----

function showPicture(picture) {
  const old = state.picture;
  state.picture = picture;
  const sameDrawing = old && picture.name === state.viewFor && state.viewBox && old.map && picture.map;
  if (sameDrawing) {
    // The drawing's extents may have changed, and with them the picture's scale: the
    // view stays on the same part of the drawing.
    const vb = state.viewBox;
    const [x0, y0] = mapPoint(picture.map, ...invertPoint(old.map, vb[0], vb[1]));
    const [x1, y1] = mapPoint(picture.map, ...invertPoint(old.map, vb[0] + vb[2], vb[1] + vb[3]));
    state.viewBox = [Math.min(x0, x1), Math.min(y0, y1), Math.abs(x1 - x0), Math.abs(y1 - y0)];
  }
  installSvg(state.beforeAfter && picture.beforeAfter ? picture.beforeAfter : picture.svg);
  if (!sameDrawing) { state.viewFor = picture.name || ""; zoomToFit(); }
  else applyViewBox();
  $("tgl-beforeafter").disabled = !picture.beforeAfter;
  document.body.dataset.pictureVersion = String(state.pictureVersion);
}

function installSvg(text) {
  const holder = $("picture");
  holder.replaceChildren();
  state.svgSize = null;
  if (!text) return;
  const doc = new DOMParser().parseFromString(text, "image/svg+xml");
  const svg = doc.documentElement;
  if (svg.nodeName !== "svg") return;
  state.svgSize = [parseFloat(svg.getAttribute("width")), parseFloat(svg.getAttribute("height"))];
  svg.removeAttribute("width");
  svg.removeAttribute("height");
  svg.setAttribute("preserveAspectRatio", "none");
  holder.append(document.importNode(svg, true));
  applyViewBox();
}

function svgElement() { return $("picture").querySelector("svg"); }

function zoomToFit() {
  if (!state.svgSize) return;
  const [w, h] = state.svgSize;
  const r = $("view").getBoundingClientRect();
  const s = Math.max(w / r.width, h / r.height);
  state.viewBox = [(w - r.width * s) / 2, (h - r.height * s) / 2, r.width * s, r.height * s];
  applyViewBox();
}

function applyViewBox() {
  const svg = svgElement();
  if (!svg || !state.viewBox) return;
  // Keep the box's shape that of the window, so that nothing is stretched.
  const r = $("view").getBoundingClientRect();
  const vb = state.viewBox;
  vb[3] = vb[2] * (r.height / Math.max(r.width, 1));
  svg.setAttribute("viewBox", vb.join(" "));
}

// Window (CSS pixels) to picture units, through the view box.
function toPicture(clientX, clientY) {
  const r = $("view").getBoundingClientRect();
  const vb = state.viewBox;
  return [vb[0] + (clientX - r.left) * vb[2] / r.width, vb[1] + (clientY - r.top) * vb[3] / r.height];
}

// World x, y to picture units through a picture's map, and back.
function mapPoint([a, b, c, d, e, f], x, y) {
  return [a * x + c * y + e, b * x + d * y + f];
}

function invertPoint([a, b, c, d, e, f], px, py) {
  const det = a * d - b * c;
  const x = px - e, y = py - f;
  return [(d * x - c * y) / det, (-b * x + a * y) / det];
}

// Picture units back to the drawing's world x, y.
function toWorld(px, py) {
  return invertPoint(state.picture.map, px, py);
}

// A point under the pointer as typed input in the current UCS, to the precision a
// pixel can tell.
function typedPoint(clientX, clientY) {
  const [wx, wy] = toWorld(...toPicture(clientX, clientY));
  const [a, b, c, d, e, f] = state.prompt.ucs;
  const u = a * wx + c * wy + e, v = b * wx + d * wy + f;
  const r = $("view").getBoundingClientRect();
  const unitsPerPixel = state.viewBox[2] / r.width / Math.abs(state.picture.map[0] || 1);
  const decimals = Math.max(0, Math.min(8, Math.ceil(-Math.log10(unitsPerPixel)) + 1));
  const fmt = (n) => {
    let s = n.toFixed(decimals);
    if (s.includes(".")) s = s.replace(/0+$/, "").replace(/\.$/, "");
    return s === "-0" ? "0" : s;
  };
  return `${fmt(u)},${fmt(v)}`;
}

function markObjects() {
  const svg = svgElement();
  if (!svg || !state.picture) return;
  const changed = new Set(state.picture.changed || []);
  const picked = new Set((state.prompt && state.prompt.selecting) || []);
  for (const el of svg.querySelectorAll("[data-handle]")) {
    const h = el.dataset.handle;
    el.classList.toggle("changed", changed.has(h) && picked.size === 0);
    el.classList.toggle("picked", picked.has(h));
  }
}

function toggle(button, on) {
  button.setAttribute("aria-pressed", on ? "true" : "false");
}

function setUpTools() {
  $("btn-fit").addEventListener("click", zoomToFit);
  $("tgl-boxes").addEventListener("click", (e) => {
    const on = $("view").classList.toggle("hide-boxes") === false;
    toggle(e.currentTarget, on);
  });
  $("tgl-points").addEventListener("click", (e) => {
    const on = $("view").classList.toggle("hide-points") === false;
    toggle(e.currentTarget, on);
  });
  $("tgl-beforeafter").addEventListener("click", (e) => {
    state.beforeAfter = !state.beforeAfter;
    toggle(e.currentTarget, state.beforeAfter);
    if (state.picture) {
      installSvg(state.beforeAfter && state.picture.beforeAfter ? state.picture.beforeAfter : state.picture.svg);
      zoomToFit();
      markObjects();
    }
    showNote(state.beforeAfter ? "Before and after the last command: clicks answer nothing here." : "");
  });
}

function showNote(text) {
  const n = $("note");
  n.textContent = text;
  n.hidden = !text;
}

// ---- pointer: pan, zoom, clicks and drags that answer the prompt ----

let drag = null;     // { x, y, button, moved, pan }
let spaceHeld = false;

function answersClicks() {
  const p = state.prompt;
  return p && !state.beforeAfter && state.picture && ["select", "point", "pick", "value"].includes(p.kind);
}

function endDrag() {
  drag = null;
  $("rubber").hidden = true;
  $("view").classList.remove("panning");
}

function showRubber(x0, y0, x1, y1) {
  const r = $("view").getBoundingClientRect();
  const el = $("rubber");
  el.hidden = false;
  el.className = x1 >= x0 ? "window" : "crossing";
  Object.assign(el.style, {
    left: `${Math.min(x0, x1) - r.left}px`, top: `${Math.min(y0, y1) - r.top}px`,
    width: `${Math.abs(x1 - x0)}px`, height: `${Math.abs(y1 - y0)}px`,
  });
}

function setUpPointer() {
  const view = $("view");
  let overView = false;
  view.addEventListener("mouseenter", () => { overView = true; });
  view.addEventListener("mouseleave", () => { overView = false; });
  // Space over the drawing holds the pan, unless it is typed into a line being written.
  document.addEventListener("keydown", (e) => {
    if (e.code !== "Space") return;
    const typing = e.target === $("input") && ($("input").value !== "" || !overView);
    if (typing || (e.target !== $("input") && !overView)) return;
    spaceHeld = true;
    e.preventDefault();
  });
  document.addEventListener("keyup", (e) => { if (e.code === "Space") spaceHeld = false; });

  view.addEventListener("mousedown", (e) => {
    if (!state.viewBox) return;
    const pan = e.button === 1 || (e.button === 0 && spaceHeld);
    if (e.button !== 0 && !pan) return;
    drag = { x: e.clientX, y: e.clientY, lastX: e.clientX, lastY: e.clientY, pan, moved: false };
    if (pan) view.classList.add("panning");
    e.preventDefault();
  });
  window.addEventListener("mousemove", (e) => {
    if (!drag) { hover(e); return; }
    if (Math.abs(e.clientX - drag.x) + Math.abs(e.clientY - drag.y) > 4) drag.moved = true;
    if (drag.pan) {
      const r = view.getBoundingClientRect();
      state.viewBox[0] -= (e.clientX - drag.lastX) * state.viewBox[2] / r.width;
      state.viewBox[1] -= (e.clientY - drag.lastY) * state.viewBox[3] / r.height;
      applyViewBox();
    } else if (drag.moved && state.prompt && state.prompt.kind === "select") {
      showRubber(drag.x, drag.y, e.clientX, e.clientY);
    }
    drag.lastX = e.clientX;
    drag.lastY = e.clientY;
  });
  window.addEventListener("mouseup", (e) => {
    if (!drag) return;
    const d = drag;
    endDrag();
    if (d.pan || !answersClicks()) return;
    if (d.moved && state.prompt.kind === "select") {
      // Left to right: a window; right to left: a crossing.
      const mode = e.clientX >= d.x ? "W" : "C";
      type(`${mode} ${typedPoint(d.x, d.y)} ${typedPoint(e.clientX, e.clientY)}`);
    } else if (!d.moved) {
      type(typedPoint(e.clientX, e.clientY));
    }
  });
  view.addEventListener("contextmenu", (e) => {
    // A right-click ends the selection, as Enter does.
    if (state.prompt && state.prompt.kind === "select") { e.preventDefault(); type(""); }
  });
  view.addEventListener("wheel", (e) => {
    if (!state.viewBox) return;
    e.preventDefault();
    const [px, py] = toPicture(e.clientX, e.clientY);
    const f = Math.exp(Math.sign(e.deltaY) * 0.15);
    const vb = state.viewBox;
    vb[0] = px - (px - vb[0]) * f;
    vb[1] = py - (py - vb[1]) * f;
    vb[2] *= f;
    vb[3] *= f;
    applyViewBox();
  }, { passive: false });
  view.addEventListener("mouseleave", () => { $("tooltip").hidden = true; });
  window.addEventListener("resize", applyViewBox);
}

// The tooltip: what the host says of the object under the pointer.
function hover(e) {
  const tip = $("tooltip");
  const el = document.elementFromPoint(e.clientX, e.clientY);
  const target = el && el.closest && el.closest("#picture [data-handle]");
  if (!target || !state.picture) { tip.hidden = true; return; }
  const h = target.dataset.handle;
  const objects = state.picture.objects || {};
  tip.textContent = objects[h] || `${target.dataset.kind || ""}  handle ${h}`;
  tip.dataset.handle = h;
  const r = $("view").getBoundingClientRect();
  tip.style.left = `${e.clientX - r.left + 14}px`;
  tip.style.top = `${e.clientY - r.top + 14}px`;
  tip.hidden = false;
}

window.addEventListener("beforeunload", warnBeforeLeaving);
window.addEventListener("DOMContentLoaded", () => {
  setUpInput();
  setUpTranscript();
  setUpTools();
  setUpPointer();
  connect();
  $("input").focus();
});
