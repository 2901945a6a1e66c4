// The session recorder on the real desktop (openbox, the session's bus, the build's own osascript): a
// password typed into a page of Chromium started as the README says (remote debugging, a profile folder of
// its own) is found nowhere, though the accessibility bus knows nothing of Chromium's fields; a Chromium
// whose page cannot be asked has what is typed into it masked; and the application's own secret field
// (the Google dialog's Client Secret) is masked too.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, APP_TITLE, launchApp, recordedTexts, until, type LarkspurApp } from './lib/app';
import { hasWindowManager } from './lib/desktop';

const PAGE =
  '<!doctype html><html><head><meta charset=utf-8><title>Sign in</title></head>' +
  '<body><form><input id="pw" type="password" autofocus></form></body></html>';

interface Ev {
  ts: number;
  type: string;
  [k: string]: unknown;
}

const xdotool = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8' });
const started = (a: LarkspurApp) =>
  until('the recorder tap', () => (a.driverLog.join('').includes('Session recorder event tap running') ? true : undefined));
const present = async (a: LarkspurApp, testid: string) =>
  until(testid, async () => ((await a.session.execute<boolean>(`return !!document.querySelector('[data-testid="${testid}"]')`)) ? true : undefined), 30_000);
const clickTestId = (a: LarkspurApp, testid: string) => a.session.execute(`document.querySelector('[data-testid="${testid}"]').click()`);
const sessionDir = (a: LarkspurApp) => {
  const root = path.join(a.dataDir, 'recordings');
  return path.join(root, fs.readdirSync(root)[0]);
};

// Collects recording-event payloads until one matches.
function eventLog(a: LarkspurApp) {
  const events: Ev[] = [];
  const seen = async (pred: (e: Ev) => boolean, what: string) =>
    until(what, async () => {
      for (;;) {
        const e = await a.waitForEvent<Ev>('recording-event', 200).catch(() => null);
        if (!e) break;
        events.push(e);
      }
      return events.find(pred);
    }, 30_000);
  return { events, seen };
}

