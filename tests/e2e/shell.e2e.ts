// The window, the bridge, events, the embedded pages and the caller check, on the real binary.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchApp, makeHome, ROOT, untilOk, type LarkspurApp } from './lib/app';

const NATIVE_EVENTS = [
  'hotkey-fired',
  'schedule-fired',
  'capture-started',
  'capture-cancelled',
  'coordinate-captured',
  'recording-started',
  'recording-event',
  'recording-stopped',
];

const waitUntil = (what: string, ok: () => boolean | Promise<boolean>, timeoutMs = 10_000) => untilOk(what, ok, Boolean, timeoutMs);

// The policy as the core serves it, written once for the tests.
const APP_CSP = fs.readFileSync(path.join(ROOT, 'native/tests/data/app_csp.txt'), 'utf8').trim();

describe('shell', () => {
  let app: LarkspurApp;
  // Only the links sent outside: the page's own permission checks also run faked programs.
  const opened = () => app.fakeCalls().filter((c) => c[0] === 'xdg-open');
  // The fake xdg-open writes the descriptors it was started with here.
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'larkspur-shell-e2e-'));
  const openerFds = path.join(scratch, 'xdg-open-fds');
  beforeAll(async () => {
    app = await launchApp({ env: { FAKE_XDG_OPEN_FDS: openerFds } });
  });
  afterAll(async () => {
    await app?.stop();
    fs.rmSync(scratch, { recursive: true, force: true });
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
    const bytes = await app.session.executeAsync<string>(
      `const done = arguments[arguments.length - 1];
       window.__LARKSPUR__.core.invoke('save_workflows', new Uint8Array([1])).then(() => done('resolved'), done);`,
    );
    expect(bytes).toBe(
      'invalid args `workflows` for command `save_workflows`: command save_workflows expected a value for key workflows but the IPC call used a bytes payload',
    );
  });

  it('rejects names that are not commands with "Command {} not found"', async () => {
    for (const name of ['Web_extract', 'web_extract ', 'nope']) {
      expect(await app.invokeResult(name)).toEqual({ ok: false, error: `Command ${name} not found` });
    }
  });

  it('delivers an event emitted on a background thread to a listener', async () => {
    await app.listen('e2e-ping');
    const payload = { workflowId: 'wf-1', name: '아침 "루틴" </script>' };
    await app.invoke('plugin:automation|emit_from_thread', { event: 'e2e-ping', payload });
    expect(await app.waitForEvent('e2e-ping')).toEqual(payload);
    const bad = await app.invokeResult('plugin:automation|emit_from_thread', { event: 'bad name', payload: null });
    expect(bad).toEqual({
      ok: false,
      error: "only alphanumeric, '-', '/', ':', '_' permitted for event names: bad name",
    });
  });

  it('refuses the application-owned event names from the page, through either emitter', async () => {
    await app.listen('hotkey-fired');
    for (const event of NATIVE_EVENTS) {
      for (const cmd of ['plugin:event|emit', 'plugin:automation|emit_from_thread']) {
        const r = await app.invokeResult(cmd, { event, payload: { workflowId: 'wf-forged', name: 'forged' } });
        expect(r, `${cmd} ${event}`).toEqual({ ok: false, error: `event ${event} is emitted by the application only` });
      }
    }
    // An event emitted after the forged ones arrives; no forged hotkey-fired came before it.
    await app.listen('e2e-after');
    await app.invoke('plugin:automation|emit_from_thread', { event: 'e2e-after', payload: 1 });
    expect(await app.waitForEvent('e2e-after')).toBe(1);
    expect(await app.session.execute('return window.__e2eEvents["hotkey-fired"];')).toEqual([]);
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
    // xdg-open gets stdin, stdout and stderr, none of the application's own descriptors.
    expect(fs.readFileSync(openerFds, 'utf8')).toBe('0 1 2\n');
    for (const [address, error] of [
      ['file:///etc/passwd', 'Not allowed to open this address (only http, https, mailto and tel links): file:///etc/passwd'],
      ['http:///etc/passwd', 'Not allowed to open this address (an http or https link needs a host): http:///etc/passwd'],
      ['https://user@:443/x', 'Not allowed to open this address (an http or https link needs a host): https://user@:443/x'],
    ]) {
      expect(await app.invokeResult('plugin:shell|open', { path: address })).toEqual({ ok: false, error });
    }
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
    expect(fs.readFileSync(openerFds, 'utf8')).toBe('0 1 2\n');
    expect(await app.session.url()).toBe('larkspur://localhost/index.html');
  });

  it('stays on its page when the page itself navigates to another origin', async () => {
    let requests = 0;
    const server = http.createServer((_req, res) => {
      requests += 1;
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>elsewhere</title>');
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    const port = (server.address() as { port: number }).port;
    const home = 'larkspur://localhost/index.html';
    try {
      await app.session.execute('window.__e2eStayed = true;');
      for (const target of ['https://example.org', `http://127.0.0.1:${port}/elsewhere`]) {
        const refused = `automation: navigation refused: ${new URL(target).href}\n`;
        await app.session.execute('location.href = arguments[0];', [target]);
        await waitUntil(`the decision on ${target}`, async () =>
          app.driverLog.join('').includes(refused) || (await app.session.url()) !== home,
        );
        expect(await app.session.url()).toBe(home);
      }
      expect(requests).toBe(0);
      expect(await app.session.execute('return window.__e2eStayed === true && !!window.__LARKSPUR__;')).toBe(true);
      expect(await app.invoke('plugin:app|name')).toBe('Larkspur Automation');
    } finally {
      server.close();
    }
  });

  it('refuses calls from sub-frames of its own page: sandboxed srcdoc, srcdoc and about:blank', async () => {
    const marker = path.join(app.home, 'ran-from-a-frame');
    const control = path.join(app.home, 'ran-from-the-page');
    const frames: [string | null, string | null, string][] = [
      ['allow-scripts', '<p>sandboxed</p>', 'sandboxed'],
      [null, '<p>srcdoc</p>', 'srcdoc'],
      [null, null, ''],
    ];
    await app.session.execute(
      `for (const [sandbox, srcdoc] of arguments[0]) {
         const f = document.createElement('iframe');
         f.className = 'e2e-frame';
         if (sandbox) f.setAttribute('sandbox', sandbox);
         if (srcdoc) f.srcdoc = srcdoc; else f.src = 'about:blank';
         document.body.appendChild(f);
       }`,
      [frames],
    );
    const first = await app.session.execute<number>(
      `const w = document.querySelector('iframe.e2e-frame').contentWindow;
       for (let i = 0; i < window.frames.length; i++) if (window.frames[i] === w) return i;
       return -1;`,
    );
    try {
      for (const [i, [, , text]] of frames.entries()) {
        await app.session.switchToFrame(first + i);
        await waitUntil(`frame ${i}`, async () =>
          (await app.session.execute<string>(`return document.readyState === 'complete' ? document.body.textContent : '?';`)) === text,
        );
        const reply = await app.session.executeAsync<string>(
          `const done = arguments[arguments.length - 1];
           const h = window.webkit.messageHandlers.larkspur;
           h.postMessage(JSON.stringify({ cmd: 'execute_shell_command', args: { command: 'touch ' + arguments[0] } }))
             .then(String, (e) => 'error ' + e.message).then(done);`,
          [marker],
        );
        expect(reply, `frame ${i}`).toBe(
          "eCommand execute_shell_command not allowed: only the main frame of the application's own pages may call commands",
        );
        await app.session.switchToFrame(null);
      }
      // Commands run in delivery order: once the page's own call has run, an earlier one would have too.
      await app.invoke('execute_shell_command', { command: `touch '${control}'` });
      expect(fs.existsSync(control)).toBe(true);
      expect(fs.existsSync(marker)).toBe(false);
    } finally {
      await app.session.switchToFrame(null);
      await app.session.execute(`document.querySelectorAll('iframe.e2e-frame').forEach((f) => f.remove());`);
    }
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
