// Time from a key posted through XTest to its recording-event arriving in the page of the real app while
// a session records (F2, a key the recorder names, so every press is one event; median of 50).
// Goal: under 10 ms.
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
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The recording stand-in answers osascript, so the frontmost application is known and cached as on the Mac.
const app = await harness.launchApp({ env: { FAKE_OSASCRIPT_STDOUT: 'Bench\n' } });
let poster;
try {
  for (const end = Date.now() + 10_000; !app.driverLog.join('').includes('Session recorder event tap running'); ) {
    if (Date.now() > end) throw new Error('the recorder tap never started');
    await sleep(25);
  }
  // The arrival time is taken in the listener itself, on the same wall clock as the poster's.
  await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__keyTimes = [];
     window.__LARKSPUR__.event.listen('recording-event', (e) => {
       if (e.payload && e.payload.type === 'key_chord') window.__keyTimes.push(performance.timeOrigin + performance.now());
     }).then(() => done(true), (e) => done(String(e)));`,
    [],
  );
  await app.invoke('start_session_recording');
  poster = spawn(path.join(ROOT, 'build/bin/chord_poster'), ['F2'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: poster.stdout })[Symbol.asyncIterator]();

  const samples = await timePresses(app, poster, lines, {
    queue: '__keyTimes', runs: RUNS, warmUp: WARM_UP, pollMs: 2, gapMs: 50, event: 'recording-event', unit: 'key',
  });
  await app.invoke('stop_session_recording');
  console.log(latencyLine('recorder: key posted -> recording-event in the page', samples, GOAL_MS));
} finally {
  poster?.kill();
  await app.stop();
}