describe('secrets typed while recording on the real desktop', () => {
  let app: LarkspurApp | undefined;
  let server: http.Server | undefined;
  let url = '';
  let wm: ChildProcess | undefined;
  const procs: ChildProcess[] = [];
  beforeAll(async () => {
    if (!hasWindowManager()) {
      wm = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
      await until('openbox', () => (hasWindowManager() ? true : undefined));
    }
    server = http.createServer((_req, res) => res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(PAGE));
    await new Promise<void>((r) => server!.listen(0, '127.0.0.1', r));
    url = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
  });
  afterEach(async () => {
    for (const p of procs.splice(0)) p.kill('SIGKILL');
    await app?.stop();
    app = undefined;
  });
  afterAll(() => {
    wm?.kill('SIGKILL');
    server?.close();
  });

  // Chromium on the page, in the test's session bus (as on any desktop), with a profile folder of its own.
  async function chromium(a: LarkspurApp, remoteDebugging: boolean): Promise<{ win: string; profile: string }> {
    const profile = path.join(a.home, 'profile of its own');
    procs.push(
      spawn(
        'chromium',
        ['--no-sandbox', '--disable-gpu', '--no-first-run', '--password-store=basic', '--disable-sync', `--user-data-dir=${profile}`,
          ...(remoteDebugging ? ['--remote-debugging-port=0'] : []), '--window-position=0,0', '--window-size=900,600', url],
        { stdio: 'ignore', env: { ...process.env, HOME: a.home, XDG_CONFIG_HOME: path.join(a.home, '.config') } },
      ),
    );
    expect(process.env.DBUS_SESSION_BUS_ADDRESS).toBeTruthy();
    const win = await until('its window', () => {
      try {
        return xdotool('search', '--onlyvisible', '--class', 'chromium').trim().split('\n').pop() || undefined;
      } catch {
        return undefined;
      }
    }, 30_000);
    // The page is loaded once the window carries its title, so the tab is recorded with it.
    await until('the page in its window', () => (xdotool('getwindowname', win).includes('Sign in') ? true : undefined), 30_000);
    return { win, profile };
  }

  async function typeIntoChromium(remoteDebugging: boolean) {
    app = await launchApp({ fakes: ['xdg-open', 'open', 'qlmanage'] });
    const a = app;
    await a.listen('recording-event');
    await started(a);
    const { win, profile } = await chromium(a, remoteDebugging);
    if (remoteDebugging) await until('its DevToolsActivePort', () => (fs.existsSync(path.join(profile, 'DevToolsActivePort')) ? true : undefined), 30_000);

    await clickTestId(a, 'recording-start');
    await present(a, 'recording-stop');
    xdotool('windowactivate', '--sync', win);
    const { events, seen } = eventLog(a);
    await seen((e) => e.type === 'app_focus' && e.app === 'Chromium Web Browser', 'Chromium in front');
    if (remoteDebugging) await seen((e) => e.type === 'browser_nav', 'the tab');
    xdotool('type', '--delay', '30', 'hunter2');
    xdotool('key', 'Tab');
    const typed = await seen((e) => e.type === 'text_input', 'the typed text');
    await clickTestId(a, 'recording-stop');
    await present(a, 'recording-session-row');

    expect(typed).toMatchObject({ app: 'Chromium Web Browser', text: '[redacted]', redacted: true });
    for (const text of await recordedTexts(a, sessionDir(a), events)) expect(text).not.toContain('hunter2');
    return events;
  }

  it('records the tab and masks a password typed into the page of a Chromium with remote debugging', async () => {
    const events = await typeIntoChromium(true);
    expect(events.find((e) => e.type === 'browser_nav')).toMatchObject({ app: 'Chromium Web Browser', browser: 'Google Chrome', url, title: 'Sign in' });
  });

  it('masks what is typed into a Chromium whose page cannot be asked', async () => {
    await typeIntoChromium(false);
  });

  it("masks what is typed into the application's own secret field", async () => {
    const workflow = {
      id: 'wf_sheets',
      name: 'Sheets',
      blocks: [{ id: 'g', type: 'google_sheets', title: 'Sheets', value: 'op:append_row;spreadsheetId:;sheet:Sheet1;range:A:Z;values:;matchColumn:;columns:', position: { x: 320, y: 160 } }],
      edges: [],
      schedule: null,
      hotkey: null,
      updatedAt: 1,
    };
    app = await launchApp({
      fakes: ['xdg-open', 'open', 'qlmanage'],
      files: { [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify([workflow]) },
    });
    const a = app;
    await a.listen('recording-event');
    await started(a);
    await clickTestId(a, 'recording-start');
    await present(a, 'recording-stop');
    await until('the Google dialog', async () => {
      if (await a.session.execute<boolean>(`const e = document.querySelector('[data-testid="sheets-open-dialog"]'); if (e) e.click(); return !!document.querySelector('[data-testid="google-client-secret"]');`)) return true;
      await a.session.execute(`document.querySelector('.react-flow__node[data-id="g"]')?.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))`);
      return undefined;
    }, 30_000);

    // The user's way in: the window in front, a click into the field, the keys.
    const win = xdotool('search', '--onlyvisible', '--name', `^${APP_TITLE}$`).trim().split('\n')[0];
    xdotool('windowactivate', '--sync', win);
    const info = execFileSync('xwininfo', ['-id', win], { encoding: 'utf8' });
    const num = (label: string) => Number(new RegExp(label + ':\\s+(-?\\d+)').exec(info)?.[1] ?? 0);
    const r = await a.session.execute<{ x: number; y: number; width: number; height: number }>(
      `const r = document.querySelector('[data-testid="google-client-secret"]').getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };`,
    );
    const x = Math.round(num('Absolute upper-left X') + r.x + r.width / 2);
    const y = Math.round(num('Absolute upper-left Y') + r.y + r.height / 2);
    const { events, seen } = eventLog(a);
    xdotool('mousemove', '--sync', String(x), String(y), 'click', '1');
    await until('the field focused', async () => ((await a.session.execute<boolean>(`return document.activeElement?.getAttribute('data-testid') === 'google-client-secret'`)) ? true : undefined));
    xdotool('type', '--delay', '30', 'topsecret');
    await until('the secret in the field', async () => ((await a.session.execute<number>(`return document.activeElement.value.length`)) === 9 ? true : undefined));
    xdotool('key', 'Tab');
    const typed = await seen((e) => e.type === 'text_input', 'the typed text');
    const panel = await a.session.execute<string>(`return document.querySelector('[data-testid="recording-stop"]').closest('section, div').parentElement.innerText`);
    await clickTestId(a, 'recording-stop');
    await present(a, 'recording-session-row');

    expect(typed).toMatchObject({ app: APP_TITLE, text: '[redacted]', redacted: true });
    for (const text of await recordedTexts(a, sessionDir(a), events, panel)) expect(text).not.toContain('topsecret');
  });
});
