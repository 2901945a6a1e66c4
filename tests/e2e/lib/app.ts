// Starts the real application for a whole-app test and drives it through WebKitWebDriver.
//
// Use (the test runs under scripts/with-display.sh, which gives it an Xvfb and a D-Bus session):
//
//   import { launchApp, type LarkspurApp } from './lib/app';
//   let app: LarkspurApp;
//   beforeAll(async () => { app = await launchApp(); });      // options: env, fakes, files, home
//   afterAll(async () => { await app?.stop(); });
//
//   await app.invoke('load_workflows');                        // answer, or throws InvokeRejected (.text)
//   await app.invokeResult('nope');                            // {ok: true, value} | {ok: false, error}
//   await app.listen('hotkey-fired');                          // records that event's payloads in the page
//   await app.waitForEvent('hotkey-fired');                    // the next recorded payload
//   app.fakeCalls();                                           // [program, ...args][] of the fakes on PATH
//   await app.screenshot('/tmp/page.png');                     // the window's page, from the X server
//   app.windowScreenshot('/tmp/window.png');                   // the X window, frame and all
//   app.windowGeometry();                                      // {id, width, height} of "Larkspur Automation"
//   app.session                                                // the WebDriver session for anything else
//   await until('the dialog', async () => (await find()) ?? undefined, 15_000, () => state());  // polls until not undefined
//   await logLines(app);                                       // [text, type] of each line of the window's log
//   await untilOk('the title', () => read(), (t) => t === 'Done');     // polls until ok(value), says the last
//   await setField(app.session, '[data-testid="x"]', 'text');   // a controlled field's value and its input event
//
// Every app gets a fresh temporary HOME with XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and
// XDG_RUNTIME_DIR inside it (app.dataDir is the application data directory), and a fakebin folder first
// on PATH holding build/bin/fake_tool under the names in `fakes` (each call is logged to app.fakeLog).
// stop() ends the session, then the app and the driver by pid, and removes the temporary folder; apps a
// test forgot are ended when the test process exits.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { Session, waitForDriver } from './webdriver';

export const ROOT = fileURLToPath(new URL('../../..', import.meta.url));
export const APP_BINARY = path.join(ROOT, 'build/bin/larkspur-automation');
export const FAKE_TOOL = path.join(ROOT, 'build/bin/fake_tool');
export const APP_TITLE = 'Larkspur Automation';
export const APP_IDENTIFIER = 'com.larkspur.automation';
export const DEFAULT_FAKES = ['xdg-open', 'open', 'osascript', 'qlmanage', 'screencapture'];

export interface LaunchOptions {
  /** Extra environment for the app (FAKE_<NAME>_STDOUT and the like). */
  env?: Record<string, string>;
  /** Programs faked on PATH; default DEFAULT_FAKES. */
  fakes?: string[];
  /** Files to write before start, relative to HOME (e.g. '.local/share/com.larkspur.automation/workflows.json'). */
  files?: Record<string, string>;
  /** Reuse a HOME of an earlier app (it is then not removed by stop). */
  home?: string;
  /** Extra arguments after --automation. */
  args?: string[];
  /** Another program to drive in place of the app (the shell benchmark's floor). */
  binary?: string;
}

export class InvokeRejected extends Error {
  constructor(
    readonly command: string,
    readonly text: unknown,
  ) {
    super(`${command} rejected: ${String(text)}`);
    this.name = 'InvokeRejected';
  }
}

export type InvokeResult<T = unknown> = { ok: true; value: T } | { ok: false; error: unknown };

export interface WindowGeometry {
  id: string;
  width: number;
  height: number;
}

const live = new Set<LarkspurApp>();
process.once('exit', () => {
  for (const a of live) a.killNow();
});

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const port = (s.address() as net.AddressInfo).port;
      s.close(() => resolve(port));
    });
  });
}

function descendantsOf(pid: number): number[] {
  if (!pid) return [];
  const out: number[] = [];
  for (let level = childrenOf(pid); level.length; level = level.flatMap(childrenOf)) out.push(...level);
  return out;
}

