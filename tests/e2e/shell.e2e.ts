// The window, the bridge, events, the embedded pages and the caller check, on the real binary.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchApp, makeHome, ROOT, type LarkspurApp } from './lib/app';

const APP_CSP =
  "default-src 'self'; img-src 'self' data: https:; style-src 'self' 'unsafe-inline' https:; " +
  "script-src 'self' 'unsafe-inline' 'unsafe-eval' https:; connect-src 'self' ws: wss: https:;";

describe('shell', () => {
  let app: LarkspurApp;
  // Only the links sent outside: the page's own permission checks also run faked programs.
  const opened = () => app.fakeCalls().filter((c) => c[0] === 'xdg-open');
  beforeAll(async () => {
    app = await launchApp();
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('opens one window titled "Larkspur Automation" at 1380 x 880', async () => {
    const g = app.windowGeometry();
    expect([g.width, g.height]).toEqual([1380, 880]);
    const inner = await app.session.execute<number[]>('return [window.innerWidth, window.innerHeight];');
    expect(inner).toEqual([1380, 880]);
    expect(await app.session.url()).toBe('larkspur://localhost/index.html');
    expect(await app.session.title()).toBe('Larkspur Automation');
  });

  it('answers commands through window.__LARKSPUR__.core.invoke', async () => {
    expect(await app.invoke('plugin:app|version')).toBe('0.1.0');
    expect(await app.invoke('plugin:app|name')).toBe('Larkspur Automation');
  });

  it('answers a dispatcher command', async () => {
    const r = await app.invokeResult('load_workflows');
    expect(r).toEqual({ ok: true, value: [] });
  });

  it('hands rejection texts to the page unchanged, as plain strings', async () => {
    expect(await app.invokeResult('focus_main_window', {})).toEqual({
      ok: false,
      error: 'invalid args `pinTop` for command `focus_main_window`: command focus_main_window missing required key pinTop',
    });
    expect(await app.invokeResult('move_and_click_mouse', { x: 3000000000, y: 1, button: 'left' })).toEqual({
      ok: false,
      error:
        'invalid args `x` for command `move_and_click_mouse`: invalid value: integer `3000000000`, expected i32',
    });
  });

  it('rejects names that are not commands with "Command {} not found"', async () => {
    for (const name of ['Web_extract', 'web_extract ', 'nope']) {
      expect(await app.invokeResult(name)).toEqual({ ok: false, error: `Command ${name} not found` });
    }
  });

  it('delivers an event emitted on a background thread to a listener', async () => {
    await app.listen('hotkey-fired');
    const payload = { workflowId: 'wf-1', name: '아침 "루틴" </script>' };
    await app.invoke('plugin:automation|emit_from_thread', { event: 'hotkey-fired', payload });
    expect(await app.waitForEvent('hotkey-fired')).toEqual(payload);
    const bad = await app.invokeResult('plugin:automation|emit_from_thread', { event: 'bad name', payload: null });
    expect(bad).toEqual({
      ok: false,
      error: "only alphanumeric, '-', '/', ':', '_' permitted for event names: bad name",
    });
  });

  it('refuses page emits of the application-owned event names', async () => {
    const r = await app.invokeResult('plugin:event|emit', { event: 'schedule-fired', payload: {} });
    expect(r).toEqual({ ok: false, error: 'event schedule-fired is emitted by the application only' });
  });

  it('serves /index.html decompressed with the policy and the script hashes', async () => {
    const got = await app.session.executeAsync<{ status: number; type: string; csp: string; body: string }>(
      `const done = arguments[arguments.length - 1];
       fetch('/index.html').then(async (r) => done({ status: r.status, type: r.headers.get('content-type'),
         csp: r.headers.get('content-security-policy'), body: await r.text() }));`,
    );
    expect(got.status).toBe(200);
    expect(got.type).toMatch(/^text\/html/);
    expect(got.body).toBe(fs.readFileSync(path.join(ROOT, 'dist/index.html'), 'utf8'));
    const hashes = got.csp.match(/'sha256-[A-Za-z0-9+/]{43}='/g) ?? [];
    expect(hashes).toHaveLength(3);
    expect(hashes.every((h) => h.length === 53)).toBe(true);
    expect(got.csp.replace(/ 'sha256-[^']+'/g, '')).toBe(APP_CSP);

    const missing = await app.session.executeAsync<number>(
      `const done = arguments[arguments.length - 1]; fetch('/nope.js').then((r) => done(r.status));`,
    );
    expect(missing).toBe(404);
  });

  it('refuses shell commands outside the allowlist and answers the rest it cannot do', async () => {
    for (const cmd of ['plugin:window|set_position', 'plugin:global-shortcut|register', 'plugin:shell|execute']) {
      expect(await app.invokeResult(cmd, {})).toEqual({
        ok: false,
        error: `${cmd} not allowed: the command is not in the application's allowlist`,
      });
    }
    expect(await app.invokeResult('plugin:window|title')).toEqual({
      ok: false,
      error: 'plugin:window|title: not supported on this platform',
    });
  });

  it('opens only web, mail and phone links outside, through xdg-open', async () => {
    expect(await app.invoke('plugin:shell|open', { path: 'https://example.org/help' })).toBeNull();
    const refused = await app.invokeResult('plugin:shell|open', { path: 'file:///etc/passwd' });
    expect(refused.ok).toBe(false);
    expect(opened()).toEqual([['xdg-open', 'https://example.org/help']]);

    // A target=_blank link goes out the same way; a file: one does not.
    await app.session.execute(
      `for (const href of ['file:///etc/hosts', 'mailto:someone@example.org']) {
         const a = document.createElement('a'); a.href = href; a.target = '_blank'; a.textContent = href;
         document.body.appendChild(a); a.click(); a.remove();
       }`,
    );
    const end = Date.now() + 5000;
    while (opened().length < 2 && Date.now() < end) await new Promise((r) => setTimeout(r, 25));
    expect(opened()).toEqual([
      ['xdg-open', 'https://example.org/help'],
      ['xdg-open', 'mailto:someone@example.org'],
    ]);
    expect(await app.session.url()).toBe('larkspur://localhost/index.html');
  });

  it('gives a page of another origin no way to call any command', async () => {
    const server = http.createServer((_req, res) => {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>elsewhere</title><p>elsewhere</p>');
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    const port = (server.address() as { port: number }).port;
    try {
      await app.session.navigate(`http://127.0.0.1:${port}/`);
      expect(await app.session.execute('return typeof window.__LARKSPUR__;')).toBe('undefined');
      const replies = await app.session.executeAsync<string[]>(
        `const done = arguments[arguments.length - 1];
         const h = window.webkit.messageHandlers.larkspur;
         Promise.all(['load_workflows', 'plugin:app|version', 'plugin:shell|open'].map((cmd) =>
           h.postMessage(JSON.stringify({ cmd, args: { path: 'https://example.org/' } }))
             .then(String, (e) => 'error ' + e.message))).then(done);`,
      );
      expect(replies).toEqual([
        'eCommand load_workflows not allowed: only the application\'s own pages may call commands',
        'eCommand plugin:app|version not allowed: only the application\'s own pages may call commands',
        'eCommand plugin:shell|open not allowed: only the application\'s own pages may call commands',
      ]);
      expect(opened()).toHaveLength(2);
    } finally {
      server.close();
      await app.session.navigate('larkspur://localhost/index.html');
    }
  });
});

describe('page storage and abilities', () => {
  it('keeps localStorage across a restart, runs new Function and loads data: images', async () => {
    const home = makeHome();
    let app = await launchApp({ home });
    try {
      const got = await app.session.executeAsync<unknown[]>(
        `const done = arguments[arguments.length - 1];
         localStorage.setItem('larkspur.e2e', 'kept 한글');
         const img = new Image();
         img.onload = () => done([new Function('a', 'b', 'return a + b')(2, 3), img.width]);
         img.onerror = () => done(['image refused']);
         img.src = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';`,
      );
      expect(got).toEqual([5, 1]);
      await app.stop();
      app = await launchApp({ home });
      expect(await app.session.execute('return localStorage.getItem("larkspur.e2e");')).toBe('kept 한글');
    } finally {
      await app.stop();
      fs.rmSync(home, { recursive: true, force: true });
    }
  });
});
