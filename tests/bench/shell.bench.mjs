// Start-up, bridge round trip and memory of the real app (run by scripts/bench.sh under a fresh Xvfb and
// D-Bus session). Prints medians of repeated runs beside the goals.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { runnerImport } from 'vite';

const { module: lib } = await runnerImport(new URL('../e2e/lib/app.ts', import.meta.url).pathname, {
  logLevel: 'silent',
  configFile: false,
});

const STARTS = 7;
const ROUND_TRIP_RUNS = 5;
const CALLS = 1000;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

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
// libraries once per process).
function pssKiB(pid) {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

// One start: spawn to the page's first bridge call, then the resident memory of the app and its children.
async function oneStart() {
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
  const child = spawn(lib.APP_BINARY, ['--automation'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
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
      child.once('exit', (code) => reject(new Error(`the app ended with ${code}`)));
    });
    await new Promise((r) => setTimeout(r, 1500));
    const pids = [child.pid, ...descendants(child.pid)];
    const rss = pids.reduce((sum, p) => sum + pssKiB(p), 0);
    return { firstCall, rssMiB: rss / 1024, processes: pids.length };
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

const starts = [];
for (let i = 0; i < STARTS; i++) starts.push(await oneStart());

// Round trips of a trivial dispatcher command through window.__LARKSPUR__.core.invoke.
const app = await lib.launchApp();
const perRun = [];
try {
  for (let i = 0; i < ROUND_TRIP_RUNS; i++) {
    const times = await app.session.executeAsync(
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
    perRun.push(times);
  }
} finally {
  await app.stop();
}

const fmt = (n, d = 1) => n.toFixed(d);
const startMs = median(starts.map((s) => s.firstCall));
const roundUs = median(perRun);
const rssMiB = median(starts.map((s) => s.rssMiB));
const line = (label, value, goal, ok) => console.log(`${label.padEnd(44)} ${value.padStart(10)}   goal ${goal}${ok ? '' : '   (over the goal)'}`);
console.log(`shell: medians of ${STARTS} starts and ${ROUND_TRIP_RUNS} x ${CALLS} calls`);
line('start to the page\'s first bridge call', `${fmt(startMs)} ms`, 'under 500 ms', startMs < 500);
line('round trip of a trivial command', `${fmt(roundUs)} µs`, 'under 200 µs', roundUs < 200);
line(`resident memory (PSS), app + ${median(starts.map((s) => s.processes)) - 1} child processes`, `${fmt(rssMiB)} MB`, 'under 150 MB', rssMiB < 150);