function childrenOf(pid: number): number[] {
  const out: number[] = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

export class LarkspurApp {
  appPid = 0;
  private cleaned = false;

  constructor(
    readonly session: Session,
    readonly driver: ChildProcess,
    readonly home: string,
    readonly fakebin: string,
    readonly fakeLog: string,
    private readonly ownsHome: boolean,
    readonly driverLog: string[],
  ) {}

  get dataDir(): string {
    return path.join(this.home, '.local/share', APP_IDENTIFIER);
  }

  /** Calls a command through window.__LARKSPUR__.core.invoke and answers what the page got. */
  async invokeResult<T = unknown>(cmd: string, args?: unknown): Promise<InvokeResult<T>> {
    return this.session.executeAsync<InvokeResult<T>>(
      `const done = arguments[arguments.length - 1];
       const api = window.__LARKSPUR__;
       if (!api) { done({ ok: false, error: 'no __LARKSPUR__ on this page' }); return; }
       api.core.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error: error }));`,
      [cmd, args ?? {}],
    );
  }

  async invoke<T = unknown>(cmd: string, args?: unknown): Promise<T> {
    const r = await this.invokeResult<T>(cmd, args);
    if (!r.ok) throw new InvokeRejected(cmd, r.error);
    return r.value;
  }

  /** Starts recording the payloads of one event in the page. */
  async listen(event: string): Promise<void> {
    const r = await this.session.executeAsync<InvokeResult>(
      `const done = arguments[arguments.length - 1];
       const name = arguments[0];
       window.__e2eEvents = window.__e2eEvents || {};
       window.__e2eEvents[name] = window.__e2eEvents[name] || [];
       window.__LARKSPUR__.event.listen(name, (e) => window.__e2eEvents[name].push(e.payload)).then(
         () => done({ ok: true, value: null }), (error) => done({ ok: false, error }));`,
      [event],
    );
    if (!r.ok) throw new InvokeRejected(`listen ${event}`, r.error);
  }

  /** Waits for the next payload recorded for an event that listen() started. */
  async waitForEvent<T = unknown>(event: string, timeoutMs = 10_000): Promise<T> {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      const got = await this.session.execute<{ listening: boolean; has: boolean; value: T }>(
        `const q = (window.__e2eEvents || {})[arguments[0]];
         return q && q.length ? { listening: true, has: true, value: q.shift() } : { listening: !!q, has: false, value: null };`,
        [event],
      );
      if (got.has) return got.value;
      // A page loaded since listen() records nothing: say so rather than wait for an event it cannot see.
      if (!got.listening) throw new Error(`no ${event} event: the page no longer records it (loaded again since listen?)`);
      await new Promise((r) => setTimeout(r, 25));
    }
    // What the app printed last tells a firing the page missed from one that never happened.
    const tail = this.driverLog.join('').trimEnd().split('\n').slice(-8).join('\n');
    throw new Error(`no ${event} event within ${timeoutMs} ms; the app's last lines:\n${tail}`);
  }

  /** The lines the fakes on PATH logged, each [program, ...args]. */
  fakeCalls(): string[][] {
    if (!fs.existsSync(this.fakeLog)) return [];
    return fs
      .readFileSync(this.fakeLog, 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((l) => l.split('\t').map((f) => f.replace(/\\(.)/g, (_, c) => (c === 't' ? '\t' : c === 'n' ? '\n' : c))));
  }

  // The window as the user sees it, taken from the X server: the driver's own page snapshot waits on a
  // rendering update and can stall for a minute on a loaded machine.
  async screenshot(file?: string): Promise<Buffer> {
    const target = file ?? path.join(this.home, 'screenshot.png');
    this.windowScreenshot(target);
    return fs.readFileSync(target);
  }

  /** The visible top-level window titled "Larkspur Automation". */
  windowGeometry(): WindowGeometry {
    const out = execFileSync('xwininfo', ['-name', APP_TITLE], { encoding: 'utf8' });
    const id = /Window id: (0x[0-9a-f]+)/.exec(out)?.[1] ?? '';
    const width = Number(/Width: (\d+)/.exec(out)?.[1]);
    const height = Number(/Height: (\d+)/.exec(out)?.[1]);
    return { id, width, height };
  }

  /** The X window as PNG, through ImageMagick's import. */
  windowScreenshot(file: string): void {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    // Cut from the root window: WebKit's composited content is missing from a capture of its own window.
    const out = execFileSync('xwininfo', ['-name', APP_TITLE], { encoding: 'utf8' });
    const num = (label: string) => Number(new RegExp(label + ':\\s+(-?\\d+)').exec(out)?.[1] ?? 0);
    const crop = `${num('Width')}x${num('Height')}+${num('Absolute upper-left X')}+${num('Absolute upper-left Y')}`;
    execFileSync('import', ['-window', 'root', '-crop', crop, '+repage', file]);
  }

  async stop(): Promise<void> {
    if (this.cleaned) return;
    // The app's web and GPU processes outlive it for a moment and keep writing into HOME's caches.
    const helpers = descendantsOf(this.appPid);
    try {
      await this.session.delete(5_000);
    } catch {
      // the app may be gone already
    }
    const deadline = Date.now() + 3_000;
    while (this.appPid && alive(this.appPid) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    // Let them finish on their own first: the network process writes localStorage out as it ends.
    const flushDeadline = Date.now() + 3_000;
    while (helpers.some(alive) && Date.now() < flushDeadline) await new Promise((r) => setTimeout(r, 25));
    for (const pid of helpers.filter(alive)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // ended meanwhile
      }
    }
    const helpersDeadline = Date.now() + 3_000;
    while (helpers.some(alive) && Date.now() < helpersDeadline) await new Promise((r) => setTimeout(r, 25));
    this.killNow();
  }

  killNow(): void {
    if (this.cleaned) return;
    this.cleaned = true;
    live.delete(this);
    if (this.appPid && alive(this.appPid)) {
      try {
        process.kill(this.appPid, 'SIGKILL');
      } catch {
        // ended meanwhile
      }
    }
    if (this.driver.pid && alive(this.driver.pid)) {
      try {
        process.kill(this.driver.pid, 'SIGKILL');
      } catch {
        // ended meanwhile
      }
    }
    fs.rmSync(this.fakebin, { recursive: true, force: true });
    if (this.ownsHome) fs.rmSync(this.home, { recursive: true, force: true });
  }
}

/** Makes a HOME with its XDG folders, for launchApp's `home` option or for a test's own use. */
export function makeHome(): string {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'larkspur-e2e-'));
  for (const d of ['.local/share', '.config', '.cache', 'run']) fs.mkdirSync(path.join(home, d), { recursive: true });
  fs.chmodSync(path.join(home, 'run'), 0o700);
  return home;
}

