// The Google Sheets integration on the real binary against a stand-in Google on loopback, with a keyring of
// the test's own: connect from the dialog (the test plays the browser against the sign-in's listener on
// 127.0.0.1:17843), pick the spreadsheet and its tab, run a workflow whose Sheets block appends a row, see
// the row arrive; disconnecting removes the secrets. A keyring that stops answering holds only the Google
// commands.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, launchApp, setField as setPageField, untilOk, type LarkspurApp } from './lib/app';
import { startGoogleStandIn, type GoogleStandIn } from './lib/googleStandIn';
import { startKeyring, type TestKeyring } from './lib/keyring';
import { holdPort, type PortLock } from './lib/portLock';

const CLIENT_ID = 'e2e-client-0123.apps.example';
const SPREADSHEET = { id: 'sheet-e2e-1', name: 'E2E 명단', tab: 'Roster', headers: ['Name', 'Email'] };

const WORKFLOW = {
  id: 'wf_sheets_e2e',
  name: '시트에 한 줄',
  blocks: [
    { id: 'src', type: 'shell', title: '메일 주소', value: `printf '{"email":"lee@example.com"}'`, position: { x: 80, y: 160 } },
    { id: 'g', type: 'google_sheets', title: 'Sheets 작업', value: 'op:append_row;spreadsheetId:;sheet:Sheet1;range:A:Z;values:;matchColumn:;columns:', position: { x: 320, y: 160 } },
  ],
  edges: [{ id: 'e1', source: 'src', target: 'g', sourceHandle: null, targetHandle: null }],
  schedule: null,
  hotkey: null,
  updatedAt: 1,
};

const until = <T>(what: string, read: () => Promise<T> | T, ok: (v: T) => boolean, ms = 20_000) => untilOk(what, read, ok, ms);

// One request as a browser sends it to the sign-in listener; the whole reply.
async function browserGet(target: string): Promise<{ status: number; body: string }> {
  const res = await fetch(`http://127.0.0.1:17843${target}`);
  return { status: res.status, body: await res.text() };
}

