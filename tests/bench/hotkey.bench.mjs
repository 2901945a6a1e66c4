// Time from a global hotkey's chord posted through XTest to hotkey-fired arriving in the page of the real
// app (global scope, median of 50). Goal: under 10 ms.
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

import { latencyLine, timePresses } from './lib/latency.mjs';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const { module: harness } = await runnerImport(path.join(ROOT, 'tests/e2e/lib/app.ts'));

const RUNS = 50;
const WARM_UP = 3;
const GOAL_MS = 10;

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

  // Presses 650 ms apart: past the 600 ms debounce across all hotkeys.
  const samples = await timePresses(app, poster, lines, {
    queue: '__hotkeyTimes', runs: RUNS, warmUp: WARM_UP, pollMs: 5, gapMs: 650, event: 'hotkey-fired', unit: 'chord',
  });
  console.log(latencyLine('hotkey: chord posted -> hotkey-fired in the page', samples, GOAL_MS));
} finally {
  poster?.kill();
  await app.stop();
}