export async function launchApp(opts: LaunchOptions = {}): Promise<LarkspurApp> {
  const binary = opts.binary ?? APP_BINARY;
  if (!fs.existsSync(binary)) throw new Error(`${binary} is missing: run make build`);
  const home = opts.home ?? makeHome();
  for (const [rel, content] of Object.entries(opts.files ?? {})) {
    const p = path.join(home, rel);
    fs.mkdirSync(path.dirname(p), { recursive: true });
    fs.writeFileSync(p, content);
  }
  const fakebin = fs.mkdtempSync(path.join(os.tmpdir(), 'larkspur-fakebin-'));
  for (const name of opts.fakes ?? DEFAULT_FAKES) fs.symlinkSync(FAKE_TOOL, path.join(fakebin, name));
  const fakeLog = path.join(fakebin, 'calls.log');

  const env: Record<string, string> = {
    ...(process.env as Record<string, string>),
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_RUNTIME_DIR: path.join(home, 'run'),
    PATH: `${fakebin}:${process.env.PATH ?? '/usr/bin:/bin'}`,
    LARKSPUR_FAKE_LOG: fakeLog,
    ...(opts.env ?? {}),
  };
  const port = await freePort();
  const driverLog: string[] = [];
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  driver.stdout?.on('data', (d) => driverLog.push(String(d)));
  driver.stderr?.on('data', (d) => driverLog.push(String(d)));
  const base = `http://127.0.0.1:${port}`;
  let session: Session | undefined;
  try {
    await waitForDriver(base);
    session = await Session.create(base, {
      'webkitgtk:browserOptions': { binary, args: ['--automation', ...(opts.args ?? [])] },
    });
  } catch (e) {
    if (driver.pid) process.kill(driver.pid, 'SIGKILL');
    throw new Error(`unable to start the app: ${String(e)}\n${driverLog.join('')}`);
  }
  const app = new LarkspurApp(session, driver, home, fakebin, fakeLog, !opts.home, driverLog);
  live.add(app);
  app.appPid = childrenOf(driver.pid ?? -1)[0] ?? 0;
  await waitForBridge(app);
  return app;
}

