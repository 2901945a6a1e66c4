// A Sheets append round trip from the page of the real app through a stand-in Google on loopback (the
// token from a keyring of the bench's own): median of 50, beside the stand-in's own time (from a request's
// arrival to its answer written). For comparison also the same request sent to the stand-in straight by
// curl (the app's HTTP library, with its own start-up) and a command that does nothing. Goal: under 5 ms
// above the stand-in's own time.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

import { median } from './lib/latency.mjs';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const load = async (rel) => (await runnerImport(path.join(ROOT, rel), { logLevel: 'silent', configFile: false })).module;
const harness = await load('tests/e2e/lib/app.ts');
const { startGoogleStandIn } = await load('tests/e2e/lib/googleStandIn.ts');
const { startKeyring } = await load('tests/e2e/lib/keyring.ts');

const RUNS = 50;
const WARM_UP = 5;
const GOAL_MS = 5;

const keyring = await startKeyring();
const google = await startGoogleStandIn({
  code: 'unused',
  accessToken: 'ya29.bench',
  refreshToken: '1//bench',
  email: 'bench@example.com',
  spreadsheet: { id: 'bench-sheet', name: 'Bench', tab: 'Log', headers: ['When', 'What'] },
});
keyring.store('access_token', 'ya29.bench');
keyring.store('refresh_token', '1//bench');
const data = `.local/share/${harness.APP_IDENTIFIER}`;
let app;
try {
  app = await harness.launchApp({
    env: { LARKSPUR_GOOGLE_BASE_URL: google.base, DBUS_SESSION_BUS_ADDRESS: keyring.address },
    files: {
      [`${data}/google_oauth_config.json`]: JSON.stringify({ client_id: 'bench-client.apps.example', client_secret: '' }, null, 2),
      [`${data}/google_oauth.json`]: JSON.stringify({ access_token: '', refresh_token: '', expires_at: 4_000_000_000, email: 'bench@example.com' }, null, 2),
    },
  });
  const first = google.handlingMs.length;
  const times = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const [n, warm] = [arguments[0], arguments[1]];
     const invoke = window.__LARKSPUR__.core.invoke;
     (async () => {
       const out = [];
       for (let i = 0; i < warm + n; i++) {
         const args = { op: 'append_row', spreadsheetId: 'bench-sheet', sheet: 'Log', range: 'A:Z', values: JSON.stringify([[String(i), 'bench']]), matchColumn: '' };
         const s = performance.now();
         await invoke('google_sheets_execute', args);
         if (i >= warm) out.push(performance.now() - s);
       }
       return out;
     })().then(done, (e) => done({ error: String(e) }));`,
    [RUNS, WARM_UP],
    120_000,
  );
  if (!Array.isArray(times)) throw new Error(`the append failed: ${JSON.stringify(times)}`);
  // For comparison: the bridge alone, a command that does nothing.
  const bridgeOnly = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const invoke = window.__LARKSPUR__.core.invoke;
     (async () => {
       const out = [];
       for (let i = 0; i < arguments[0]; i++) {
         const s = performance.now();
         await invoke('check_web_load_status').catch(() => null);
         out.push(performance.now() - s);
       }
       return out;
     })().then(done);`,
    [RUNS],
    120_000,
  );
  const appended = google.requests.filter((r) => r.url.includes(':append')).length;
  if (appended !== RUNS + WARM_UP) throw new Error(`${appended} appends reached the stand-in, expected ${RUNS + WARM_UP}`);
  const handled = google.handlingMs.slice(first + WARM_UP);
  const appendUrl = google.base + google.requests.find((r) => r.url.includes(':append')).url;
  const own = [];
  for (let i = 0; i < RUNS; i++) {
    // Not the synchronous form: the stand-in answers from this process's event loop.
    const { stdout } = await promisify(execFile)('curl', ['-s', '-o', '/dev/null', '-w', '%{time_total}', '-X', 'POST', '-H', 'Authorization: Bearer ya29.bench',
      '-H', 'Content-Type: application/json', '--data', JSON.stringify({ values: [[String(i), 'bench']] }), appendUrl], { encoding: 'utf8' });
    own.push(Number(stdout) * 1000);
  }
  const roundTrip = median(times);
  const standIn = median(handled);
  const above = roundTrip - standIn;
  console.log(
    `sheets: append_row from the page through the stand-in: median ${roundTrip.toFixed(2)} ms ` +
      `(the stand-in's own ${standIn.toFixed(2)} ms; ${above.toFixed(2)} ms above it; straight from curl ${median(own).toFixed(2)} ms; ` +
      `min ${Math.min(...times).toFixed(2)}, ` +
      `max ${Math.max(...times).toFixed(2)}; n=${RUNS}; a command that does nothing: ${median(bridgeOnly).toFixed(2)} ms; ` +
      `goal < ${GOAL_MS} ms above the stand-in: ${above < GOAL_MS ? 'met' : 'NOT met'})`,
  );
} finally {
  await app?.stop();
  await google.close();
  await keyring.stop();
}
