// The session recorder with a real Chromium (remote debugging, as the README says) and the build's own
// osascript: Chromium is a browser to the recorder (its tab is recorded), and a password typed into the
// page's password field is found nowhere, though the accessibility bus knows nothing of Chromium's fields.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';

import { launchApp, recordedTexts, until, type LarkspurApp } from './lib/app';
import { hasWindowManager } from './lib/desktop';

const PAGE =
  '<!doctype html><html><head><meta charset=utf-8><title>Sign in</title></head>' +
  '<body><form><input id="pw" type="password" autofocus></form></body></html>';

interface Ev {
  ts: number;
  type: string;
  [k: string]: unknown;
}

describe('the session recorder in Chromium', () => {
  let app: LarkspurApp | undefined;
  let server: http.Server | undefined;
  const procs: ChildProcess[] = [];
  afterAll(async () => {
    await app?.stop();
    for (const p of procs) p.kill('SIGKILL');
    server?.close();
  });

  it('records the tab and masks a password typed into the page', async () => {
    if (!hasWindowManager()) {
      procs.push(spawn('openbox', ['--sm-disable'], { stdio: 'ignore' }));
      await until('openbox', () => (hasWindowManager() ? true : undefined));
    }
    server = http.createServer((_req, res) => res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(PAGE));
    await new Promise<void>((r) => server!.listen(0, '127.0.0.1', r));
    const url = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;

    app = await launchApp({ fakes: ['xdg-open', 'open', 'qlmanage'] });
    const a = app;
    await a.listen('recording-event');
    await until('the recorder tap', () => (a.driverLog.join('').includes('Session recorder event tap running') ? true : undefined));
    // Its profile where the stand-in looks for Chromium's DevToolsActivePort.
    const profile = path.join(a.home, '.config', 'chromium');
    procs.push(
      spawn(
        'chromium',
        ['--no-sandbox', '--disable-gpu', '--no-first-run', '--password-store=basic', '--disable-sync',
          `--user-data-dir=${profile}`, '--remote-debugging-port=0', '--window-position=0,0', '--window-size=900,600', url],
        { stdio: 'ignore', env: { ...process.env, HOME: a.home, XDG_CONFIG_HOME: path.join(a.home, '.config') } },
      ),
    );
    await until('Chromium', () => (fs.existsSync(path.join(profile, 'DevToolsActivePort')) ? true : undefined), 30_000);
    const win = await until('its window', () => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--class', 'chromium'], { encoding: 'utf8' }).trim().split('\n').pop();
      } catch {
        return undefined;
      }
    }, 30_000);
    // The page is loaded once the window carries its title, so the tab is recorded with it.
    await until('the page in its window', () => {
      const name = execFileSync('xdotool', ['getwindowname', win!], { encoding: 'utf8' });
      return name.includes('Sign in') ? true : undefined;
    }, 30_000);

    await a.session.click(await a.session.findElement('[data-testid="recording-start"]'));
    await until('the stop button', async () => ((await a.session.execute<boolean>(`return !!document.querySelector('[data-testid="recording-stop"]')`)) ? true : undefined));
    execFileSync('xdotool', ['windowactivate', '--sync', win!]);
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
    await seen((e) => e.type === 'app_focus' && e.app === 'Chromium Web Browser', 'Chromium in front');
    await seen((e) => e.type === 'browser_nav', 'the tab');
    execFileSync('xdotool', ['type', '--delay', '30', 'hunter2']);
    execFileSync('xdotool', ['key', 'Tab']);
    const typed = await seen((e) => e.type === 'text_input', 'the typed text');
    await a.session.click(await a.session.findElement('[data-testid="recording-stop"]'));
    await until('the saved session row', async () => ((await a.session.execute<boolean>(`return !!document.querySelector('[data-testid="recording-session-row"]')`)) ? true : undefined));

    expect(typed).toMatchObject({ app: 'Chromium Web Browser', text: '[redacted]', redacted: true });
    expect(events.find((e) => e.type === 'browser_nav')).toMatchObject({ app: 'Chromium Web Browser', browser: 'Google Chrome', url, title: 'Sign in' });
    const root = path.join(a.dataDir, 'recordings');
    const dir = path.join(root, fs.readdirSync(root)[0]);
    for (const text of await recordedTexts(a, dir, events)) expect(text).not.toContain('hunter2');
  });
});