describe('Google Sheets on the real app', () => {
  let app: LarkspurApp;
  let google: GoogleStandIn;
  let keyring: TestKeyring;
  let signInPort: PortLock | undefined;

  const js = <T>(body: string, args: unknown[] = []) => app.session.execute<T>(body, args);
  const text = (css: string) => js<string | null>('const e = document.querySelector(arguments[0]); return e ? e.textContent : null;', [css]);
  const click = (css: string) => js<boolean>('const e = document.querySelector(arguments[0]); if (!e) return false; e.click(); return true;', [css]);
  const setField = (css: string, value: string) => setPageField(app.session, css, value);
  const stored = () => JSON.parse(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8')) as typeof WORKFLOW[];
  const sheetsValue = () => {
    try {
      return stored()[0].blocks.find((b) => b.id === 'g')?.value ?? '';
    } catch {
      return '';
    }
  };

  beforeAll(async () => {
    signInPort = await holdPort(17843);
    keyring = await startKeyring();
    google = await startGoogleStandIn({
      code: '4/0Ae2e+code/x',
      accessToken: 'ya29.e2e-access',
      refreshToken: '1//e2e-refresh',
      email: 'kim@example.com',
      spreadsheet: SPREADSHEET,
    });
    app = await launchApp({
      env: { LARKSPUR_GOOGLE_BASE_URL: google.base, DBUS_SESSION_BUS_ADDRESS: keyring.address },
      files: { [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify([WORKFLOW]) },
    });
    await until('the canvas', () => js<number>('return document.querySelectorAll(".react-flow__node").length'), (n) => n === 2);
  });
  afterAll(async () => {
    await app?.stop();
    await google?.close();
    await keyring?.stop();
    signInPort?.release();
  });

  it('connects, picks, appends a row and disconnects', async () => {
    expect(app.driverLog.join('')).toContain(`google: test override: every Google address under ${google.base}`);

    // The editor, then the dialog: nothing is configured, so the advanced settings are open.
    await js(`document.querySelector('.react-flow__node[data-id="g"]').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))`);
    await until('the Sheets editor', () => click('[data-testid="sheets-open-dialog"]'), Boolean);
    await until('the advanced settings', () => text('[data-testid="google-advanced"]'), (t) => !!t && t.includes('http://127.0.0.1:17843/'));
    await setField('[data-testid="google-client-id"]', ` ${CLIENT_ID} `);
    await click('[data-testid="google-connect"]');

    // The browser is opened by name with the consent address; the window keeps answering meanwhile.
    const opened = await until('the consent page to be opened', () => app.fakeCalls().find((c) => c[0] === 'open'), Boolean);
    const consent = new URL(opened![1]);
    expect(`${consent.origin}${consent.pathname}`).toBe(`${google.base}/o/oauth2/v2/auth`);
    expect(consent.searchParams.get('client_id')).toBe(CLIENT_ID);
    expect(consent.searchParams.get('redirect_uri')).toBe('http://127.0.0.1:17843/');
    expect(consent.searchParams.get('code_challenge_method')).toBe('S256');
    expect(await text('[data-testid="google-connect"]')).toBe('브라우저에서 로그인 중…'); // Korean also under the system's English

    expect(await browserGet('/favicon.ico')).toEqual({ status: 204, body: '' });
    expect((await browserGet(`/?state=not-ours&code=stolen`)).status).toBe(204);
    const done = await browserGet(`/?state=${encodeURIComponent(consent.searchParams.get('state')!)}&code=${encodeURIComponent('4/0Ae2e+code/x')}&scope=x`);
    expect(done.status).toBe(200);
    expect(done.body).toContain('Larkspur - Google connected');

    // Connected: the dialog closes, the editor shows the account and lists the spreadsheet.
    await until('the dialog to close', () => js<boolean>('return !document.querySelector("[data-testid=google-auth-modal]")'), Boolean);
    expect(await until('the connection row', () => text('[data-testid="sheets-connection"]'), (t) => !!t?.includes('Google 연결됨'))).toContain('kim@example.com');
    const exchange = google.requests.find((r) => r.url === '/token')!;
    expect(new URLSearchParams(exchange.body).get('code')).toBe('4/0Ae2e+code/x');
    expect(exchange.contentType).toBe('application/x-www-form-urlencoded');
    expect(keyring.lookup('access_token')).toBe('ya29.e2e-access');
    expect(keyring.lookup('refresh_token')).toBe('1//e2e-refresh');
    const tokenFile = fs.readFileSync(path.join(app.dataDir, 'google_oauth.json'), 'utf8');
    expect(JSON.parse(tokenFile)).toEqual({ access_token: '', refresh_token: '', expires_at: expect.any(Number), email: 'kim@example.com' });
    expect(JSON.parse(fs.readFileSync(path.join(app.dataDir, 'google_oauth_config.json'), 'utf8'))).toEqual({ client_id: CLIENT_ID, client_secret: '' });

    // Pick the spreadsheet: its one tab becomes the sheet and its headers the columns.
    await until('the spreadsheet list', () => text('[data-testid="sheets-spreadsheet"]'), (t) => !!t?.includes(SPREADSHEET.name));
    await setField('[data-testid="sheets-spreadsheet"]', SPREADSHEET.id);
    await until('the tab to be chosen', sheetsValue, (v) => v.includes(`spreadsheetId:${SPREADSHEET.id};sheet:Roster;`));
    await until('the columns', () => js<number>('return document.querySelectorAll("[data-testid=sheets-column]").length'), (n) => n === 2);
    await setField('[data-expr-field="sheets-col-g-Name"]', 'Lee');
    await setField('[data-expr-field="sheets-col-g-Email"]', '{{ $json.email }}');
    await until('the mappings to be saved', sheetsValue, (v) => {
      const cols = /columns:(.*)$/.exec(v)?.[1] ?? '';
      return !!cols && Buffer.from(cols, 'base64').toString('utf8').includes('{{ $json.email }}');
    });
    await click('.node-detail [title="닫기"]');
    await until('the editor to close', () => js<boolean>('return !document.querySelector(".node-detail")'), Boolean);

    // Run the workflow: the row arrives at the stand-in with the token from the keyring.
    await js(`[...document.querySelectorAll('[data-testid="header"] button')].find((b) => b.textContent.trim() === 'Run').click()`);
    const append = await until('the appended row', () => google.requests.find((r) => r.url.includes(':append')), Boolean);
    expect(append!.url).toBe(
      `/v4/spreadsheets/${SPREADSHEET.id}/values/Roster%21A%3AZ:append?valueInputOption=USER_ENTERED&insertDataOption=INSERT_ROWS`,
    );
    expect(append!.authorization).toBe('Bearer ya29.e2e-access');
    expect(JSON.parse(append!.body)).toEqual({ values: [['Lee', 'lee@example.com']] });
    await until(
      'the run to finish',
      () => js<string[]>(`return [...document.querySelectorAll('[data-testid="log-entries"] [data-log-type] span:last-child')].map((s) => s.textContent)`),
      (lines) => lines.includes('실행 완료'),
    );
    fs.mkdirSync(path.join(process.cwd(), 'build/screenshots'), { recursive: true });
    app.windowScreenshot(path.join(process.cwd(), 'build/screenshots/google-sheets-run.png'));

    // Disconnect from the dialog: the tokens leave the keyring, the client id stays.
    await js(`document.querySelector('.react-flow__node[data-id="g"]').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))`);
    await until('the editor again', () => click('[data-testid="sheets-open-dialog"]'), Boolean);
    await until('the disconnect button', () => click('[data-testid="google-disconnect"]'), Boolean);
    await until('the message', () => text('[data-testid="google-auth-message"]'), (t) => t === '연결 해제됨');
    expect(keyring.lookup('access_token')).toBeNull();
    expect(keyring.lookup('refresh_token')).toBeNull();
    expect(fs.existsSync(path.join(app.dataDir, 'google_oauth.json'))).toBe(false);
    expect(await app.invoke('google_oauth_status')).toEqual({ configured: true, connected: false, email: null, clientIdHint: 'e2e-cl…mple' });
  });

  it('a keyring that stops answering holds only the Google commands sent after the one waiting for it', async () => {
    keyring.pause();
    let first: string[];
    try {
      // The new secret waits for the keyring, the status behind it; the workflow list answers meanwhile.
      first = await app.session.executeAsync<string[]>(
        `const done = arguments[arguments.length - 1];
         const core = window.__LARKSPUR__.core;
         const order = (window.__keyringOrder = []);
         const note = (name) => [(v) => (order.push(name), v), (e) => (order.push(name + ' failed'), e)];
         window.__keyringCalls = [
           core.invoke('google_oauth_save_config', { clientId: arguments[0], clientSecret: 'e2e-secret' }).then(...note('save')),
           core.invoke('google_oauth_status').then(...note('status')),
         ];
         core.invoke('load_workflows').then(...note('load_workflows')).then(() => done(order.slice()));`,
        ['e2e-other-0123.apps.example'],
      );
    } finally {
      keyring.resume();
    }
    expect(first).toEqual(['load_workflows']);
    const rest = await app.session.executeAsync<{ order: string[]; answers: unknown[] }>(
      `const done = arguments[arguments.length - 1];
       Promise.all(window.__keyringCalls).then((answers) => done({ order: window.__keyringOrder, answers }));`,
    );
    expect(rest.order).toEqual(['load_workflows', 'save', 'status']);
    expect(rest.answers).toEqual([
      'Google OAuth 설정을 저장했습니다.',
      { configured: true, connected: false, email: null, clientIdHint: 'e2e-ot…mple' },
    ]);
    expect(keyring.lookup('client_secret')).toBe('e2e-secret');
  });
});
