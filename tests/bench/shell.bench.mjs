// Start-up, bridge round trip and memory of the real app beside the floor: the least web-view shell on the
// same WebKitGTK settings (build/bin/shell_floor). Absolute figures on a shared machine move from run to
// run, so the two run alternately in one run and each figure is printed as app, floor and their distance.
// Run by scripts/bench.sh under a fresh Xvfb and D-Bus session.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { runnerImport } from 'vite';

import { median } from './lib/latency.mjs';

const { module: lib } = await runnerImport(new URL('../e2e/lib/app.ts', import.meta.url).pathname, {
  logLevel: 'silent',
  configFile: false,
});

const STARTS = Number(process.env.BENCH_STARTS ?? 9);
const ROUND_TRIP_RUNS = Number(process.env.BENCH_ROUND_TRIP_RUNS ?? 15);
const CALLS = 300;
const PROGRAMS = { app: lib.APP_BINARY, floor: path.join(lib.ROOT, 'build/bin/shell_floor') };
const GOALS = { startMs: 100, roundTripRatio: 1.2, memoryMiB: 30 };


function descendants(pid) {
  const kids = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!kids.has(ppid)) kids.set(ppid, []);
      kids.get(ppid).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  const out = [];
  const walk = (p) => {
    for (const c of kids.get(p) ?? []) {
      out.push(c);
      walk(c);
    }
  };
  walk(pid);
  return out;
}

// Proportional set size: each shared page counted once across the processes (RSS would count the WebKit
// libraries once per process). A library page that other programs on the machine map as well is shared
// with them too, so PSS moves with whatever else runs; the private pages beside it do not.
function memoryKiB(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
    return { pss: field('Pss'), private: field('Private_Clean') + field('Private_Dirty') };
  } catch {
    return { pss: 0, private: 0 };
  }
}

// One start: spawn to the page's first bridge call, then the memory of the program and its children.
async function oneStart(binary) {
  const home = lib.makeHome();
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_RUNTIME_DIR: path.join(home, 'run'),
  };
  const t0 = performance.now();
  const child = spawn(binary, ['--automation'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  try {
    const firstCall = await new Promise((resolve, reject) => {
      let buf = '';
      const timer = setTimeout(() => reject(new Error('no bridge call within 20 s')), 20_000);
      child.stderr.on('data', (d) => {
        buf += d;
        if (buf.includes('automation: first bridge call')) {
          clearTimeout(timer);
          resolve(performance.now() - t0);
        }
      });
      child.once('exit', (code) => reject(new Error(`${path.basename(binary)} ended with ${code}`)));
    });
    await new Promise((r) => setTimeout(r, 1500));
    const pids = [child.pid, ...descendants(child.pid)];
    const mem = pids.map(memoryKiB);
    const sum = (k) => mem.reduce((t, m) => t + m[k], 0) / 1024;
    return { firstCall, memoryMiB: sum('pss'), privateMiB: sum('private'), processes: pids.length };
  } finally {
    for (const p of [...descendants(child.pid), child.pid].reverse()) {
      try {
        process.kill(p, 'SIGKILL');
      } catch {
        // ended already
      }
    }
    await new Promise((r) => setTimeout(r, 100));
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// Both orders in turn, so that a machine getting busier or quieter favours neither.
const order = (i) => (i % 2 ? ['floor', 'app'] : ['app', 'floor']);

const starts = { app: [], floor: [] };
for (let i = 0; i < STARTS; i++) for (const k of order(i)) starts[k].push(await oneStart(PROGRAMS[k]));

// Round trips of a trivial command through window.__LARKSPUR__.core.invoke: the app's dispatcher command,
// the floor's bare message.
async function roundTrips(session) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const n = arguments[0];
     const invoke = window.__LARKSPUR__.core.invoke;
     (async () => {
       const s = performance.now();
       for (let i = 0; i < n; i++) await invoke('check_web_load_status').catch(() => null);
       return ((performance.now() - s) * 1000) / n;
     })().then(done);`,
    [CALLS],
    120_000,
  );
}
const driven = { app: await lib.launchApp(), floor: await lib.launchApp({ binary: PROGRAMS.floor }) };
const perRun = { app: [], floor: [] };
try {
  for (let i = 0; i < ROUND_TRIP_RUNS; i++) for (const k of order(i)) perRun[k].push(await roundTrips(driven[k].session));
} finally {
  await driven.app.stop();
  await driven.floor.stop();
}

const fmt = (n, d = 1) => n.toFixed(d);
const signed = (n, d = 1) => (n >= 0 ? '+' : '') + n.toFixed(d);
const fig = {};
for (const k of ['app', 'floor']) {
  fig[k] = {
    startMs: median(starts[k].map((s) => s.firstCall)),
    roundUs: median(perRun[k]),
    memoryMiB: median(starts[k].map((s) => s.memoryMiB)),
    privateMiB: median(starts[k].map((s) => s.privateMiB)),
    processes: median(starts[k].map((s) => s.processes)),
  };
}
const line = (label, app, floor, distance, goal, ok) =>
  console.log(
    `${label.padEnd(38)} app ${app.padStart(10)}   floor ${floor.padStart(10)}   ${distance.padStart(9)}   goal ${goal}${ok ? '' : '   (over the goal)'}`,
  );
console.log(`shell: medians of ${STARTS} starts and ${ROUND_TRIP_RUNS} x ${CALLS} calls each, app and floor alternately`);
const startGap = fig.app.startMs - fig.floor.startMs;
line('start to the page\'s first bridge call', `${fmt(fig.app.startMs)} ms`, `${fmt(fig.floor.startMs)} ms`, `${signed(startGap)} ms`,
  `within floor + ${GOALS.startMs} ms`, startGap <= GOALS.startMs);
const ratio = fig.app.roundUs / fig.floor.roundUs;
line('round trip of a trivial command', `${fmt(fig.app.roundUs)} µs`, `${fmt(fig.floor.roundUs)} µs`, `${fmt(ratio, 2)}x`,
  `within ${GOALS.roundTripRatio} x floor`, ratio <= GOALS.roundTripRatio);
const memGap = fig.app.memoryMiB - fig.floor.memoryMiB;
line(`memory (PSS), with ${fig.app.processes - 1} / ${fig.floor.processes - 1} child processes`, `${fmt(fig.app.memoryMiB)} MB`,
  `${fmt(fig.floor.memoryMiB)} MB`, `${signed(memGap)} MB`, `within floor + ${GOALS.memoryMiB} MB`, memGap <= GOALS.memoryMiB);
console.log(`${'  of which private to them'.padEnd(38)} app ${`${fmt(fig.app.privateMiB)} MB`.padStart(10)}   floor ${`${fmt(fig.floor.privateMiB)} MB`.padStart(10)}   ${`${signed(fig.app.privateMiB - fig.floor.privateMiB)} MB`.padStart(9)}`);
