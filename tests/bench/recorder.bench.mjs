// Time from a key posted through XTest to its recording-event arriving in the page of the real app while
// a session records (F2, a key the recorder names, so every press is one event; median of 50).
// Goal: under 10 ms.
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

  const samples = [];
  for (let i = 0; i < WARM_UP + RUNS; i++) {
    poster.stdin.write('post\n');
    const posted = Number((await lines.next()).value);
    let arrived;
    for (const end = Date.now() + 5_000; arrived === undefined && Date.now() < end; ) {
      arrived = await app.session.execute('return (window.__keyTimes || []).shift();', []);
      if (arrived === undefined || arrived === null) {
        arrived = undefined;
        await sleep(2);
      }
    }
    if (arrived === undefined) throw new Error(`recording-event did not arrive for key ${i + 1}`);
    if (i >= WARM_UP) samples.push(arrived - posted);
    await sleep(50);
  }
  await app.invoke('stop_session_recording');
  samples.sort((a, b) => a - b);
  const at = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
  const median = (samples[(RUNS - 1) >> 1] + samples[RUNS >> 1]) / 2;
  console.log(
    `recorder: key posted -> recording-event in the page: median ${median.toFixed(2)} ms ` +
      `(min ${samples[0].toFixed(2)}, p90 ${at(0.9).toFixed(2)}, max ${samples[RUNS - 1].toFixed(2)}; n=${RUNS}; ` +
      `goal < ${GOAL_MS} ms: ${median < GOAL_MS ? 'met' : 'NOT met'})`,
  );
} finally {
  poster?.kill();
  await app.stop();
}
