// A store of 50,000 workflows in the real app: from the start to a list that shows and answers a click,
// the memory of the web process then, and from one typed character in the active workflow's name to
// the file on disk holding it, and from the last of a burst of typed characters to the file holding it.
// The store is generated here. Goals: usable within 3 s, the web process
// under 600 MB, an edit saved within 1 s. Run by scripts/bench.sh under a fresh Xvfb and D-Bus session.
import fs from 'node:fs';
import path from 'node:path';
import { runnerImport } from 'vite';

import { median } from './lib/latency.mjs';

const { module: lib } = await runnerImport(new URL('../e2e/lib/app.ts', import.meta.url).pathname, {
  logLevel: 'silent',
  configFile: false,
});

const COUNT = Number(process.env.BENCH_WORKFLOWS ?? 50_000);
const STARTS = Number(process.env.BENCH_SCALE_STARTS ?? 3);
const EDITS = Number(process.env.BENCH_SCALE_EDITS ?? 5);
const BURST = Number(process.env.BENCH_SCALE_BURST ?? 20);
const GOALS = { usableMs: 3000, webMiB: 600, savedMs: 1000 };
// How long a slow build may take to any one step before the bench gives up.
const STEP_MS = Number(process.env.BENCH_SCALE_STEP_S ?? 600) * 1000;
const STORE = `.local/share/${lib.APP_IDENTIFIER}/workflows.json`;

// Workflows of a few blocks each, some with a schedule or a hotkey on, written as the store writes them.
function storeText() {
  const types = ['shell', 'delay', 'notification', 'if', 'applescript'];
  const list = [];
  for (let i = 0; i < COUNT; i++) {
    const blocks = [];
    for (let j = 0; j < 2 + (i % 2); j++) {
      const type = types[(i + j) % types.length];
      blocks.push({
        id: `b_${i}_${j}`,
        type,
        title: `${type} ${j + 1}`,
        value: type === 'shell' ? JSON.stringify({ command: `echo workflow ${i} step ${j}` }) : type === 'delay' ? '1000' : '',
        position: { x: 80 + 220 * j, y: 120 },
      });
    }
    list.push({
      id: `wf_bench_${i}`,
      name: `Workflow ${i} — 보고서 ${i % 97}`,
      blocks,
      edges: blocks.slice(1).map((b, j) => ({ id: `e_${i}_${j}`, source: blocks[j].id, target: b.id, sourceHandle: null, targetHandle: null })),
      schedule: { enabled: i % 100 === 0, cron: `${i % 60} ${i % 24} * * *` },
      hotkey:
        i % 1000 === 0
          ? { enabled: true, modifiers: ['cmd', 'shift'], key: String.fromCharCode(97 + ((i / 1000) % 26)), code: '', scope: 'app', appName: null }
          : null,
      updatedAt: 1_718_000_000_000 + i,
    });
  }
  return JSON.stringify(list, null, 2);
}

// The app's web process: its child of that name (the kernel keeps 15 characters of a name).
function webProcessOf(appPid) {
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      if (stat.includes('(WebKitWebProces)') && Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === appPid) return Number(name);
    } catch {
      // gone meanwhile
    }
  }
  return 0;
}

// PSS now, RSS now and the highest RSS so far, in MiB.
function memoryMiB(pid) {
  const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (text, name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0) / 1024;
  return { pss: kib(rollup, 'Pss'), rss: kib(status, 'VmRSS'), peak: kib(status, 'VmHWM') };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A script that may wait behind a busy page: the driver's own request gives up after a minute.
async function poll(app, script, ok, timeoutMs = STEP_MS) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    let v;
    try {
      v = await app.session.execute(script);
    } catch (e) {
      if (Date.now() > end) throw e;
      continue;
    }
    if (ok(v)) return v;
    if (Date.now() > end) throw new Error(`timed out on ${script}`);
    await sleep(20);
  }
}

// A driver request to a page that may be busy for longer than the driver's own minute: tried again.
async function patient(request) {
  const end = Date.now() + STEP_MS;
  for (;;) {
    try {
      return await request();
    } catch (e) {
      if (Date.now() > end || e?.name !== 'TimeoutError') throw e;
    }
  }
}

const elementId = (el) => Object.values(el)[0];

function storeHolds(file, text) {
  try {
    return fs.readFileSync(file, 'utf8').includes(text);
  } catch {
    return false;
  }
}