export const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

/** Waits until the app's page carries the bridge (the window opens index.html by itself). */
export async function waitForBridge(app: LarkspurApp, timeoutMs = 10_000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const ok = await app.session.execute<boolean>(
      `return !!window.__LARKSPUR__ && document.readyState === 'complete';`,
    );
    if (ok) return;
    await sleep(25);
  }
  throw new Error('the page never got window.__LARKSPUR__');
}

/**
 * Polls `read` until it gives something other than undefined and returns that. When it gives up, the
 * error names `what` and what it last saw: `seen()` (the state the test waits on) if given.
 */
export async function until<T>(
  what: string,
  read: () => Promise<T | undefined> | T | undefined,
  timeoutMs = 15_000,
  seen?: () => unknown,
): Promise<T> {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const v = await read();
    if (v !== undefined) return v;
    await sleep(50);
  }
  let last = 'only undefined';
  if (seen) {
    try {
      last = JSON.stringify(await seen());
    } catch (e) {
      last = `nothing readable (${String(e)})`;
    }
  }
  throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}; last saw ${last}`);
}

/** Each line of the window's log as [text, type]. */
export const logLines = (app: LarkspurApp) =>
  app.session.execute<[string, string][]>(
    `return [...document.querySelectorAll('[data-testid="log-entries"] [data-log-type]')].map((e) =>
       [e.querySelector('span:last-child')?.textContent ?? '', e.getAttribute('data-log-type') ?? '']);`,
  );

/**
 * Gives a controlled field of the page a value with the event typing or picking sends (input; change for
 * a select), both in one task of the page, as the browser does. Not from the driver's script itself: the
 * web view runs that script as if no script were running, so each listener the event reaches is followed
 * by the page's pending promise callbacks; one that stores a native answer then re-renders the field with
 * its old value before React reads the new one, and the change is lost.
 */
export async function setField(session: Session, css: string, value: string): Promise<void> {
  const found = await session.executeAsync<boolean>(
    `const [css, value, done] = arguments;
     setTimeout(() => {
       const e = document.querySelector(css);
       if (!e) return done(false);
       const proto = e instanceof HTMLSelectElement ? HTMLSelectElement.prototype : e instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(proto, 'value').set.call(e, value);
       e.dispatchEvent(new Event(e instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
       done(true);
     }, 0);`,
    [css, value],
  );
  if (!found) throw new Error(`no ${css} on the page`);
}

/** Reads until `ok` holds for the value and returns it; the error names `what` and the last value read. */
export async function untilOk<T>(what: string, read: () => Promise<T> | T, ok: (v: T) => boolean, timeoutMs = 15_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await read();
    if (ok(v)) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last: ${JSON.stringify(v)}`);
    await sleep(50);
  }
}

/** Waits for a log line with exactly this text; answers every line then. */
export function waitForLog(app: LarkspurApp, text: string, timeoutMs = 15_000): Promise<[string, string][]> {
  return untilOk(`the log line "${text}"`, () => logLines(app), (lines) => lines.some((l) => l[0] === text), timeoutMs);
}

/**
 * Every place a recorded secret could leak to: the session's two files, the payloads the page received,
 * the page's text and the app's own output, plus any further texts the test names.
 */
export async function recordedTexts(app: LarkspurApp, sessionDir: string, payloads: unknown[], ...more: string[]): Promise<string[]> {
  return [
    fs.readFileSync(path.join(sessionDir, 'events.jsonl'), 'utf8'),
    fs.readFileSync(path.join(sessionDir, 'session.json'), 'utf8'),
    JSON.stringify(payloads),
    await app.session.execute<string>('return document.body.innerText'),
    app.driverLog.join(''),
    ...more,
  ];
}
