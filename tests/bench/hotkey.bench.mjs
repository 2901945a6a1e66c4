// Time from a global hotkey's chord posted through XTest to hotkey-fired arriving in the page of the real
// app (global scope, median of 50). Goal: under 10 ms.
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const { module: harness } = await runnerImport(path.join(ROOT, 'tests/e2e/lib/app.ts'));

const RUNS = 50;
const WARM_UP = 3;
const GOAL_MS = 10;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const workflows = [
  {
    id: 'bench-k',
    name: 'Bench',
    blocks: [],
    edges: [],
    schedule: null,
    hotkey: { enabled: true, modifiers: ['ctrl', 'shift'], key: 'k', code: 'KeyK', scope: 'global', appName: null },
    updatedAt: 1,
  },
];

const app = await harness.launchApp({
  files: { [`.local/share/${harness.APP_IDENTIFIER}/workflows.json`]: JSON.stringify(workflows) },
});
let poster;
try {
  // The arrival time is taken in the listener itself, on the same wall clock as the poster's.
  await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__hotkeyTimes = [];
     window.__LARKSPUR__.event.listen('hotkey-fired', () => window.__hotkeyTimes.push(performance.timeOrigin + performance.now()))
       .then(() => done(true), (e) => done(String(e)));`,
    [],
  );
  poster = spawn(path.join(ROOT, 'build/bin/chord_poster'), ['Control_L', 'Shift_L', 'k'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: poster.stdout })[Symbol.asyncIterator]();

  const samples = [];
  for (let i = 0; i < WARM_UP + RUNS; i++) {
    poster.stdin.write('post\n');
    const posted = Number((await lines.next()).value);
    let arrived;
    for (const end = Date.now() + 5_000; arrived === undefined && Date.now() < end; ) {
      arrived = await app.session.execute('return (window.__hotkeyTimes || []).shift();', []);
      if (arrived === undefined || arrived === null) {
        arrived = undefined;
        await sleep(5);
      }
    }
    if (arrived === undefined) throw new Error(`hotkey-fired did not arrive for chord ${i + 1}`);
    if (i >= WARM_UP) samples.push(arrived - posted);
    await sleep(650); // past the 600 ms debounce across all hotkeys
  }
  samples.sort((a, b) => a - b);
  const at = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
  const median = (samples[(RUNS - 1) >> 1] + samples[RUNS >> 1]) / 2;
  console.log(
    `hotkey: chord posted -> hotkey-fired in the page: median ${median.toFixed(2)} ms ` +
      `(min ${samples[0].toFixed(2)}, p90 ${at(0.9).toFixed(2)}, max ${samples[RUNS - 1].toFixed(2)}; n=${RUNS}; ` +
      `goal < ${GOAL_MS} ms: ${median < GOAL_MS ? 'met' : 'NOT met'})`,
  );
} finally {
  poster?.kill();
  await app.stop();
}