async function oneStart(text, withEdits) {
  const t0 = performance.now();
  const app = await lib.launchApp({ files: { [STORE]: text } });
  try {
    // shown: rows in the list; usable: a click on another row makes it the active one
    await poll(app, `return document.querySelectorAll('[data-testid="workflow-row"]').length;`, (n) => n > 0);
    const shownMs = performance.now() - t0;
    console.error(`many workflows: (this start: the list shown after ${shownMs.toFixed(0)} ms)`);
    const row = await patient(() => app.session.execute(`return document.querySelectorAll('[data-testid="workflow-row"]')[1];`));
    await patient(() => app.session.click(row));
    await poll(app, `return document.querySelectorAll('[data-testid="workflow-row"]')[1]?.getAttribute('aria-current') === 'true';`, Boolean);
    const usableMs = performance.now() - t0;
    console.error(`many workflows: (this start: usable after ${usableMs.toFixed(0)} ms)`);
    const web = webProcessOf(app.appPid);
    const atStart = web ? memoryMiB(web) : { pss: 0, rss: 0, peak: 0 };
    const saves = [];
    let burstMs = 0;
    let typingMs = 0;
    if (withEdits) {
      const file = path.join(app.home, STORE);
      const input = await patient(() => app.session.findElement('[data-testid="workflow-name"]'));
      for (let i = 0; i < EDITS; i++) {
        const before = fs.statSync(file);
        const name = await patient(() => app.session.execute(`return document.querySelector('[data-testid="workflow-name"]').value;`));
        const ch = String.fromCharCode(65 + i);
        const s = performance.now();
        await patient(() => app.session.cmd('POST', `/element/${elementId(input)}/value`, { text: ch }));
        for (const end = Date.now() + STEP_MS; ; ) {
          const now = fs.statSync(file, { throwIfNoEntry: false });
          if (now && (now.ino !== before.ino || now.mtimeMs !== before.mtimeMs) && storeHolds(file, JSON.stringify(name + ch))) break;
          if (Date.now() > end) throw new Error(`edit ${i + 1} never reached the store`);
          await sleep(5);
        }
        saves.push(performance.now() - s);
        console.error(`many workflows: (edit ${i + 1} saved after ${saves[i].toFixed(0)} ms)`);
        await sleep(200);
      }
      // A burst: BURST characters typed in one go, timed from the last of them to the file holding it.
      const name = await patient(() => app.session.execute(`return document.querySelector('[data-testid="workflow-name"]').value;`));
      const typed = 'abcdefghijklmnopqrstuvwxyz'.repeat(Math.ceil(BURST / 26)).slice(0, BURST);
      const t0 = performance.now();
      await patient(() => app.session.cmd('POST', `/element/${elementId(input)}/value`, { text: typed }, STEP_MS));
      const s = performance.now();
      typingMs = s - t0;
      for (const end = Date.now() + STEP_MS; !storeHolds(file, JSON.stringify(name + typed)); ) {
        if (Date.now() > end) throw new Error('the typed burst never reached the store');
        await sleep(5);
      }
      burstMs = performance.now() - s;
    }
    const afterEdits = web ? memoryMiB(web) : atStart;
    return { shownMs, usableMs, atStart, afterEdits, saves, burstMs, typingMs };
  } finally {
    await app.stop();
  }
}

const text = storeText();
console.log(`many workflows: ${COUNT} workflows, a store of ${(text.length / 1e6).toFixed(1)} MB, ${STARTS} starts`);
const runs = [];
for (let i = 0; i < STARTS; i++) runs.push(await oneStart(text, i === 0));

const fmt = (n, d = 0) => n.toFixed(d);
const m = (f) => median(runs.map(f));
const verdict = (ok) => (ok ? 'met' : 'NOT met');
const usable = m((r) => r.usableMs);
console.log(`many workflows: list shown ${fmt(m((r) => r.shownMs))} ms, usable (a row answers a click) ${fmt(usable)} ms after start, median of ${STARTS} (${runs.map((r) => fmt(r.usableMs)).join(', ')} ms); goal under ${GOALS.usableMs} ms: ${verdict(usable < GOALS.usableMs)}`);
// The goal holds for the web process as it stays (once usable, after the edits); the high-water mark
// beside it counts the moments a load or a save holds the list's text as well.
const held = Math.max(m((r) => r.atStart.rss), runs[0].afterEdits.rss);
const peak = Math.max(...runs.map((r) => r.afterEdits.peak));
console.log(
  `many workflows: web process once usable PSS ${fmt(m((r) => r.atStart.pss))} MB, RSS ${fmt(m((r) => r.atStart.rss))} MB; ` +
    `after the edits PSS ${fmt(runs[0].afterEdits.pss)} MB, RSS ${fmt(runs[0].afterEdits.rss)} MB; goal under ${GOALS.webMiB} MB: ${verdict(held < GOALS.webMiB)}; ` +
    `highest RSS on the way ${fmt(peak)} MB${peak < GOALS.webMiB ? '' : ' (over the goal)'}`,
);
const saved = median(runs[0].saves);
console.log(`many workflows: one typed character to the store on disk: median ${fmt(saved)} ms of ${EDITS} (${runs[0].saves.map((s) => fmt(s)).join(', ')} ms); goal under ${GOALS.savedMs} ms: ${verdict(saved < GOALS.savedMs)}`);
console.log(
  `many workflows: ${BURST} characters typed at once, the last of them to the store on disk: ${fmt(runs[0].burstMs)} ms (one save: ${fmt(saved)} ms; ` +
    `typing them took ${fmt(runs[0].typingMs)} ms)`,
);
